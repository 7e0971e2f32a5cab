/*
 * Sends map, unmap and move requests straight to the X server, over the display connection and
 * window id that SDL reports. Each function looks these up afresh on every call and, when SDL
 * gives no X11 window, sends nothing and returns false.
 */
#include "SdlX11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <optional>

namespace BPrivate {

namespace {

struct X11Window
{
	Display* display;
	::Window id;
};

// Where SDL shows the window on X11; nothing when it shows it elsewhere.
std::optional<X11Window> x11_window_of(SDL_Window* window)
{
	SDL_SysWMinfo info;
	// SDL_GetWindowWMInfo checks this version to know the struct's layout, so it must be set
	// first.
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
		return std::nullopt;
	return X11Window{info.info.x11.display, info.info.x11.window};
}

} // namespace

bool map_x11_window(SDL_Window* window)
{
	const std::optional<X11Window> x11 = x11_window_of(window);
	if (x11)
		XMapRaised(x11->display, x11->id);
	return x11.has_value();
}

bool unmap_x11_window(SDL_Window* window)
{
	const std::optional<X11Window> x11 = x11_window_of(window);
	if (x11) {
		XUnmapWindow(x11->display, x11->id);
		XFlush(x11->display);
	}
	return x11.has_value();
}

bool move_x11_window(SDL_Window* window, int x, int y)
{
	const std::optional<X11Window> x11 = x11_window_of(window);
	if (x11)
		XMoveWindow(x11->display, x11->id, x, y);
	return x11.has_value();
}

} // namespace BPrivate
