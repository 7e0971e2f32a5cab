/*
 * Answers from one validity flag fixed at construction: of the ids only the main screen's passes,
 * and an invalid screen reports -1, B_NO_COLOR_SPACE and an invalid rectangle.
 */
#include "Screen.h"

#include <DisplayServer.h>

BScreen::BScreen(screen_id id) : mValid(id.id == B_MAIN_SCREEN_ID.id)
{
}

BScreen::BScreen(BWindow*) : mValid(true)
{
}

BScreen::~BScreen() = default;

bool BScreen::IsValid()
{
	return mValid;
}

status_t BScreen::SetToNext()
{
	return B_ERROR;
}

screen_id BScreen::ID()
{
	return mValid ? B_MAIN_SCREEN_ID : screen_id{-1};
}

color_space BScreen::ColorSpace()
{
	return mValid ? B_RGB32 : B_NO_COLOR_SPACE;
}

BRect BScreen::Frame()
{
	return mValid ? BPrivate::DisplayServer::Default().ScreenFrame() : BRect();
}
