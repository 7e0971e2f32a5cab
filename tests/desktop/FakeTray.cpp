/*
 * Plays the tray's side of the System Tray Protocol over one Xlib connection kept in State. The
 * constructor claims the selection and announces it; WaitForDock then yields the icon's window,
 * which the caller hands to Embed and ForwardClick. Those two and Vanish use the connection
 * unchecked, so they need a tray whose Owns is true. Owns returns a flag set at construction and
 * cleared by Vanish, without asking the server again.
 */
#include "FakeTray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <thread>

struct FakeTray::State
{
	Display* display = nullptr;
	Window window = 0;
	Atom opcode = 0;
	bool owns = false;
};

FakeTray::FakeTray(const std::string& display) : mState(std::make_unique<State>())
{
	// A server just started on a busy machine may turn the first
	// connections away.
	constexpr int kAttempts = 100;
	// Up to 100 tries 50 ms apart, about five seconds; after that the object stays without a
	// display and Owns is false.
	for (int attempt = 0; attempt < kAttempts && mState->display == nullptr; attempt++) {
		mState->display = XOpenDisplay(display.c_str());
		if (mState->display == nullptr)
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
	}
	if (mState->display == nullptr)
		return;
	Display* x = mState->display;
	constexpr unsigned int kTrayWidth = 200;
	constexpr unsigned int kTrayHeight = 28;
	mState->window =
	    XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, kTrayWidth, kTrayHeight, 0, 0, 0);
	XMapWindow(x, mState->window);
	const Atom selection = XInternAtom(x, "_NET_SYSTEM_TRAY_S0", False);
	XSetSelectionOwner(x, selection, mState->window, CurrentTime);
	mState->opcode = XInternAtom(x, "_NET_SYSTEM_TRAY_OPCODE", False);
	// XSetSelectionOwner reports nothing back, so the server is asked who owns the selection now.
	mState->owns = XGetSelectionOwner(x, selection) == mState->window;
	// A tray that starts tells the clients waiting for one.
	XEvent manager{};
	manager.xclient.type = ClientMessage;
	manager.xclient.window = DefaultRootWindow(x);
	manager.xclient.message_type = XInternAtom(x, "MANAGER", False);
	manager.xclient.format = 32;
	manager.xclient.data.l[0] = CurrentTime;
	manager.xclient.data.l[1] = static_cast<long>(selection);
	manager.xclient.data.l[2] = static_cast<long>(mState->window);
	// Sent to the root window's StructureNotify listeners, where clients waiting for a selection
	// owner listen.
	XSendEvent(x, DefaultRootWindow(x), False, StructureNotifyMask, &manager);
	XSync(x, False);
}

FakeTray::~FakeTray()
{
	if (mState->display != nullptr)
		XCloseDisplay(mState->display);
}

bool FakeTray::Owns() const
{
	return mState->owns;
}

FakeTray::DockRequest FakeTray::WaitForDock(int timeoutMs)
{
	DockRequest request;
	Display* x = mState->display;
	if (x == nullptr)
		return request;
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
	while (!request.received && std::chrono::steady_clock::now() < giveUp) {
		// XPending comes before poll because events Xlib has already read into its queue no longer
		// show on the socket. The short slices let the loop look at the deadline again.
		if (XPending(x) == 0) {
			pollfd ready = {ConnectionNumber(x), POLLIN, 0};
			constexpr int kSliceMs = 50;
			poll(&ready, 1, kSliceMs);
			continue;
		}
		XEvent event;
		XNextEvent(x, &event);
		// Other events are taken off the queue and dropped. Any opcode ends the wait; the caller
		// judges it.
		if (event.type != ClientMessage || event.xclient.message_type != mState->opcode)
			continue;
		request.received = true;
		request.opcode = event.xclient.data.l[1];
		request.window = static_cast<unsigned long>(event.xclient.data.l[2]);
	}
	if (!request.received)
		return request;
	const Atom info = XInternAtom(x, "_XEMBED_INFO", False);
	Atom type = 0;
	int format = 0;
	unsigned long count = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	if (XGetWindowProperty(x, request.window, info, 0, 2, False, info, &type, &format, &count,
	                       &after, &data) == Success &&
	    data != nullptr && format == 32 && count == 2) {
		// Xlib hands out format 32 items as longs, so with 64-bit longs the two values fill 16
		// bytes, not 8.
		const long* values = reinterpret_cast<const long*>(data);
		request.xembedVersion = values[0];
		request.xembedFlags = values[1];
	}
	// Freed also when the type, format or count did not fit.
	if (data != nullptr)
		XFree(data);
	return request;
}

void FakeTray::Embed(unsigned long window, int x, int width, int height)
{
	Display* display = mState->display;
	// Moved and sized before it is mapped, so an icon not yet visible first appears inside the
	// tray.
	XReparentWindow(display, window, mState->window, x, 0);
	XResizeWindow(display, window, static_cast<unsigned int>(width),
	              static_cast<unsigned int>(height));
	XMapWindow(display, window);
	XSync(display, False);
}

void FakeTray::ForwardClick(unsigned long window, unsigned int button)
{
	constexpr int kAt = 5;
	Display* display = mState->display;
	Window child = 0;
	int rootX = 0;
	int rootY = 0;
	XTranslateCoordinates(display, window, DefaultRootWindow(display), kAt, kAt, &rootX, &rootY,
	                      &child);
	// An event's state is that from just before it: 0 for the press, the button's own mask for the
	// release. Button 3 shifts Button1Mask by two, which is Button3Mask.
	const unsigned int held = Button1Mask << (button - Button1);
	for (const int type : {EnterNotify, ButtonPress, ButtonRelease, LeaveNotify}) {
		XEvent event{};
		event.type = type;
		if (type == EnterNotify || type == LeaveNotify) {
			event.xcrossing = {type,
			                   0,
			                   True,
			                   display,
			                   window,
			                   DefaultRootWindow(display),
			                   None,
			                   CurrentTime,
			                   kAt,
			                   kAt,
			                   rootX,
			                   rootY,
			                   NotifyNormal,
			                   NotifyAncestor,
			                   False,
			                   True,
			                   0};
		} else {
			event.xbutton = {
			    type,        0,   True, display, window, DefaultRootWindow(display),       None,
			    CurrentTime, kAt, kAt,  rootX,   rootY,  type == ButtonRelease ? held : 0, button,
			    True};
		}
		// With an empty mask the event goes to the client that created the window, whatever events
		// it selected.
		XSendEvent(display, window, False, NoEventMask, &event);
	}
	XSync(display, False);
}

void FakeTray::Vanish()
{
	// The server drops a selection when its owner window is destroyed; the connection itself stays
	// open.
	XDestroyWindow(mState->display, mState->window);
	XSync(mState->display, False);
	mState->owns = false;
}
