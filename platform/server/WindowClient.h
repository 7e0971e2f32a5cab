// What the display server knows of a window on the application's side: the
// queue its input goes to. The fields below are those of the input events it
// delivers.
#ifndef _WINDOW_CLIENT_H
#define _WINDOW_CLIENT_H

#include <memory>

#include <InputLatch.h>

class BMessage;

namespace BPrivate {

// Fields of B_MOUSE_DOWN, B_MOUSE_UP and B_MOUSE_MOVED events.
namespace input_field {
inline constexpr char kWhen[] = "when";
inline constexpr char kScreenWhere[] = "screen_where";
// Window coordinates.
inline constexpr char kWhere[] = "where";
inline constexpr char kButtons[] = "buttons";
inline constexpr char kModifiers[] = "modifiers";
inline constexpr char kClicks[] = "clicks";
// On moves while a drag is under way: the message being dragged.
inline constexpr char kDragMessage[] = "be:drag_message";
// On a move: the pointer is no longer over this window.
inline constexpr char kExitedWindow[] = "be:window_exited";
// Of B_KEY_DOWN events: the key's code, the UTF-8 text it types, and its
// first byte.
inline constexpr char kKey[] = "key";
inline constexpr char kBytes[] = "bytes";
inline constexpr char kByte[] = "byte";
inline constexpr char kRawChar[] = "raw_char";
// Of B_WINDOW_ACTIVATED: whether the program still has the keyboard.
inline constexpr char kActive[] = "active";
} // namespace input_field

class WindowClient
{
public:
	virtual ~WindowClient() = default;

	// Takes the event (a mouse event, or a dropped message) for the window's
	// thread and owns it; done->Done() follows once the window has handled
	// or dropped it (done may be null). Called with the server's lock held:
	// it only queues, never calls back into the server.
	virtual void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) = 0;
};

} // namespace BPrivate

#endif // _WINDOW_CLIENT_H
