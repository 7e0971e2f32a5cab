// How the server's windows and pointer buttons map onto SDL's: which kind of
// desktop window each server window becomes, and which of the platform's
// buttons an SDL button is.
#ifndef _SDL_DESKTOP_MAP_H
#define _SDL_DESKTOP_MAP_H

#include <SupportDefs.h>

namespace BPrivate {

enum class WindowLayer : int32;

// SDL_WindowFlags for a window of that layer, border and front-avoidance.
uint32 sdl_window_flags(WindowLayer layer, bool bordered, bool avoidsFront);

// The platform's button bit for an SDL button number; 0 for buttons the
// platform has none for.
uint32 server_button_of(uint8 sdlButton);

} // namespace BPrivate

#endif // _SDL_DESKTOP_MAP_H
