// The display server's input for one window, kept apart from the window's
// message queue so that GetMouse() can take mouse events out of it. Each
// event is announced to the window by a token message naming it; a token
// whose event was taken already does nothing.
#ifndef _WINDOW_INPUT_QUEUE_H
#define _WINDOW_INPUT_QUEUE_H

#include <WindowClient.h>

#include <deque>
#include <memory>
#include <mutex>

class BLooper;
class BMessage;

namespace BPrivate {

inline constexpr uint32 kInputTokenWhat = '_INP';
inline constexpr char kInputTokenField[] = "_token";

// A button press, release or move: what GetMouse() takes out of the queue.
bool is_mouse_event(uint32 what);

class WindowInputQueue : public WindowClient
{
public:
	// An event with the latch to release once it has been handled.
	struct Event
	{
		std::unique_ptr<BMessage> message;
		std::shared_ptr<InputLatch> done;

		Event() = default;
		Event(std::unique_ptr<BMessage> message, std::shared_ptr<InputLatch> done);
		Event(Event&&) noexcept = default;
		Event& operator=(Event&&) noexcept;
		// Releases the latch: the event counts as handled.
		~Event();
	};

	explicit WindowInputQueue(BLooper* window);

	void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) override;

	// The event a token announced; empty when GetMouse() took it already.
	Event Take(const BMessage& token);
	// The first mouse event still queued, skipping (and dropping) moves
	// from before movesSince; empty when there is none.
	Event TakeFirstMouseEvent(bigtime_t movesSince);
	// The window is going: every queued event counts as handled, and no
	// further event may be delivered.
	void Close();

private:
	struct Queued
	{
		int64 token;
		Event event;
	};

	BLooper* mWindow;
	std::mutex mLock;
	std::deque<Queued> mQueue;
	int64 mNextToken = 1;
};

} // namespace BPrivate

#endif // _WINDOW_INPUT_QUEUE_H
