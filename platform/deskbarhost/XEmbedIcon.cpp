/*
 * Docks an X window with the owner of the system tray selection and serves it from one thread.
 * Start makes the window and sends the dock request in the caller's thread; from then on the new
 * thread reads the events, calls the hooks and draws, until Stop joins it and closes the
 * connection. SetPixels only stores the pixels under the lock and wakes that thread through an
 * eventfd, and ScreenFrame reads the frame the thread last stored. Hooks therefore run in the
 * icon's thread and must not call Stop, which would join itself.
 */
#include <XEmbedIcon.h>

#include <AppDefs.h>
#include <InterfaceDefs.h>
#include <View.h>
#include <XErrorFilter.h>
#include <XdndTarget.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr long kSystemTrayRequestDock = 0;
// _XEMBED_INFO: protocol version 0, mapped.
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1;

// How long a docked icon waits for the tray to say its size before it
// takes the size it has as the tray's.
constexpr auto kSizeWait = std::chrono::milliseconds(250);

// StructureNotifyMask brings the reparenting, size, map and destroy events from which docking is
// told.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | EnterWindowMask | LeaveWindowMask |
                            PointerMotionMask | ButtonPressMask | ButtonReleaseMask;

struct ButtonMap
{
	unsigned int x;
	uint32 buttons;
};

// X numbers the middle button 2 and the right one 3. The order must match kMasks in buttons_of,
// which pairs the two by index.
constexpr ButtonMap kButtons[] = {
    {Button1, B_PRIMARY_MOUSE_BUTTON},
    {Button2, B_TERTIARY_MOUSE_BUTTON},
    {Button3, B_SECONDARY_MOUSE_BUTTON},
};

// The buttons held, from an event's state: Button1Mask | Button3Mask gives B_PRIMARY_MOUSE_BUTTON
// | B_SECONDARY_MOUSE_BUTTON. Modifier keys in the state are left out.
uint32 buttons_of(unsigned int state)
{
	constexpr unsigned int kMasks[] = {Button1Mask, Button2Mask, Button3Mask};
	uint32 buttons = 0;
	for (size_t index = 0; index < std::size(kButtons); index++) {
		if ((state & kMasks[index]) != 0)
			buttons |= kButtons[index].buttons;
	}
	return buttons;
}

// Zero for a button not in the table, such as the wheel's 4 and 5; callers drop those events.
uint32 button_of(unsigned int button)
{
	for (const ButtonMap& entry : kButtons) {
		if (entry.x == button)
			return entry.buttons;
	}
	return 0;
}

// For screen 0 this is _NET_SYSTEM_TRAY_S0.
std::string tray_selection(Display* display)
{
	return "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
}

} // namespace

// What the caller's threads and the icon's thread share. The lock guards the pixels, their changed
// flag, the frame and the size; the hooks, display and tray are set before the thread starts and
// not changed while it runs.
struct XEmbedIcon::State
{
	Hooks hooks;
	Display* display = nullptr;
	// Zero once the tray destroyed it.
	std::atomic<::Window> window{0};
	::Window tray = 0;
	int wakeUp = -1;
	std::thread thread;
	std::atomic<bool> stopping{false};
	std::unique_ptr<XdndTarget> drops;

	mutable std::mutex lock;
	IconPixmap pixels;
	bool pixelsChanged = false;
	BRect frame;
	int32 width = 0;
	int32 height = 0;
};

XEmbedIcon::XEmbedIcon(Hooks hooks) : mState(std::make_unique<State>())
{
	mState->hooks = std::move(hooks);
}

XEmbedIcon::~XEmbedIcon()
{
	Stop();
}

bool XEmbedIcon::TrayOwned(const char* displayName)
{
	return TrayOwner(displayName) != 0;
}

// Uses a short connection of its own, so it needs no started icon. The answer may be out of date
// at once, as a tray can come or go at any time.
unsigned long XEmbedIcon::TrayOwner(const char* displayName)
{
	Display* display = XOpenDisplay(displayName);
	if (display == nullptr)
		return 0;
	const Atom selection = XInternAtom(display, tray_selection(display).c_str(), False);
	const ::Window owner = XGetSelectionOwner(display, selection);
	XCloseDisplay(display);
	return owner;
}

namespace {

// Draws the pixels 1:1 at the left, centred vertically, over the panel's
// own background.
void draw(Display* display, ::Window window, const IconPixmap& pixels, int32 height)
{
	// The window's background is ParentRelative, so clearing it paints the panel's background;
	// with no pixels that is all that shows.
	XClearWindow(display, window);
	if (pixels.IsEmpty())
		return;
	const int screen = DefaultScreen(display);
	Visual* visual = DefaultVisual(display, screen);
	const int depth = DefaultDepth(display, screen);
	XImage* image = XCreateImage(display, visual, static_cast<unsigned int>(depth), ZPixmap, 0,
	                             nullptr, static_cast<unsigned int>(pixels.width),
	                             static_cast<unsigned int>(pixels.height), 32, 0);
	if (image == nullptr)
		return;
	// XDestroyImage releases the data with free, so it has to come from malloc or calloc.
	image->data =
	    static_cast<char*>(calloc(static_cast<size_t>(image->bytes_per_line) * pixels.height, 1));
	for (int32 y = 0; y < pixels.height; y++) {
		for (int32 x = 0; x < pixels.width; x++) {
			// Byte 0 of each pixel is left out; bytes 1 to 3 are packed high to low, so 0x10,
			// 0x20, 0x30 becomes 0x102030.
			const uint8* argb = &pixels.argb[(static_cast<size_t>(y) * pixels.width + x) *
			                                 IconPixmap::kBytesPerPixel];
			const unsigned long pixel = (static_cast<unsigned long>(argb[1]) << 16) |
			                            (static_cast<unsigned long>(argb[2]) << 8) | argb[3];
			XPutPixel(image, x, y, pixel);
		}
	}
	GC gc = XCreateGC(display, window, 0, nullptr);
	// With 16 rows in an icon 24 high the pixels start at row 4. With 20 rows in one 16 high they
	// start at -2, and X clips two rows at the top and two at the bottom.
	XPutImage(display, window, gc, image, 0, 0, 0, (height - pixels.height) / 2,
	          static_cast<unsigned int>(pixels.width), static_cast<unsigned int>(pixels.height));
	XFreeGC(display, gc);
	XDestroyImage(image);
	XFlush(display);
}

// A tray that draws its icons itself (GNOME Shell's) keeps the pointer and
// passes a click on as sent events: entering, the button, leaving. No
// pointer ever rests on the icon, so the crossing is dropped and a primary
// click opens or closes the popup, as a hover would.
bool passed_on(const XEvent& event)
{
	// The server sets send_event on whatever came through XSendEvent, which tells a passed-on
	// click from a real pointer.
	switch (event.type) {
	case EnterNotify:
	case LeaveNotify:
	case ButtonPress:
	case ButtonRelease:
		return event.xany.send_event != False;
	default:
		return false;
	}
}

// Turns a sent click into calls of the pointer hook. hovering is the caller's and lasts from one
// event to the next, as a primary click means open or close depending on the click before it.
void pass_on(const XEvent& event, const XEmbedIcon::Hooks& hooks, bool* hovering)
{
	if (!hooks.pointer || (event.type != ButtonPress && event.type != ButtonRelease))
		return;
	const uint32 button = button_of(event.xbutton.button);
	const BPoint where(event.xbutton.x_root, event.xbutton.y_root);
	if (button == B_PRIMARY_MOUSE_BUTTON) {
		// The press does nothing; the first release turns hovering from false to true and opens,
		// the next one closes.
		if (event.type == ButtonRelease) {
			*hovering = !*hovering;
			hooks.pointer(B_MOUSE_MOVED, where, 0, *hovering);
		}
		return;
	}
	if (button == 0)
		return;
	// Another button as a pointer that comes, clicks and goes, which hands
	// the menu that opens the keyboard.
	if (event.type == ButtonPress) {
		hooks.pointer(B_MOUSE_MOVED, where, 0, true);
		hooks.pointer(B_MOUSE_DOWN, where, button, true);
	} else {
		// The pointer is said to have left, so hovering is reset and the next primary click opens
		// again.
		hooks.pointer(B_MOUSE_UP, where, 0, true);
		hooks.pointer(B_MOUSE_MOVED, where, 0, false);
		*hovering = false;
	}
}

} // namespace

status_t XEmbedIcon::Start(int32 width, int32 height, std::string* error)
{
	State& state = *mState;
	state.display = XOpenDisplay(nullptr);
	if (state.display == nullptr) {
		*error = "cannot open the X display";
		return B_ERROR;
	}
	Display* display = state.display;
	// Comes before any request on the tray's window, which may vanish between two calls; the error
	// would otherwise reach Xlib's default handler.
	XErrorFilter::Ignore(display);
	const Atom selection = XInternAtom(display, tray_selection(display).c_str(), False);
	state.tray = XGetSelectionOwner(display, selection);
	if (state.tray == None) {
		*error = "no system tray on the display";
		return B_ERROR;
	}
	const ::Window root = DefaultRootWindow(display);
	XSetWindowAttributes attributes{};
	attributes.background_pixmap = ParentRelative;
	attributes.event_mask = kEventMask;
	state.window = XCreateWindow(display, root, 0, 0, static_cast<unsigned int>(width),
	                             static_cast<unsigned int>(height), 0, CopyFromParent, InputOutput,
	                             CopyFromParent, CWBackPixmap | CWEventMask, &attributes);
	state.width = width;
	state.height = height;
	XStoreName(display, state.window, "Deskbar");
	XSizeHints hints{};
	hints.flags = PMinSize;
	hints.min_width = width;
	hints.min_height = height;
	XSetWMNormalHints(display, state.window, &hints);

	const Atom info = XInternAtom(display, "_XEMBED_INFO", False);
	// Xlib takes format 32 data as an array of long, even where a long has 64 bits.
	const long infoData[2] = {kXEmbedVersion, kXEmbedMapped};
	XChangeProperty(display, state.window, info, info, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char*>(infoData), 2);
	// The callback refers to the hooks inside State, which is on the heap and outlives drops, a
	// later member of it.
	state.drops = std::make_unique<XdndTarget>(
	    display, state.window, [&hooks = state.hooks](BPoint where, rgb_color color) {
		    if (hooks.colorDropped)
			    hooks.colorDropped(where, color);
	    });
	// The tray going is the icon going.
	XSelectInput(display, state.tray, StructureNotifyMask);

	XEvent dock{};
	dock.xclient.type = ClientMessage;
	dock.xclient.window = state.tray;
	dock.xclient.message_type = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
	dock.xclient.format = 32;
	dock.xclient.data.l[0] = CurrentTime;
	dock.xclient.data.l[1] = kSystemTrayRequestDock;
	dock.xclient.data.l[2] = static_cast<long>(state.window);
	// With an empty event mask the message goes to the client that created the tray's window.
	XSendEvent(display, state.tray, False, NoEventMask, &dock);
	// Has the server handle the requests before the thread takes over the connection; events that
	// arrive meanwhile stay queued for it.
	XSync(display, False);

	// Non-blocking, as the loop reads it after every wait, also when X or the timeout ended the
	// wait and nothing was written.
	state.wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	State* shared = mState.get();
	state.thread = std::thread([shared] {
		Display* display = shared->display;
		// Where the tray put the icon, asked again whenever it may have moved.
		const auto update_frame = [shared, display] {
			int x = 0;
			int y = 0;
			::Window child = 0;
			XTranslateCoordinates(display, shared->window, DefaultRootWindow(display), 0, 0, &x, &y,
			                      &child);
			std::lock_guard guard(shared->lock);
			// BRect's right and bottom are inclusive: an icon 24 wide at x 100 spans 100 to 123.
			shared->frame = BRect(x, y, x + shared->width - 1, y + shared->height - 1);
		};
		// Docked, the icon is said to be once the tray gave it its size:
		// the first ConfigureNotify after the reparenting, or kSizeWait.
		bool sizePending = false;
		bool docked = false;
		std::chrono::steady_clock::time_point sizeDeadline;
		const auto say_docked = [shared, &sizePending, &docked] {
			sizePending = false;
			docked = true;
			if (shared->hooks.docked)
				shared->hooks.docked(true);
		};
		// Whether a passed-on primary click has opened the popup.
		bool sentHover = false;
		// Each round takes all queued events, draws at most once for them, checks the size
		// deadline and then sleeps until X, the eventfd or the deadline wakes it.
		while (!shared->stopping) {
			bool redraw = false;
			while (XPending(display) > 0) {
				XEvent event;
				XNextEvent(display, &event);
				const Hooks& hooks = shared->hooks;
				// Drag and drop messages are taken first and go no further.
				if (shared->drops->Handle(event))
					continue;
				if (passed_on(event)) {
					update_frame();
					pass_on(event, hooks, &sentHover);
					continue;
				}
				switch (event.type) {
				case ReparentNotify:
					update_frame();
					if (event.xreparent.window != shared->window)
						break;
					// A parent other than the root is the tray taking the icon; back under the
					// root it is undocked. An icon already docked that gets another parent is not
					// announced again.
					if (event.xreparent.parent != DefaultRootWindow(display)) {
						sizePending = !docked;
						sizeDeadline = std::chrono::steady_clock::now() + kSizeWait;
					} else {
						sizePending = false;
						docked = false;
						if (hooks.docked)
							hooks.docked(false);
					}
					break;
				case ConfigureNotify:
					if (event.xconfigure.window == shared->window) {
						// The guard must end with this block: update_frame takes the same lock,
						// which does not nest.
						std::lock_guard guard(shared->lock);
						shared->width = event.xconfigure.width;
						shared->height = event.xconfigure.height;
						redraw = true;
					}
					update_frame();
					if (event.xconfigure.window != shared->window)
						break;
					// The size that ends the wait is told as docked, later ones as resized. A size
					// that comes before any reparenting is only stored.
					if (sizePending)
						say_docked();
					else if (docked && hooks.resized)
						hooks.resized();
					break;
				case DestroyNotify:
					// The tray gone, or the icon's window with it.
					{
						// With the window at zero nothing more is drawn, and Stop does not destroy
						// it a second time.
						const bool iconGone = event.xdestroywindow.window == shared->window;
						if (iconGone)
							shared->window = 0;
						if ((iconGone || event.xdestroywindow.window == shared->tray) &&
						    hooks.docked) {
							sizePending = false;
							docked = false;
							hooks.docked(false);
						}
						break;
					}
				case Expose:
				case MapNotify:
					// Pixels put before the tray mapped the window are not kept.
					redraw = true;
					break;
				case EnterNotify:
					update_frame();
					[[fallthrough]];
				case MotionNotify:
					if (hooks.pointer) {
						// Crossing and motion events lay out their fields differently, so each is
						// read through its own union member.
						const int rootX = event.type == EnterNotify ? event.xcrossing.x_root
						                                            : event.xmotion.x_root;
						const int rootY = event.type == EnterNotify ? event.xcrossing.y_root
						                                            : event.xmotion.y_root;
						const unsigned int mask =
						    event.type == EnterNotify ? event.xcrossing.state : event.xmotion.state;
						hooks.pointer(B_MOUSE_MOVED, BPoint(rootX, rootY), buttons_of(mask), true);
					}
					break;
				case LeaveNotify:
					if (hooks.pointer) {
						hooks.pointer(B_MOUSE_MOVED,
						              BPoint(event.xcrossing.x_root, event.xcrossing.y_root),
						              buttons_of(event.xcrossing.state), false);
					}
					break;
				case ButtonPress:
				case ButtonRelease: {
					update_frame();
					const uint32 button = button_of(event.xbutton.button);
					if (button == 0 || !hooks.pointer)
						break;
					// X gives the state from just before the event, so the button itself is added
					// on a press and removed on a release: pressing Button1 with none held has
					// state 0 and reports the primary button.
					uint32 buttons = buttons_of(event.xbutton.state);
					buttons = event.type == ButtonPress ? buttons | button : buttons & ~button;
					hooks.pointer(event.type == ButtonPress ? B_MOUSE_DOWN : B_MOUSE_UP,
					              BPoint(event.xbutton.x_root, event.xbutton.y_root), buttons,
					              true);
					break;
				}
				default:
					break;
				}
			}
			{
				std::lock_guard guard(shared->lock);
				redraw = redraw || shared->pixelsChanged;
				shared->pixelsChanged = false;
			}
			if (redraw && shared->window != 0) {
				// Copied under the lock and drawn without it, so SetPixels does not wait for X.
				IconPixmap pixels;
				int32 height = 0;
				{
					std::lock_guard guard(shared->lock);
					pixels = shared->pixels;
					height = shared->height;
				}
				draw(display, shared->window, pixels, height);
			}
			if (sizePending && std::chrono::steady_clock::now() >= sizeDeadline)
				say_docked();
			struct pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0},
			                        {shared->wakeUp, POLLIN, 0}};
			int timeout = -1;
			if (sizePending) {
				// Rounded up, as 0.4 ms cut to 0 would make the loop spin until the deadline.
				const auto left = std::chrono::ceil<std::chrono::milliseconds>(
				    sizeDeadline - std::chrono::steady_clock::now());
				timeout = static_cast<int>(std::max<int64_t>(left.count(), 0));
			}
			// Xlib may have read events into its own queue while it drew or waited for a reply;
			// poll sees only the socket and would sleep on them.
			if (XPending(display) == 0)
				poll(fds, 2, timeout);
			// One read sets the counter back to zero, so several wake-ups become one round.
			uint64_t count = 0;
			(void)!read(shared->wakeUp, &count, sizeof(count));
		}
	});
	return B_OK;
}

// The thread is joined first, so that nothing else uses the display while it is closed. What is
// released is reset, so the destructor may call this again.
void XEmbedIcon::Stop()
{
	State& state = *mState;
	if (state.thread.joinable()) {
		state.stopping = true;
		const uint64_t one = 1;
		(void)!write(state.wakeUp, &one, sizeof(one));
		state.thread.join();
	}
	if (state.display != nullptr) {
		if (state.window != 0)
			XDestroyWindow(state.display, state.window);
		XCloseDisplay(state.display);
		// Forgotten only after the closing, which still syncs with the server and can bring late
		// errors.
		XErrorFilter::Forget(state.display);
		state.display = nullptr;
	}
	if (state.wakeUp >= 0) {
		close(state.wakeUp);
		state.wakeUp = -1;
	}
}

void XEmbedIcon::SetPixels(const IconPixmap& pixels)
{
	{
		std::lock_guard guard(mState->lock);
		// Equal pixels neither wake the thread nor redraw, which makes repeated calls with an
		// unchanged picture cheap.
		if (pixels == mState->pixels)
			return;
		mState->pixels = pixels;
		mState->pixelsChanged = true;
	}
	const uint64_t one = 1;
	(void)!write(mState->wakeUp, &one, sizeof(one));
}

// Makes no X request: it returns what the icon's thread stored last, so any thread may ask.
BRect XEmbedIcon::ScreenFrame() const
{
	std::lock_guard guard(mState->lock);
	return mState->frame;
}

// Zero again once the window was destroyed along with the tray.
unsigned long XEmbedIcon::Window() const
{
	return mState->window;
}

unsigned long XEmbedIcon::Tray() const
{
	return mState->tray;
}

} // namespace BPrivate
