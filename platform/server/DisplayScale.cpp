/*
 * Converts between the server's pixels and the larger real ones, by a whole factor fixed at
 * construction. Sizes and positions are multiplied on the way out and divided on the way in, and
 * Enlarge repeats pixels to match.
 */
#include "DisplayScale.h"

#include <algorithm>
#include <cstring>

#include <PixelGeometry.h>

#include "Surface.h"

namespace BPrivate {

DisplayScale::DisplayScale(int32 factor) : mFactor(std::clamp(factor, kMinimum, kMaximum))
{
}

BRect DisplayScale::ScreenFrame(int32 deviceWidth, int32 deviceHeight) const
{
	// A real pixel left over at the edge is dropped: 1921 at factor 2 gives 960, so the right edge
	// is 959.
	const int32 width = std::max<int32>(deviceWidth / mFactor, 1);
	const int32 height = std::max<int32>(deviceHeight / mFactor, 1);
	return BRect(0, 0, width - 1, height - 1);
}

DeviceRect DisplayScale::ToDevice(BRect frame) const
{
	const int32 left = PixelGeometry::ToPixel(frame.left);
	const int32 top = PixelGeometry::ToPixel(frame.top);
	// Edges are inclusive, hence the one: 10 to 19 is 10 wide, and at factor 2 it starts at 20 and
	// is 20 wide.
	const int32 width = std::max<int32>(PixelGeometry::ToPixel(frame.right) - left + 1, 1);
	const int32 height = std::max<int32>(PixelGeometry::ToPixel(frame.bottom) - top + 1, 1);
	return {left * mFactor, top * mFactor, width * mFactor, height * mFactor};
}

BPoint DisplayScale::ToScreen(BRect frame, int32 x, int32 y) const
{
	return BPoint(PixelGeometry::ToPixel(frame.left) + _Down(x),
	              PixelGeometry::ToPixel(frame.top) + _Down(y));
}

BPoint DisplayScale::ToScreen(int32 x, int32 y) const
{
	return BPoint(_Down(x), _Down(y));
}

void DisplayScale::Enlarge(const Surface& from, Surface* into) const
{
	into->SetSize(from.Width() * mFactor, from.Height() * mFactor);
	for (int32 y = 0; y < from.Height(); y++) {
		uint8* firstRow = into->Row(y * mFactor);
		for (int32 x = 0; x < from.Width(); x++) {
			for (int32 copy = 0; copy < mFactor; copy++) {
				memcpy(firstRow +
				           (static_cast<size_t>(x) * mFactor + copy) * Surface::kBytesPerPixel,
				       from.PixelAt(x, y), Surface::kBytesPerPixel);
			}
		}
		// The first enlarged row is complete by now, so the others are copied from it whole.
		for (int32 copy = 1; copy < mFactor; copy++)
			memcpy(into->Row(y * mFactor + copy), firstRow, into->BytesPerRow());
	}
}

// Rounds towards minus infinity, so a pixel left of a window is left of it.
int32 DisplayScale::_Down(int32 devicePixels) const
{
	// Division in C++ rounds towards zero: at factor 2, -1 gives quotient 0 and remainder -1, and
	// the correction makes it -1.
	const int32 quotient = devicePixels / mFactor;
	return devicePixels % mFactor < 0 ? quotient - 1 : quotient;
}

} // namespace BPrivate
