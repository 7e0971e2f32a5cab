// The screen the display server shows windows on. There is one.
#ifndef _SCREEN_H
#define _SCREEN_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BWindow;

struct screen_id
{
	int32 id;
};

inline constexpr screen_id B_MAIN_SCREEN_ID = {0};

class BScreen
{
public:
	BScreen(screen_id id = B_MAIN_SCREEN_ID);
	// The screen the window is on; null means the main screen.
	BScreen(BWindow* window);
	~BScreen();

	bool IsValid();
	// B_ERROR: there is no other screen.
	status_t SetToNext();
	screen_id ID();
	color_space ColorSpace();
	// In screen coordinates, edges inclusive: a 1024 x 768 screen is
	// BRect(0, 0, 1023, 767). Invalid for an invalid screen.
	BRect Frame();

private:
	bool mValid;
};

#endif // _SCREEN_H
