// An X client that acts as the user does (the pointer and the keys through
// XTest, as a device moves them) and watches what the screen does in
// answer: which top-level windows are mapped and unmapped (SubstructureNotify
// on the root), and when pixels change (Damage on the root, which drawing in
// any window reports). Times are of the monotonic clock, in microseconds,
// taken as each event is read.
#ifndef _SCREEN_WATCH_H
#define _SCREEN_WATCH_H

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace screenwatch {

struct Area
{
	int x = 0;
	int y = 0;
	int width = 0;
	int height = 0;

	bool Intersects(const Area& other) const
	{
		return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
		       other.y < y + height;
	}
};

// A window that came onto the screen, where, and when its MapNotify came.
struct Mapped
{
	Window window = 0;
	Area area;
	int64_t when = 0;
};

// The screen's pixels in an area, red, green and blue only.
using Pixels = std::vector<uint32_t>;

int64_t now_us();

class ScreenWatch
{
public:
	ScreenWatch() = default;
	~ScreenWatch();
	ScreenWatch(const ScreenWatch&) = delete;
	ScreenWatch& operator=(const ScreenWatch&) = delete;

	// Connects to the display ($DISPLAY when null); error says why not.
	bool Open(const char* display, std::string* error);

	// Each returns the time at which the request was sent.
	int64_t MovePointer(int x, int y);
	int64_t Button(unsigned int button, bool down);
	// A key by its keysym's name ("Escape", "Down"), pressed and released.
	int64_t TypeKey(const char* name);

	// The next top-level window mapped, within timeoutUs.
	std::optional<Mapped> WaitForMap(int64_t timeoutUs);
	bool WaitForUnmap(Window window, int64_t timeoutUs);
	// When the last drawing in area was reported, once nothing has been
	// drawn there for quietUs; since when nothing was. Reading only events
	// meanwhile, each is timed as it comes.
	int64_t LastDrawing(const Area& area, int64_t since, int64_t quietUs);
	// The same in a window, wherever it is meanwhile (it may move or grow).
	int64_t LastDrawingIn(Window window, int64_t since, int64_t quietUs);
	// Where the window is now, as far as the events read tell.
	Area AreaOf(Window window) const;
	// Reads events for that long, keeping track of the windows.
	void Idle(int64_t us);

	Pixels Capture(const Area& area);
	// Whether the window is mapped, as far as the events read tell.
	bool IsShown(Window window) const { return mShown.count(window) != 0; }

private:
	enum class Seen { kNothing, kMapped, kUnmapped, kDamaged };
	struct Event
	{
		Seen what = Seen::kNothing;
		Window window = 0;
		Area damage;
		int64_t when = 0;
	};

	// The next event that tells of a window or of pixels; kNothing once the
	// deadline passed.
	Event _Next(int64_t deadline);
	Event _Interpret(const XEvent& event, int64_t when);

	Display* mDisplay = nullptr;
	Window mRoot = 0;
	int mDamageEvent = 0;
	Damage mDamage = 0;
	std::map<Window, Area> mAreas;
	std::set<Window> mShown;
};

} // namespace screenwatch

#endif // _SCREEN_WATCH_H
