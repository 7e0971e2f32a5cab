#include "SdlBackend.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <AppDefs.h>
#include <Message.h>

#include "ColorDrop.h"
#include "ColorText.h"
#include "DisplayServer.h"
#include "HeadlessBackend.h"
#include "SdlBackendModule.h"
#include "SdlDesktopMap.h"
#include "SdlX11Window.h"
#include "Surface.h"

namespace BPrivate {

namespace {

struct Hint
{
	const char* name;
	const char* value;
};

constexpr Hint kHints[] = {
    // The host waits for its own signals.
    {SDL_HINT_NO_SIGNAL_HANDLERS, "1"},
    // A tray must not keep the screen awake.
    {SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1"},
    // Small windows of ours must not switch the desktop's compositor off.
    {SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0"},
    // The click that activates a window is a click too, as the tray expects.
    {SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"},
    // Windows come and go; the host ends when it is told to.
    {SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0"},
};

constexpr char kX11Driver[] = "x11";
// Transient windows (the popup, menus) come and go with the pointer: once
// made, a few are kept hidden for the next of their kind, which is then only
// moved and shown. Making and destroying a window is most of what opening
// one costs on X11, where SDL waits for the server at every step.
constexpr uint32 kKeptKind = SDL_WINDOW_POPUP_MENU;
constexpr size_t kKeptWindows = 4;
// Drivers that show a window's pixels without GL once told to: GL would cost
// far more memory than the tray itself, and the software GL SDL finds on a
// machine without a GPU crashes the offscreen driver's first window.
constexpr const char* kSoftwareFramebufferDrivers[] = {kX11Driver, "offscreen"};
constexpr int kDisplayOpenAttempts = 10;
constexpr std::chrono::milliseconds kDisplayOpenRetryDelay{100};
constexpr char kWaylandDriver[] = "wayland";
constexpr char kSessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// An address of a kind libdbus does not know: connecting to it fails at once.
constexpr char kNoSessionBus[] = "disabled:";
// Where a session bus listens when the login session has one.
constexpr char kSessionBusSocket[] = "/bus";

std::atomic<bool> sSdlInUse = false;

bool is_set(const char* variable)
{
	const char* value = getenv(variable);
	return value != nullptr && value[0] != '\0';
}

// Whether libdbus finds a session bus without starting one: its address is
// given, or the login session's socket is in its usual place.
bool session_bus_known()
{
	if (is_set(kSessionBusVariable))
		return true;
	const char* runtime = getenv("XDG_RUNTIME_DIR");
	if (runtime == nullptr || runtime[0] == '\0')
		return false;
	struct stat socket;
	return stat((std::string(runtime) + kSessionBusSocket).c_str(), &socket) == 0 &&
	       S_ISSOCK(socket.st_mode);
}

bool session_bus_missing()
{
	return !session_bus_known();
}

bool always()
{
	return true;
}

// Variables SDL's start is given in place of the environment's, each while
// it applies.
struct StartVariable
{
	const char* name;
	const char* value;
	bool (*applies)();
};

constexpr StartVariable kStartVariables[] = {
    // SDL's input methods ask for the session bus. Where there is none,
    // libdbus starts one of its own (dbus-launch --autolaunch), which costs
    // the start some milliseconds and outlives the host; at an address no
    // bus answers at, SDL goes on without it.
    {kSessionBusVariable, kNoSessionBus, session_bus_missing},
    // libX11 reads the locale's whole table of compose sequences as SDL opens
    // its input method, some 8 ms a start. Our windows take no text, only
    // keys that choose, so nothing is composed.
    {"XCOMPOSEFILE", "/dev/null", always},
};

// Sets the variables that apply for SDL's start and returns what they were.
// SDL reads them only as it starts and does not ask again, so they are given
// back as soon as it is up.
std::vector<SdlBackend::SavedVariable> set_start_variables()
{
	std::vector<SdlBackend::SavedVariable> saved;
	for (const StartVariable& variable : kStartVariables) {
		if (!variable.applies())
			continue;
		const char* value = getenv(variable.name);
		saved.push_back(
		    {variable.name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
		setenv(variable.name, variable.value, 1);
	}
	return saved;
}

void give_back_start_variables(const std::vector<SdlBackend::SavedVariable>& saved)
{
	for (const SdlBackend::SavedVariable& variable : saved) {
		if (variable.value)
			setenv(variable.name, variable.value->c_str(), 1);
		else
			unsetenv(variable.name);
	}
}

// X11 first: there a window goes where it is asked to, also under XWayland.
const char* preferred_driver()
{
	if (is_set("DISPLAY"))
		return kX11Driver;
	if (is_set("WAYLAND_DISPLAY"))
		return kWaylandDriver;
	return nullptr;
}

// The part of a window's drawn pixels that changed, in window coordinates:
// the frame may already be larger than what was drawn for it.
BRect damage_within(BRect frame, const Surface& content, BRect changed)
{
	const BRect drawn(frame.left, frame.top, frame.left + content.Width() - 1,
	                  frame.top + content.Height() - 1);
	BRect damage = drawn & changed;
	if (!damage.IsValid())
		return BRect();
	damage.OffsetBy(-frame.left, -frame.top);
	return damage;
}

bool drawn_at_its_size(BRect frame, const Surface& content)
{
	return content.Width() == frame.IntegerWidth() + 1 &&
	       content.Height() == frame.IntegerHeight() + 1;
}

} // namespace

struct SdlBackend::SceneEntry
{
	int32 id;
	BRect frame;
	WindowLayer layer;
	bool bordered;
	bool avoidsFront;
	std::shared_ptr<const Surface> content;
	// Changes whenever the content was copied anew.
	uint64 generation;
	// Where this content differs from that of generation `base` (window
	// coordinates): a window that shows that generation sends only this.
	uint64 base;
	BRect damage;
};

class SdlBackend::Desktop
{
public:
	explicit Desktop(SdlBackend& backend) : mBackend(backend), mScale(backend.mScale) {}

	status_t Start(std::string* error, BRect* screenFrame, uint32* wakeEvent);
	void Stop();

	bool HasWindows() const { return !mWindows.empty(); }
	// While a menu is open, the desktop's pointer events all come to us, as
	// X11 menus have them: a click outside closes the menu and reaches no
	// other program.
	void HoldPointer(bool held);
	// Blocks until SDL has events, then handles all there are.
	void HandleEvents();
	void Apply(const std::vector<SceneEntry>& scene);

private:
	struct Window
	{
		int32 id;
		SDL_Window* window;
		uint32 sdlId;
		BRect frame;
		DeviceRect place;
		uint32 flags;
		uint64 generation;
	};

	void _Handle(const SDL_Event& event);
	BPoint _DropPoint(uint32 sdlId) const;
	const Window* _FindBySdlId(uint32 sdlId) const;
	DeviceRect _PlaceOf(const SceneEntry& entry) const;
	bool _Create(const SceneEntry& entry, uint32 flags, Window* created);
	// A kept window of that kind shown for entry; false when none is kept.
	bool _Reuse(const SceneEntry& entry, uint32 flags, Window* reused);
	// Hides a window that is no longer in the scene, keeping it when its
	// kind is kept and there is room; else destroys it.
	void _Retire(const Window& window);
	void _Update(const SceneEntry& entry, Window* window);
	void _Draw(SDL_Window* window, const Surface& content);
	// Sends only the damaged part of the window's pixels to the desktop.
	void _ShowDamage(SDL_Window* window, BRect damage);
	void _Restack();
	// Gives the keyboard, which a closed window had, to the front one.
	void _KeepKeyboard();
	// Whether a window of ours on the screen has the keyboard.
	bool _HasKeyboard() const;
	void _FocusLost(uint32 sdlId);
	void _ForgetButtonsReleasedElsewhere();

	SdlBackend& mBackend;
	const DisplayScale& mScale;
	bool mHoldingPointer = false;
	SDL_Point mOrigin = {0, 0};
	// Back to front, as last shown.
	std::vector<Window> mWindows;
	// Hidden, for the next window of their kind; their ids mean nothing.
	std::vector<Window> mKept;
};

status_t SdlBackend::Desktop::Start(std::string* error, BRect* screenFrame, uint32* wakeEvent)
{
	for (const Hint& hint : kHints)
		SDL_SetHint(hint.name, hint.value);
	// SDL's own choice, when the user made one, wins over this; an empty
	// SDL_VIDEODRIVER is none, and SDL would try every driver it has.
	if (const char* driver = preferred_driver())
		SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver,
		                        is_set("SDL_VIDEODRIVER") ? SDL_HINT_NORMAL : SDL_HINT_OVERRIDE);

	// An X server that has only just come up (a session starting, a busy
	// machine) may turn the first connections away: try a few times.
	int attempt = 0;
	while (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
		if (++attempt == kDisplayOpenAttempts) {
			*error = SDL_GetError();
			SDL_Quit();
			return B_ERROR;
		}
		std::this_thread::sleep_for(kDisplayOpenRetryDelay);
	}
	// X11 shows a window's pixels through shared memory, offscreen in memory.
	const char* current = SDL_GetCurrentVideoDriver();
	if (std::any_of(std::begin(kSoftwareFramebufferDrivers), std::end(kSoftwareFramebufferDrivers),
	                [current](const char* driver) { return strcmp(current, driver) == 0; }))
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");

	SDL_Rect bounds;
	const uint32 event = SDL_RegisterEvents(1);
	if (event == static_cast<uint32>(-1) || SDL_GetDisplayBounds(0, &bounds) != 0) {
		*error = SDL_GetError();
		SDL_QuitSubSystem(SDL_INIT_VIDEO);
		SDL_Quit();
		return B_ERROR;
	}
	mOrigin = {bounds.x, bounds.y};
	*screenFrame = mScale.ScreenFrame(bounds.w, bounds.h);
	*wakeEvent = event;
	return B_OK;
}

void SdlBackend::Desktop::Stop()
{
	for (const Window& window : mWindows)
		SDL_DestroyWindow(window.window);
	mWindows.clear();
	for (const Window& window : mKept)
		SDL_DestroyWindow(window.window);
	mKept.clear();
	SDL_QuitSubSystem(SDL_INIT_VIDEO);
	SDL_Quit();
}

void SdlBackend::Desktop::HandleEvents()
{
	SDL_Event event;
	if (SDL_WaitEvent(&event) == 0)
		return;
	do {
		_Handle(event);
	} while (SDL_PollEvent(&event) != 0);
}

// Where text dropped on the window landed: the pointer, as far as SDL
// knows it while another program drags, when that is over the window;
// else the window's middle.
BPoint SdlBackend::Desktop::_DropPoint(uint32 sdlId) const
{
	int x = 0;
	int y = 0;
	SDL_GetGlobalMouseState(&x, &y);
	const BPoint pointer = mScale.ToScreen(x - mOrigin.x, y - mOrigin.y);
	const Window* window = _FindBySdlId(sdlId);
	if (window == nullptr || window->frame.Contains(pointer))
		return pointer;
	return BPoint(std::floor((window->frame.left + window->frame.right) / 2),
	              std::floor((window->frame.top + window->frame.bottom) / 2));
}

void SdlBackend::Desktop::Apply(const std::vector<SceneEntry>& scene)
{
	std::vector<Window> previous = std::move(mWindows);
	mWindows.clear();
	std::vector<int32> created;
	for (const SceneEntry& entry : scene) {
		if (entry.content->IsEmpty())
			continue;
		const uint32 flags = sdl_window_flags(entry.layer, entry.bordered, entry.avoidsFront);
		auto found = std::find_if(previous.begin(), previous.end(), [&](const Window& window) {
			return window.id == entry.id && window.window != nullptr;
		});
		if (found != previous.end() && found->flags == flags) {
			Window kept = *found;
			found->window = nullptr;
			_Update(entry, &kept);
			mWindows.push_back(kept);
			continue;
		}
		// A window comes onto the desktop with its first frame drawn: pixels
		// of another size are those it had before it was sized, not yet
		// drawn (the next scene brings them).
		if (!drawn_at_its_size(entry.frame, *entry.content))
			continue;
		// Another kind of window: SDL sets most of these flags only when it
		// creates a window.
		Window window;
		if (_Reuse(entry, flags, &window) || _Create(entry, flags, &window)) {
			mWindows.push_back(window);
			created.push_back(entry.id);
		}
	}

	std::vector<int32> naturalOrder;
	bool keyboardWindowGone = false;
	for (const Window& window : previous) {
		if (window.window != nullptr) {
			keyboardWindowGone |= SDL_GetKeyboardFocus() == window.window;
			_Retire(window);
		} else {
			naturalOrder.push_back(window.id);
		}
	}
	// A kept window shown again is not given the keyboard, as SDL gives it a
	// window it maps anew where no window manager does: while a menu holds
	// the input, the keys must still reach a window of ours.
	if (keyboardWindowGone || (mHoldingPointer && !_HasKeyboard()))
		_KeepKeyboard();
	// The desktop puts a new window in front; only another order needs
	// raising, which may also focus the windows raised.
	naturalOrder.insert(naturalOrder.end(), created.begin(), created.end());
	std::vector<int32> order;
	for (const Window& window : mWindows)
		order.push_back(window.id);
	if (order != naturalOrder)
		_Restack();
}

void SdlBackend::Desktop::_Handle(const SDL_Event& event)
{
	switch (event.type) {
	case SDL_MOUSEMOTION:
		if (const Window* window = _FindBySdlId(event.motion.windowID))
			mBackend._MovePointer(mScale.ToScreen(window->frame, event.motion.x, event.motion.y));
		break;
	case SDL_MOUSEBUTTONDOWN:
		_ForgetButtonsReleasedElsewhere();
		[[fallthrough]];
	case SDL_MOUSEBUTTONUP:
		if (const Window* window = _FindBySdlId(event.button.windowID)) {
			mBackend._MovePointer(mScale.ToScreen(window->frame, event.button.x, event.button.y));
			mBackend._ChangeButtons(server_button_of(event.button.button),
			                        event.type == SDL_MOUSEBUTTONDOWN);
		}
		break;
	case SDL_KEYDOWN: {
		char byte = 0;
		int32 code = 0;
		if (server_key_of(event.key.keysym.sym, &byte, &code)) {
			const char bytes[2] = {byte, '\0'};
			mBackend._TypeKey(code, bytes);
		}
		break;
	}
	case SDL_TEXTINPUT:
		mBackend._TypeKey(0, event.text.text);
		break;
	case SDL_DROPTEXT:
		if (event.drop.file != nullptr) {
			mBackend._DropText(event.drop.file, _DropPoint(event.drop.windowID));
			SDL_free(event.drop.file);
		}
		break;
	case SDL_WINDOWEVENT:
		if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
			if (const Window* window = _FindBySdlId(event.window.windowID))
				SDL_UpdateWindowSurface(window->window);
		} else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && mHoldingPointer) {
			// SDL holds the pointer for the window that has the keyboard.
			SDL_CaptureMouse(SDL_TRUE);
		} else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
			_FocusLost(event.window.windowID);
		} else if (event.window.event == SDL_WINDOWEVENT_LEAVE && !mBackend._IsGrabbed()) {
			// Off our windows the desktop reports no motion: the pointer
			// is wherever it went. An open menu is told only what is
			// reported, never a guess: it goes by the item under the pointer.
			int x = 0;
			int y = 0;
			SDL_GetGlobalMouseState(&x, &y);
			mBackend._MovePointer(mScale.ToScreen(x - mOrigin.x, y - mOrigin.y));
		}
		break;
	default:
		break;
	}
}

const SdlBackend::Desktop::Window* SdlBackend::Desktop::_FindBySdlId(uint32 sdlId) const
{
	for (const Window& window : mWindows) {
		if (window.sdlId == sdlId)
			return &window;
	}
	return nullptr;
}

// The content's size, not the frame's: a window shows whole frames only, so
// a resize waits for the pixels drawn at the new size.
DeviceRect SdlBackend::Desktop::_PlaceOf(const SceneEntry& entry) const
{
	const BRect frame(entry.frame.left, entry.frame.top,
	                  entry.frame.left + entry.content->Width() - 1,
	                  entry.frame.top + entry.content->Height() - 1);
	DeviceRect place = mScale.ToDevice(frame);
	place.x += mOrigin.x;
	place.y += mOrigin.y;
	return place;
}

bool SdlBackend::Desktop::_Create(const SceneEntry& entry, uint32 flags, Window* created)
{
	const DeviceRect place = _PlaceOf(entry);
	SDL_Window* window = SDL_CreateWindow("", place.x, place.y, place.width, place.height,
	                                      flags | SDL_WINDOW_HIDDEN);
	if (window == nullptr)
		return false;
	// Drawn before it is mapped, so it never shows anything but its pixels.
	_Draw(window, *entry.content);
	SDL_ShowWindow(window);
	SDL_UpdateWindowSurface(window);
	*created = {entry.id, window, SDL_GetWindowID(window), entry.frame,
	            place,    flags,  entry.generation};
	return true;
}

bool SdlBackend::Desktop::_Reuse(const SceneEntry& entry, uint32 flags, Window* reused)
{
	const DeviceRect place = _PlaceOf(entry);
	const auto sameKind = [flags](const Window& kept) { return kept.flags == flags; };
	// One as large as needed, when there is one: a new size costs SDL a new
	// surface and waits.
	auto found = std::find_if(mKept.begin(), mKept.end(), [&](const Window& kept) {
		return sameKind(kept) && kept.place.width == place.width &&
		       kept.place.height == place.height;
	});
	if (found == mKept.end())
		found = std::find_if(mKept.begin(), mKept.end(), sameKind);
	if (found == mKept.end())
		return false;
	Window window = *found;
	mKept.erase(found);

	if (place.width != window.place.width || place.height != window.place.height)
		SDL_SetWindowSize(window.window, place.width, place.height);
	if ((place.x != window.place.x || place.y != window.place.y) &&
	    !move_x11_window(window.window, place.x, place.y))
		SDL_SetWindowPosition(window.window, place.x, place.y);
	// The pixels are ready before the window is mapped, and sent right
	// behind the request that maps it: its first frame is its whole content.
	_Draw(window.window, *entry.content);
	if (!map_x11_window(window.window))
		SDL_ShowWindow(window.window);
	SDL_UpdateWindowSurface(window.window);
	*reused = {entry.id, window.window, window.sdlId, entry.frame, place, flags, entry.generation};
	return true;
}

void SdlBackend::Desktop::_Retire(const Window& window)
{
	if ((window.flags & kKeptKind) == 0 || mKept.size() >= kKeptWindows) {
		SDL_DestroyWindow(window.window);
		return;
	}
	if (!unmap_x11_window(window.window))
		SDL_HideWindow(window.window);
	mKept.push_back(window);
}

void SdlBackend::Desktop::_Update(const SceneEntry& entry, Window* window)
{
	const DeviceRect place = _PlaceOf(entry);
	const bool resized = place.width != window->place.width || place.height != window->place.height;
	if (place.x != window->place.x || place.y != window->place.y)
		SDL_SetWindowPosition(window->window, place.x, place.y);
	if (resized)
		SDL_SetWindowSize(window->window, place.width, place.height);
	if (resized || entry.generation != window->generation) {
		_Draw(window->window, *entry.content);
		if (!resized && entry.base == window->generation)
			_ShowDamage(window->window, entry.damage);
		else
			SDL_UpdateWindowSurface(window->window);
	}
	window->frame = entry.frame;
	window->place = place;
	window->generation = entry.generation;
}

void SdlBackend::Desktop::_Draw(SDL_Window* window, const Surface& content)
{
	SDL_Surface* target = SDL_GetWindowSurface(window);
	if (target == nullptr)
		return;
	Surface enlarged;
	const Surface* source = &content;
	if (mScale.Factor() > 1) {
		mScale.Enlarge(content, &enlarged);
		source = &enlarged;
	}
	// SDL only reads the pixels it is given here.
	SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(
	    const_cast<uint8*>(source->Bits()), source->Width(), source->Height(), 32,
	    source->BytesPerRow(), SDL_PIXELFORMAT_BGRA32);
	if (pixels == nullptr)
		return;
	// The screen has no alpha: the pixels are copied, not blended.
	SDL_SetSurfaceBlendMode(pixels, SDL_BLENDMODE_NONE);
	SDL_BlitSurface(pixels, nullptr, target, nullptr);
	SDL_FreeSurface(pixels);
}

void SdlBackend::Desktop::_ShowDamage(SDL_Window* window, BRect damage)
{
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	if (surface == nullptr)
		return;
	// SDL clips a rectangle past the window's edge to a negative size, which
	// X refuses fatally: only what lies on the window's pixels is sent.
	const DeviceRect area = mScale.ToDevice(damage);
	const SDL_Rect rect = {area.x, area.y, area.width, area.height};
	const SDL_Rect pixels = {0, 0, surface->w, surface->h};
	SDL_Rect shown;
	if (SDL_IntersectRect(&rect, &pixels, &shown) == SDL_TRUE)
		SDL_UpdateWindowSurfaceRects(window, &shown, 1);
}

// Without a window manager X gives the keyboard of a window that closes to
// no window, and one that opens takes it only once it is on the screen: the
// keys typed in between, to a menu that opened as the popup closed, would be
// lost. Any window of ours will do: the server hands each key on to the
// window or the menu that takes it.
void SdlBackend::Desktop::_KeepKeyboard()
{
	if (!mWindows.empty())
		SDL_SetWindowInputFocus(mWindows.back().window);
}

bool SdlBackend::Desktop::_HasKeyboard() const
{
	SDL_Window* focus = SDL_GetKeyboardFocus();
	return std::any_of(mWindows.begin(), mWindows.end(),
	                   [focus](const Window& window) { return window.window == focus; });
}

void SdlBackend::Desktop::HoldPointer(bool held)
{
	mHoldingPointer = held;
	if (!held) {
		SDL_CaptureMouse(SDL_FALSE);
		return;
	}
	// Without a window of ours with the keyboard, SDL holds nothing: the
	// front one is given it, and the pointer is held once it has it.
	if (SDL_GetKeyboardFocus() == nullptr)
		_KeepKeyboard();
	else
		SDL_CaptureMouse(SDL_TRUE);
}

// A release that went to another program (a button still down as the
// pointer was given back) never came here: before another button goes down,
// the buttons the desktop no longer holds are up.
void SdlBackend::Desktop::_ForgetButtonsReleasedElsewhere()
{
	mBackend._ChangeButtons(server_buttons_held(~0u) &
	                            ~server_buttons_held(SDL_GetGlobalMouseState(nullptr, nullptr)),
	                        false);
}

// A window of ours that is still there lost the keyboard, and none of ours
// took it: another program has it now. A window closing, or the keyboard
// going from one of ours to another, is not that.
void SdlBackend::Desktop::_FocusLost(uint32 sdlId)
{
	if (_FindBySdlId(sdlId) != nullptr && SDL_GetKeyboardFocus() == nullptr)
		mBackend._FocusLeftForAnotherProgram();
}

void SdlBackend::Desktop::_Restack()
{
	for (const Window& window : mWindows)
		SDL_RaiseWindow(window.window);
}

SdlBackend::SdlBackend(DisplayServer& server, int32 scale)
    : mServer(server), mScale(scale), mScreenFrame(0, 0, 0, 0)
{
	if (!DisplayScale::IsValid(scale)) {
		mInitStatus = B_BAD_VALUE;
		mErrorText = "the scale must be 1 to 4";
		mStarted = true;
		return;
	}
	if (sSdlInUse.exchange(true)) {
		mInitStatus = B_BUSY;
		mErrorText = "SDL already shows another display of this process";
		mStarted = true;
		return;
	}
	mOwnsSdl = true;
	// Set and given back on the thread that makes the backend, which meanwhile
	// may only read the environment: other threads may read it as it changes.
	mSavedVariables = set_start_variables();
	mThread = std::thread(&SdlBackend::_Run, this);
}

SdlBackend::~SdlBackend()
{
	// When the X server goes away, Xlib ends the process with exit() from
	// this backend's own thread, in the middle of its event loop; the
	// display server's static destructor then runs there too. That thread
	// can neither wake nor join itself, and talking to X again would only
	// call exit() once more: the process is ending, the thread is let go.
	if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id()) {
		mThread.detach();
		return;
	}
	{
		std::lock_guard gate(mInputGate);
		mInputOpen = false;
	}
	{
		std::lock_guard guard(mLock);
		mStopping = true;
		_Wake();
	}
	mChanged.notify_all();
	if (mThread.joinable())
		mThread.join();
	(void)InitCheck();
	if (mOwnsSdl)
		sSdlInUse = false;
}

status_t SdlBackend::InitCheck() const
{
	std::unique_lock guard(mLock);
	mChanged.wait(guard, [this] { return mStarted; });
	if (!mVariablesGivenBack) {
		give_back_start_variables(mSavedVariables);
		mVariablesGivenBack = true;
	}
	return mInitStatus;
}

const std::string& SdlBackend::ErrorText() const
{
	return mErrorText;
}

BRect SdlBackend::ScreenFrame() const
{
	std::unique_lock guard(mLock);
	mChanged.wait(guard, [this] { return mStarted; });
	return mScreenFrame;
}

void SdlBackend::Present(const std::vector<SceneWindow>& scene, BRect changed)
{
	std::lock_guard guard(mLock);
	std::vector<SceneEntry> next;
	next.reserve(scene.size());
	for (const SceneWindow& window : scene) {
		SceneEntry entry = {
		    window.id, window.frame, window.layer, window.bordered, window.avoidsFront, nullptr, 0,
		    0,         BRect()};
		auto before = std::find_if(mScene.begin(), mScene.end(),
		                           [&](const SceneEntry& old) { return old.id == window.id; });
		const bool samePixels = before != mScene.end() &&
		                        before->content->Width() == window.content->Width() &&
		                        before->content->Height() == window.content->Height() &&
		                        !changed.Intersects(window.frame);
		if (samePixels) {
			entry.content = before->content;
			entry.generation = before->generation;
			entry.base = before->base;
			entry.damage = before->damage;
		} else {
			entry.content = std::make_shared<const Surface>(*window.content);
			entry.generation = ++mGeneration;
			if (before != mScene.end())
				entry.base = before->generation;
			entry.damage = damage_within(window.frame, *entry.content, changed);
		}
		next.push_back(std::move(entry));
	}
	mScene = std::move(next);
	mSceneChanged = true;
	_Wake();
	mChanged.notify_all();
}

status_t SdlBackend::ReadScreen(Surface* into) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	std::lock_guard guard(mLock);
	HeadlessBackend screen(mScreenFrame.IntegerWidth() + 1, mScreenFrame.IntegerHeight() + 1);
	std::vector<SceneWindow> scene;
	for (const SceneEntry& entry : mScene) {
		scene.push_back({entry.id, entry.frame, entry.content.get(), entry.layer, entry.bordered,
		                 entry.avoidsFront});
	}
	screen.Present(scene, screen.ScreenFrame());
	return screen.ReadScreen(into);
}

void SdlBackend::_Run()
{
	// Named, so a look at the process tells this thread's wake-ups apart.
	pthread_setname_np(pthread_self(), "sdl display");
	Desktop desktop(*this);
	std::string error;
	BRect screenFrame(0, 0, 0, 0);
	uint32 wakeEvent = 0;
	const status_t status = desktop.Start(&error, &screenFrame, &wakeEvent);
	{
		std::lock_guard guard(mLock);
		mInitStatus = status;
		mErrorText = error;
		mScreenFrame = screenFrame;
		mWakeEvent = wakeEvent;
		mEventsReady = status == B_OK;
		mStarted = true;
	}
	mChanged.notify_all();
	if (status != B_OK)
		return;

	std::vector<SceneEntry> scene;
	for (;;) {
		// Without a window SDL cannot block and would poll: wait here instead.
		if (desktop.HasWindows()) {
			desktop.HandleEvents();
		} else {
			std::unique_lock guard(mLock);
			mChanged.wait(guard, [this] { return mSceneChanged || mGrabChanged || mStopping; });
		}
		if (_TakeScene(&scene))
			desktop.Apply(scene);
		bool held = false;
		if (_TakeGrab(&held))
			desktop.HoldPointer(held);
		std::lock_guard guard(mLock);
		if (mStopping) {
			mEventsReady = false;
			break;
		}
	}
	desktop.Stop();
}

void SdlBackend::_Wake()
{
	if (!mEventsReady || mWakeQueued)
		return;
	SDL_Event event = {};
	event.type = mWakeEvent;
	mWakeQueued = SDL_PushEvent(&event) == 1;
}

bool SdlBackend::_TakeScene(std::vector<SceneEntry>* scene)
{
	std::lock_guard guard(mLock);
	mWakeQueued = false;
	if (!mSceneChanged)
		return false;
	mSceneChanged = false;
	*scene = mScene;
	return true;
}

void SdlBackend::_MovePointer(BPoint to)
{
	std::lock_guard gate(mInputGate);
	if (mInputOpen)
		mServer.MovePointer(to, InputWait::kNoWait);
}

void SdlBackend::_ChangeButtons(uint32 buttons, bool down)
{
	if (buttons == 0)
		return;
	std::lock_guard gate(mInputGate);
	if (!mInputOpen)
		return;
	if (down)
		mServer.PressButtons(buttons, InputWait::kNoWait);
	else
		mServer.ReleaseButtons(buttons, InputWait::kNoWait);
}

void SdlBackend::_TypeKey(int32 code, const char* bytes)
{
	std::lock_guard gate(mInputGate);
	if (mInputOpen)
		mServer.TypeKey(code, bytes, 0, InputWait::kNoWait);
}

// Text another program dropped arrives as the colour it names, the way a
// colour is dropped on this platform; other text is not understood here.
void SdlBackend::_DropText(const char* text, BPoint where)
{
	rgb_color color;
	if (!parse_color_text(text, &color))
		return;
	std::lock_guard gate(mInputGate);
	if (mInputOpen)
		mServer.DropMessage(color_drop_message(color), where, InputWait::kNoWait);
}

void SdlBackend::InputGrabChanged(bool held)
{
	{
		std::lock_guard guard(mLock);
		mGrabbed = held;
		mGrabChanged = true;
		_Wake();
	}
	mChanged.notify_all();
}

bool SdlBackend::_TakeGrab(bool* held)
{
	std::lock_guard guard(mLock);
	if (!mGrabChanged)
		return false;
	mGrabChanged = false;
	*held = mGrabbed;
	return true;
}

void SdlBackend::_FocusLeftForAnotherProgram()
{
	std::lock_guard gate(mInputGate);
	if (mInputOpen)
		mServer.FocusLeftForAnotherProgram(InputWait::kNoWait);
}

bool SdlBackend::_IsGrabbed() const
{
	std::lock_guard guard(mLock);
	return mGrabbed;
}

} // namespace BPrivate

// What the host finds in this module: a backend starting, and the wait for
// it to be up, or to say why not.
extern "C" BPrivate::DisplayBackend* create_sdl_backend(BPrivate::DisplayServer& server,
                                                        int32 scale)
{
	return new BPrivate::SdlBackend(server, scale);
}

extern "C" status_t wait_for_sdl_backend(BPrivate::DisplayBackend* backend, std::string* error)
{
	const auto* sdl = static_cast<const BPrivate::SdlBackend*>(backend);
	const status_t status = sdl->InitCheck();
	if (status != B_OK)
		*error = sdl->ErrorText();
	return status;
}

static_assert(std::is_same_v<decltype(&create_sdl_backend), BPrivate::SdlBackendFactory>);
static_assert(std::is_same_v<decltype(&wait_for_sdl_backend), BPrivate::SdlBackendWaiter>);
