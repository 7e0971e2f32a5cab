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
// The platform's buttons among those held in an SDL button state
// (SDL_BUTTON(n) bits).
uint32 server_buttons_held(uint32 sdlState);

// For the keys that type no text of their own (Escape, Return, the
// arrows): the byte the platform's B_KEY_DOWN carries and its key code.
// False for every other key, whose text comes as text input.
bool server_key_of(int32 sdlKey, char* byte, int32* code);

} // namespace BPrivate

#endif // _SDL_DESKTOP_MAP_H
