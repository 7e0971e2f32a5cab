#include "SdlX11Window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace BPrivate {

namespace {

// The window's display and X id, or false when SDL shows it elsewhere.
bool x11_window_of(SDL_Window* window, Display** display, ::Window* id)
{
	SDL_SysWMinfo info;
	SDL_VERSION(&info.version);
	if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
		return false;
	*display = info.info.x11.display;
	*id = info.info.x11.window;
	return true;
}

} // namespace

bool map_x11_window(SDL_Window* window)
{
	Display* display = nullptr;
	::Window id = 0;
	if (!x11_window_of(window, &display, &id))
		return false;
	XMapRaised(display, id);
	return true;
}

bool unmap_x11_window(SDL_Window* window)
{
	Display* display = nullptr;
	::Window id = 0;
	if (!x11_window_of(window, &display, &id))
		return false;
	XUnmapWindow(display, id);
	XFlush(display);
	return true;
}

bool move_x11_window(SDL_Window* window, int x, int y)
{
	Display* display = nullptr;
	::Window id = 0;
	if (!x11_window_of(window, &display, &id))
		return false;
	XMoveWindow(display, id, x, y);
	return true;
}

} // namespace BPrivate
