// What SDL's X11 driver does with a window in several round trips, each
// waiting for the server (the window's attributes read first, its MapNotify
// or UnmapNotify awaited, the keyboard given to it, its new place read back),
// done here as single requests that wait for nothing: for a window kept
// hidden between its showings, whose place and kind are already known. SDL
// learns of the change from the events that follow, as it would have.
//
// Each answers false for a window that is not on X11 (Wayland), which the
// caller then shows, hides and moves through SDL.
#ifndef _SDL_X11_WINDOW_H
#define _SDL_X11_WINDOW_H

struct SDL_Window;

namespace BPrivate {

// Mapped on top of its siblings; the request goes out with the next one that
// waits (the window's pixels sent after it), so both reach the server at once.
bool map_x11_window(SDL_Window* window);
// Unmapped, the request sent at once.
bool unmap_x11_window(SDL_Window* window);
// Moved to x, y of the screen (a hidden window: nothing is exposed).
bool move_x11_window(SDL_Window* window, int x, int y);

} // namespace BPrivate

#endif // _SDL_X11_WINDOW_H
