/*
 * Composes the scene into one in-memory surface, repainting only the changed rectangle: desktop
 * colour first, then the windows in scene order, so later entries cover earlier ones. The surface
 * is allocated by the first present that touches the screen; until then a read paints a plain
 * desktop into the caller's surface.
 */
#include "HeadlessBackend.h"

#include <algorithm>

#include <PixelGeometry.h>

namespace BPrivate {

namespace {

using enum PixelGeometry::Channel;
using PixelRect = PixelGeometry::Rect;

// The desktop colour over area, which lies inside the screen.
void fill_desktop(Surface* screen, PixelRect area)
{
	for (int32 y = area.top; y <= area.bottom; y++) {
		for (int32 x = area.left; x <= area.right; x++) {
			uint8* pixel = screen->PixelAt(x, y);
			pixel[kBlue] = HeadlessBackend::kDesktopColor.blue;
			pixel[kGreen] = HeadlessBackend::kDesktopColor.green;
			pixel[kRed] = HeadlessBackend::kDesktopColor.red;
			pixel[kAlpha] = 255;
		}
	}
}

} // namespace

HeadlessBackend::HeadlessBackend(int32 width, int32 height)
    : mWidth(std::max<int32>(width, 1)), mHeight(std::max<int32>(height, 1))
{
}

BRect HeadlessBackend::ScreenFrame() const
{
	return BRect(0, 0, mWidth - 1, mHeight - 1);
}

void HeadlessBackend::Present(const std::vector<SceneWindow>& scene, BRect changed)
{
	// Clipping to the screen keeps every PixelAt below in bounds, and a change wholly off screen
	// returns before anything is allocated.
	const PixelRect area =
	    PixelGeometry::PixelsOf(changed) & PixelGeometry::PixelsOf(ScreenFrame());
	if (area.IsEmpty())
		return;
	_MakeScreen();
	fill_desktop(&mScreen, area);

	for (const SceneWindow& window : scene) {
		const int32 originX = PixelGeometry::ToPixel(window.frame.left);
		const int32 originY = PixelGeometry::ToPixel(window.frame.top);
		// Edges are inclusive, hence the - 1: content 10 pixels wide at x = 5 covers 5 to 14.
		const PixelRect content = {originX, originY, originX + window.content->Width() - 1,
		                           originY + window.content->Height() - 1};
		// Frame and content may differ in size; where the frame is larger, what lies beneath stays
		// visible.
		const PixelRect shown = content & PixelGeometry::PixelsOf(window.frame) & area;
		for (int32 y = shown.top; y <= shown.bottom; y++) {
			for (int32 x = shown.left; x <= shown.right; x++) {
				const uint8* from = window.content->PixelAt(x - originX, y - originY);
				uint8* to = mScreen.PixelAt(x, y);
				// Alpha is left out, so it keeps the 255 that fill_desktop wrote.
				to[kBlue] = from[kBlue];
				to[kGreen] = from[kGreen];
				to[kRed] = from[kRed];
			}
		}
	}
}

status_t HeadlessBackend::ReadScreen(Surface* into) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	if (mScreen.IsEmpty()) {
		into->SetSize(mWidth, mHeight);
		fill_desktop(into, {0, 0, mWidth - 1, mHeight - 1});
	} else {
		*into = mScreen;
	}
	return B_OK;
}

void HeadlessBackend::_MakeScreen()
{
	if (!mScreen.IsEmpty())
		return;
	mScreen.SetSize(mWidth, mHeight);
	fill_desktop(&mScreen, {0, 0, mWidth - 1, mHeight - 1});
}

} // namespace BPrivate
