/*
 * Drives the X pointer and keys through XTest and reads the server's events to time what the
 * screen does in answer. Open connects and selects the events; after that the waiting methods and
 * Idle all draw from one queue through _Next, which has _Interpret reduce each X event to a small
 * Event and keep the windows' places. An event read by one call is gone for the next, so callers
 * act first and then wait, in the order in which the answers are expected. Places and shown
 * windows are only as fresh as the last event read.
 */
#include "ScreenWatch.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <ctime>

namespace screenwatch {

namespace {

constexpr unsigned long kRgbMask = 0xffffff;
constexpr int64_t kMicrosecondsPerSecond = 1000000;
constexpr int64_t kNanosecondsPerMicrosecond = 1000;

} // namespace

int64_t now_us()
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	// Whole microseconds, the remainder cut off: 2 s and 3500 ns give 2000003.
	return now.tv_sec * kMicrosecondsPerSecond + now.tv_nsec / kNanosecondsPerMicrosecond;
}

ScreenWatch::~ScreenWatch()
{
	if (mDisplay == nullptr)
		return;
	// mDamage is still 0 when Open stopped at a missing extension; the connection is then open all
	// the same and has to be closed.
	if (mDamage != 0)
		XDamageDestroy(mDisplay, mDamage);
	XCloseDisplay(mDisplay);
}

bool ScreenWatch::Open(const char* display, std::string* error)
{
	mDisplay = XOpenDisplay(display);
	if (mDisplay == nullptr) {
		*error = "cannot open the display";
		return false;
	}
	int event = 0;
	int errorBase = 0;
	int major = 0;
	int minor = 0;
	if (!XTestQueryExtension(mDisplay, &event, &errorBase, &major, &minor)) {
		*error = "the X server has no XTEST";
		return false;
	}
	if (!XDamageQueryExtension(mDisplay, &mDamageEvent, &errorBase)) {
		*error = "the X server has no DAMAGE";
		return false;
	}
	mRoot = DefaultRootWindow(mDisplay);
	// Selected before the tree is queried, so that a window created in between is reported by an
	// event instead of being missed by both.
	XSelectInput(mDisplay, mRoot, SubstructureNotifyMask);
	// Raw rectangles report every drawing, even over a place already damaged; the other levels
	// stay silent there until the damage is subtracted.
	mDamage = XDamageCreate(mDisplay, mRoot, XDamageReportRawRectangles);

	// The windows already there, for their places once they are mapped.
	Window root = 0;
	Window parent = 0;
	Window* children = nullptr;
	unsigned int count = 0;
	if (XQueryTree(mDisplay, mRoot, &root, &parent, &children, &count) != 0) {
		for (unsigned int i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(mDisplay, children[i], &attributes) != 0)
				mAreas[children[i]] = {attributes.x, attributes.y, attributes.width,
				                       attributes.height};
		}
		XFree(children);
	}
	// Waits until the server has handled the requests above; False keeps events that came
	// meanwhile in the queue.
	XSync(mDisplay, False);
	return true;
}

int64_t ScreenWatch::MovePointer(int x, int y)
{
	XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
	// Read before the flush, so that the way to the server counts as part of the answer's time.
	const int64_t sent = now_us();
	XFlush(mDisplay);
	return sent;
}

int64_t ScreenWatch::Button(unsigned int button, bool down)
{
	XTestFakeButtonEvent(mDisplay, button, down ? True : False, CurrentTime);
	const int64_t sent = now_us();
	XFlush(mDisplay);
	return sent;
}

int64_t ScreenWatch::TypeKey(const char* name)
{
	// Looked up before the clock is read, since Xlib may have to fetch the keyboard mapping from
	// the server first.
	const KeyCode code = XKeysymToKeycode(mDisplay, XStringToKeysym(name));
	XTestFakeKeyEvent(mDisplay, code, True, CurrentTime);
	XTestFakeKeyEvent(mDisplay, code, False, CurrentTime);
	const int64_t sent = now_us();
	XFlush(mDisplay);
	return sent;
}

ScreenWatch::Event ScreenWatch::_Interpret(const XEvent& event, int64_t when)
{
	Event seen;
	seen.when = when;
	switch (event.type) {
	case CreateNotify:
		// Children of the root have root coordinates, the same as the damage rectangles. The place
		// is noted here because MapNotify carries none.
		mAreas[event.xcreatewindow.window] = {event.xcreatewindow.x, event.xcreatewindow.y,
		                                      event.xcreatewindow.width,
		                                      event.xcreatewindow.height};
		break;
	case ConfigureNotify:
		mAreas[event.xconfigure.window] = {event.xconfigure.x, event.xconfigure.y,
		                                   event.xconfigure.width, event.xconfigure.height};
		break;
	case DestroyNotify:
		mAreas.erase(event.xdestroywindow.window);
		seen = {Seen::kUnmapped, event.xdestroywindow.window, {}, when};
		break;
	case MapNotify:
		// Only windows of the root's, not the synthetic copy a withdrawal sends.
		if (event.xmap.event == mRoot && !event.xmap.send_event)
			seen = {Seen::kMapped, event.xmap.window, {}, when};
		break;
	case UnmapNotify:
		if (event.xunmap.event == mRoot && !event.xunmap.send_event)
			seen = {Seen::kUnmapped, event.xunmap.window, {}, when};
		break;
	default:
		// The extension's event numbers are assigned by the server at run time, so this cannot be
		// a case label.
		if (event.type == mDamageEvent + XDamageNotify) {
			const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
			seen = {Seen::kDamaged,
			        0,
			        {damage.area.x, damage.area.y, damage.area.width, damage.area.height},
			        when};
		}
		break;
	}
	return seen;
}

ScreenWatch::Event ScreenWatch::_Next(int64_t deadline)
{
	for (;;) {
		// Events Xlib has already read no longer show on the socket, so the queue is emptied
		// before polling. Those waiting are handed out even when the deadline has passed.
		while (XPending(mDisplay) > 0) {
			XEvent event;
			XNextEvent(mDisplay, &event);
			const Event seen = _Interpret(event, now_us());
			// Done for every caller, so that IsShown holds even when the caller skips this event.
			if (seen.what == Seen::kMapped)
				mShown.insert(seen.window);
			else if (seen.what == Seen::kUnmapped)
				mShown.erase(seen.window);
			if (seen.what != Seen::kNothing)
				return seen;
		}
		const int64_t left = deadline - now_us();
		if (left <= 0)
			return {};
		pollfd ready = {ConnectionNumber(mDisplay), POLLIN, 0};
		constexpr int64_t kMicrosecondsPerMillisecond = 1000;
		// Rounded up: 500 us left would otherwise become a timeout of 0 and a busy loop; 2500 us
		// become 3 ms.
		poll(&ready, 1, static_cast<int>(left / kMicrosecondsPerMillisecond) + 1);
	}
}

std::optional<Mapped> ScreenWatch::WaitForMap(int64_t timeoutUs)
{
	const int64_t deadline = now_us() + timeoutUs;
	for (;;) {
		const Event event = _Next(deadline);
		if (event.what == Seen::kNothing)
			return std::nullopt;
		if (event.what == Seen::kMapped)
			return Mapped{event.window, mAreas[event.window], event.when};
	}
}

bool ScreenWatch::WaitForUnmap(Window window, int64_t timeoutUs)
{
	// Other events read meanwhile are dropped, and an unmapping that an earlier call has read is
	// not found again.
	const int64_t deadline = now_us() + timeoutUs;
	for (;;) {
		const Event event = _Next(deadline);
		if (event.what == Seen::kNothing)
			return false;
		if (event.what == Seen::kUnmapped && event.window == window)
			return true;
	}
}

int64_t ScreenWatch::LastDrawing(const Area& area, int64_t since, int64_t quietUs)
{
	int64_t last = since;
	for (;;) {
		// Each drawing in the area moves the deadline: with since 0 and quietUs 150000, damage at
		// 40000 extends it to 190000, and 40000 is returned if nothing follows. Drawing elsewhere
		// leaves it as it is.
		const Event event = _Next(last + quietUs);
		if (event.what == Seen::kNothing)
			return last;
		if (event.what == Seen::kDamaged && event.damage.Intersects(area))
			last = event.when;
	}
}

int64_t ScreenWatch::LastDrawingIn(Window window, int64_t since, int64_t quietUs)
{
	int64_t last = since;
	for (;;) {
		const Event event = _Next(last + quietUs);
		if (event.what == Seen::kNothing)
			return last;
		// The place is looked up for each event, as _Next may just have read a move or a resize.
		if (event.what == Seen::kDamaged && event.damage.Intersects(AreaOf(window)))
			last = event.when;
	}
}

Area ScreenWatch::AreaOf(Window window) const
{
	const auto found = mAreas.find(window);
	// Found without operator[], so that asking for an unknown window adds no entry.
	return found != mAreas.end() ? found->second : Area();
}

void ScreenWatch::Idle(int64_t us)
{
	const int64_t deadline = now_us() + us;
	// Reads instead of sleeping, so that old events do not pile up and get a late time in the next
	// wait.
	while (_Next(deadline).what != Seen::kNothing) {
	}
}

Pixels ScreenWatch::Capture(const Area& wanted)
{
	Pixels pixels;
	// What lies on the screen: the root refuses to be read past its edges.
	const Area screen = {0, 0, DisplayWidth(mDisplay, DefaultScreen(mDisplay)),
	                     DisplayHeight(mDisplay, DefaultScreen(mDisplay))};
	Area area;
	area.x = std::max(wanted.x, screen.x);
	area.y = std::max(wanted.y, screen.y);
	// Right edge less the clipped left one: x -10 and width 100 become x 0 and width 90. An area
	// wholly off the screen ends up at 0 or below and gives no pixels.
	area.width = std::min(wanted.x + wanted.width, screen.width) - area.x;
	area.height = std::min(wanted.y + wanted.height, screen.height) - area.y;
	if (area.width <= 0 || area.height <= 0)
		return pixels;
	XImage* image =
	    XGetImage(mDisplay, mRoot, area.x, area.y, area.width, area.height, AllPlanes, ZPixmap);
	if (image == nullptr)
		return pixels;
	pixels.reserve(static_cast<size_t>(area.width) * area.height);
	for (int y = 0; y < area.height; y++) {
		// Row by row from the top left, without the bits above the 24 of the mask, so that two
		// captures of one area can be compared as vectors.
		for (int x = 0; x < area.width; x++)
			pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & kRgbMask));
	}
	XDestroyImage(image);
	// Damage reported so far is what this capture shows.
	XDamageSubtract(mDisplay, mDamage, None, None);
	return pixels;
}

} // namespace screenwatch
