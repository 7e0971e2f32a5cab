/*
 * Turns the lit flags of a parsed glyph into pixels, four bytes each, and hands the finished
 * bitmap to the caller, who owns it.
 */
#include "GlyphBitmap.h"

#include <Bitmap.h>

#include <cstring>

namespace BPrivate {

namespace {

constexpr uint8 kLitPixel[4] = {255, 255, 255, 255}; // blue, green, red, alpha
constexpr uint8 kUnlitPixel[4] = {0, 0, 0, 0};

} // namespace

std::unique_ptr<BBitmap> make_glyph_bitmap(const Glyph& glyph)
{
	// BRect corners are inclusive, hence the - 1: a glyph 16 wide spans 0 to 15.
	auto bitmap =
	    std::make_unique<BBitmap>(BRect(0, 0, glyph.width - 1, glyph.height - 1), B_RGBA32);
	if (bitmap->InitCheck() != B_OK)
		return nullptr;

	uint8* bits = static_cast<uint8*>(bitmap->Bits());
	for (int32 row = 0; row < glyph.height; row++) {
		// Rows start at multiples of BytesPerRow(), which may include padding beyond width * 4.
		uint8* pixel = bits + row * bitmap->BytesPerRow();
		for (int32 column = 0; column < glyph.width; column++, pixel += 4)
			memcpy(pixel, glyph.IsLit(row, column) ? kLitPixel : kUnlitPixel, 4);
	}
	return bitmap;
}

} // namespace BPrivate
