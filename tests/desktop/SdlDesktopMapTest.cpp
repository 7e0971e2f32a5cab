// Which kind of desktop window each server window becomes, and which button
// an SDL button is.
#include <DisplayServer.h>
#include <SdlDesktopMap.h>

#include <SDL.h>
#include <gtest/gtest.h>

using BPrivate::WindowLayer;

// Each test walks a table of inputs and expected results, passing one row at a time to a mapping
// function in BPrivate. The tests share no state and start neither SDL nor a server. Every row is
// checked with EXPECT, so a failing row is traced by its input or label and the rows after it
// still run.
TEST(SdlDesktopMap, WindowKindFollowsLayerBorderAndFront)
{
	constexpr uint32 kBorderless = SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR;
	const struct
	{
		const char* what;
		WindowLayer layer;
		bool bordered;
		// Decides between the two borderless kFloatingAll rows: true expects SDL_WINDOW_UTILITY,
		// false SDL_WINDOW_POPUP_MENU.
		bool avoidsFront;
		uint32 flags;
	} cases[] = {
	    {"titled window", WindowLayer::kNormal, true, false, 0},
	    {"floating tool window", WindowLayer::kFloating, true, false, SDL_WINDOW_ALWAYS_ON_TOP},
	    {"modal alert", WindowLayer::kModal, true, false, 0},
	    {"alert over everything", WindowLayer::kModalAll, true, false, SDL_WINDOW_ALWAYS_ON_TOP},
	    {"borderless window", WindowLayer::kNormal, false, false, kBorderless},
	    {"the Deskbar", WindowLayer::kFloatingAll, false, true,
	     kBorderless | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY},
	    {"a popup or a menu", WindowLayer::kFloatingAll, false, false,
	     kBorderless | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_POPUP_MENU},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// Compares the whole flag word, so an extra flag fails as a missing one does.
		EXPECT_EQ(BPrivate::sdl_window_flags(c.layer, c.bordered, c.avoidsFront), c.flags);
	}
}

TEST(SdlDesktopMap, ButtonsArePrimarySecondaryTertiary)
{
	const struct
	{
		uint8 sdlButton;
		// A bit, not SDL's index: SDL numbers the right button 3, but here it is 2. Zero means no
		// server button.
		uint32 button;
	} cases[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 4},
	             {SDL_BUTTON_X1, 0},   {SDL_BUTTON_X2, 0},    {0, 0}};
	for (const auto& c : cases) {
		// Without the cast a uint8 would print as a character.
		SCOPED_TRACE(int(c.sdlButton));
		EXPECT_EQ(BPrivate::server_button_of(c.sdlButton), c.button);
	}
}

TEST(SdlDesktopMap, HeldButtonsOfAStateArePrimarySecondaryTertiary)
{
	const struct
	{
		uint32 sdlState;
		// Bits add up: right 2 and middle 4 give 6. Other bits are dropped, so ~0u gives 7.
		uint32 held;
	} cases[] = {{0, 0},
	             {SDL_BUTTON_LMASK, 1},
	             {SDL_BUTTON_RMASK | SDL_BUTTON_MMASK, 6},
	             {SDL_BUTTON_LMASK | SDL_BUTTON_X1MASK | SDL_BUTTON_X2MASK, 1},
	             {~0u, 7}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.sdlState);
		EXPECT_EQ(BPrivate::server_buttons_held(c.sdlState), c.held);
	}
}

TEST(SdlDesktopMap, KeysWithoutTextBecomeTheirPlatformBytes)
{
	const struct
	{
		SDL_Keycode sdlKey;
		bool known;
		char byte;
	} cases[] = {{SDLK_ESCAPE, true, 0x1b}, {SDLK_RETURN, true, 0x0a}, {SDLK_KP_ENTER, true, 0x0a},
	             {SDLK_UP, true, 0x1e},     {SDLK_DOWN, true, 0x1f},   {SDLK_LEFT, true, 0x1c},
	             {SDLK_RIGHT, true, 0x1d},  {SDLK_a, false, 0},        {SDLK_F1, false, 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.sdlKey);
		// Reset for each row, so a byte left by an earlier key cannot pass for this one's; an
		// unknown key must leave it zero.
		char byte = 0;
		int32 code = 0;
		EXPECT_EQ(BPrivate::server_key_of(c.sdlKey, &byte, &code), c.known);
		EXPECT_EQ(byte, c.byte);
	}
}
