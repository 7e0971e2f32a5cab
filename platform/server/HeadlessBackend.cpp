#include "HeadlessBackend.h"

#include <algorithm>

#include <PixelGeometry.h>

namespace BPrivate {

namespace {

using enum PixelGeometry::Channel;
using PixelRect = PixelGeometry::Rect;

} // namespace

HeadlessBackend::HeadlessBackend(int32 width, int32 height)
    : mScreen(std::max<int32>(width, 1), std::max<int32>(height, 1))
{
	Present({}, ScreenFrame());
}

BRect HeadlessBackend::ScreenFrame() const
{
	return BRect(0, 0, mScreen.Width() - 1, mScreen.Height() - 1);
}

void HeadlessBackend::Present(const std::vector<SceneWindow>& scene, BRect changed)
{
	const PixelRect area =
	    PixelGeometry::PixelsOf(changed) & PixelGeometry::PixelsOf(ScreenFrame());
	if (area.IsEmpty())
		return;

	for (int32 y = area.top; y <= area.bottom; y++) {
		for (int32 x = area.left; x <= area.right; x++) {
			uint8* pixel = mScreen.PixelAt(x, y);
			pixel[kBlue] = kDesktopColor.blue;
			pixel[kGreen] = kDesktopColor.green;
			pixel[kRed] = kDesktopColor.red;
			pixel[kAlpha] = 255;
		}
	}

	for (const SceneWindow& window : scene) {
		const int32 originX = PixelGeometry::ToPixel(window.frame.left);
		const int32 originY = PixelGeometry::ToPixel(window.frame.top);
		const PixelRect content = {originX, originY, originX + window.content->Width() - 1,
		                           originY + window.content->Height() - 1};
		const PixelRect shown = content & PixelGeometry::PixelsOf(window.frame) & area;
		for (int32 y = shown.top; y <= shown.bottom; y++) {
			for (int32 x = shown.left; x <= shown.right; x++) {
				const uint8* from = window.content->PixelAt(x - originX, y - originY);
				uint8* to = mScreen.PixelAt(x, y);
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
	*into = mScreen;
	return B_OK;
}

} // namespace BPrivate
