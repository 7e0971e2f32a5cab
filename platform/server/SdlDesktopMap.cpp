#include "SdlDesktopMap.h"

#include <SDL.h>

#include "DisplayServer.h"

namespace BPrivate {

namespace {

// Windows of these layers float over every application's windows.
constexpr WindowLayer kAboveOthers[] = {WindowLayer::kFloating, WindowLayer::kFloatingAll,
                                        WindowLayer::kModalAll};

// A window without a border is part of the desktop, not an application the
// user switches to: no task-bar entry. One that floats and avoids the front
// is the desktop's furniture (the Deskbar): managed, so it stays above. One
// that floats and comes forward is transient (a popup, a menu): the window
// manager must not place, decorate or focus it.
constexpr uint32 kBorderless = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
constexpr uint32 kFurniture = SDL_WINDOW_UTILITY;
constexpr uint32 kTransient = SDL_WINDOW_POPUP_MENU;

struct ButtonBit
{
	uint8 sdlButton;
	uint32 serverButton;
};

// The platform's primary, secondary and tertiary buttons.
constexpr ButtonBit kButtons[] = {
    {SDL_BUTTON_LEFT, 0x1},
    {SDL_BUTTON_RIGHT, 0x2},
    {SDL_BUTTON_MIDDLE, 0x4},
};

struct KeyBytes
{
	SDL_Keycode sdlKey;
	char byte;
	int32 code;
};

constexpr KeyBytes kKeys[] = {
    {SDLK_ESCAPE, 0x1b, 0x01}, {SDLK_RETURN, 0x0a, 0x47},    {SDLK_KP_ENTER, 0x0a, 0x5b},
    {SDLK_UP, 0x1e, 0x57},     {SDLK_DOWN, 0x1f, 0x62},      {SDLK_LEFT, 0x1c, 0x61},
    {SDLK_RIGHT, 0x1d, 0x63},  {SDLK_BACKSPACE, 0x08, 0x1e}, {SDLK_TAB, 0x09, 0x26},
};

bool floats_above_others(WindowLayer layer)
{
	for (WindowLayer above : kAboveOthers) {
		if (above == layer)
			return true;
	}
	return false;
}

} // namespace

uint32 sdl_window_flags(WindowLayer layer, bool bordered, bool avoidsFront)
{
	const bool floats = floats_above_others(layer);
	uint32 flags = floats ? SDL_WINDOW_ALWAYS_ON_TOP : 0;
	if (bordered)
		return flags;
	flags |= kBorderless;
	if (floats)
		flags |= avoidsFront ? kFurniture : kTransient;
	return flags;
}

uint32 server_buttons_held(uint32 sdlState)
{
	uint32 held = 0;
	for (const ButtonBit& button : kButtons) {
		if ((sdlState & SDL_BUTTON(button.sdlButton)) != 0)
			held |= button.serverButton;
	}
	return held;
}

bool server_key_of(int32 sdlKey, char* byte, int32* code)
{
	for (const KeyBytes& key : kKeys) {
		if (key.sdlKey == sdlKey) {
			*byte = key.byte;
			*code = key.code;
			return true;
		}
	}
	return false;
}

uint32 server_button_of(uint8 sdlButton)
{
	for (const ButtonBit& button : kButtons) {
		if (button.sdlButton == sdlButton)
			return button.serverButton;
	}
	return 0;
}

} // namespace BPrivate
