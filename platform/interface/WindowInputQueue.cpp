/*
 * Passes input from the delivering thread to the window's thread through a locked queue and counts
 * each event as handled when its Event object dies. DeliverInput() queues an event under a token
 * number and posts that number; Take() looks it up, while TakeFirstMouseEvent() may claim it
 * earlier. Close() cuts the window off and empties the queue.
 */
#include "WindowInputQueue.h"

#include <AppDefs.h>
#include <Looper.h>
#include <Message.h>

namespace BPrivate {

bool is_mouse_event(uint32 what)
{
	return what == B_MOUSE_DOWN || what == B_MOUSE_UP || what == B_MOUSE_MOVED;
}

WindowInputQueue::Event::Event(std::unique_ptr<BMessage> message, std::shared_ptr<InputLatch> done)
    : message(std::move(message)), done(std::move(done))
{
}

WindowInputQueue::Event& WindowInputQueue::Event::operator=(Event&& other) noexcept
{
	// The event being overwritten ends here, so its latch must be released before the pointer to
	// it is replaced.
	if (done)
		done->Done();
	message = std::move(other.message);
	done = std::move(other.done);
	return *this;
}

WindowInputQueue::Event::~Event()
{
	if (done)
		done->Done();
}

WindowInputQueue::WindowInputQueue(BLooper* window) : mWindow(window)
{
}

void WindowInputQueue::DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done)
{
	// Wrapped before the closed check, so that the early return still deletes the message and
	// releases the latch.
	Event delivered(std::unique_ptr<BMessage>(event), std::move(done));
	int64 token;
	BLooper* window;
	{
		std::lock_guard guard(mLock);
		if (mWindow == nullptr)
			return;
		window = mWindow;
		token = mNextToken++;
		mQueue.push_back({token, std::move(delivered)});
	}
	// The server holds its lock while delivering, and the window leaves the
	// server before it closes this queue, so the window is still there.
	BMessage announcement(kInputTokenWhat);
	announcement.AddInt64(kInputTokenField, token);
	if (window->PostMessage(&announcement) != B_OK) {
		std::lock_guard guard(mLock);
		if (!mQueue.empty() && mQueue.back().token == token)
			mQueue.pop_back();
	}
}

WindowInputQueue::Event WindowInputQueue::Take(const BMessage& token)
{
	int64 wanted = 0;
	if (token.FindInt64(kInputTokenField, &wanted) != B_OK)
		return {};
	std::lock_guard guard(mLock);
	for (auto queued = mQueue.begin(); queued != mQueue.end(); ++queued) {
		if (queued->token == wanted) {
			// Moving leaves a null latch behind, so the erase doesn't release it; the caller's
			// Event does.
			Event event = std::move(queued->event);
			mQueue.erase(queued);
			return event;
		}
	}
	return {};
}

WindowInputQueue::Event WindowInputQueue::TakeFirstMouseEvent(bigtime_t movesSince)
{
	std::deque<Queued> skipped;
	Event found;
	{
		std::lock_guard guard(mLock);
		auto queued = mQueue.begin();
		while (queued != mQueue.end()) {
			const BMessage& message = *queued->event.message;
			if (message.WasDropped() || !is_mouse_event(message.what)) {
				++queued;
				continue;
			}
			bigtime_t when = 0;
			message.FindInt64(input_field::kWhen, &when);
			// With movesSince 5000, a move at 4000 is dropped and one at 5000 is returned; a press
			// at 4000 is returned too.
			if (message.what == B_MOUSE_MOVED && when < movesSince) {
				skipped.push_back(std::move(*queued));
				queued = mQueue.erase(queued);
				continue;
			}
			found = std::move(queued->event);
			mQueue.erase(queued);
			break;
		}
	}
	// The skipped events' latches are released here, outside the lock.
	return found;
}

void WindowInputQueue::Close()
{
	// Declared outside the locked block, so the latches are released after the lock.
	std::deque<Queued> dropped;
	{
		std::lock_guard guard(mLock);
		mWindow = nullptr;
		dropped.swap(mQueue);
	}
}

} // namespace BPrivate
