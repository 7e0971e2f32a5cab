/*
 * Copies an icon out of a window's drawing and cuts square versions from it. FromWindow turns the
 * surface's byte order into that of IconPixmap, and Square works only on the pixels already
 * copied, so it needs no window. Both answer input they cannot use with an empty pixmap.
 */
#include <IconPixmap.h>

#include <Surface.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

// A surface pixel is blue, green, red, alpha.
enum : int32 { kBlue = 0, kGreen = 1, kRed = 2 };

// A window is opaque on the screen whatever alpha its drawing left (the
// item draws its colours with alpha 0): so is its icon.
constexpr uint8 kOpaque = 255;

} // namespace

IconPixmap IconPixmap::FromWindow(const Surface& window, BRect frame)
{
	IconPixmap icon;
	// Rounding down rather than towards zero turns a left of -0.5 into -1, which the check below
	// rejects.
	const int32 left = static_cast<int32>(std::floor(frame.left));
	const int32 top = static_cast<int32>(std::floor(frame.top));
	const int32 width = frame.IntegerWidth() + 1;
	const int32 height = frame.IntegerHeight() + 1;
	if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > window.Width() ||
	    top + height > window.Height())
		return icon;
	icon.width = width;
	icon.height = height;
	icon.argb.reserve(static_cast<size_t>(width) * height * kBytesPerPixel);
	for (int32 y = 0; y < height; y++) {
		for (int32 x = 0; x < width; x++) {
			const uint8* pixel = window.PixelAt(left + x, top + y);
			icon.argb.insert(icon.argb.end(), {kOpaque, pixel[kRed], pixel[kGreen], pixel[kBlue]});
		}
	}
	return icon;
}

IconPixmap IconPixmap::Square(int32 side) const
{
	IconPixmap square;
	if (IsEmpty() || side <= 0)
		return square;
	square.width = side;
	square.height = side;
	square.argb.assign(static_cast<size_t>(side) * side * kBytesPerPixel, 0);
	const int32 columns = std::min(side, width);
	const int32 rows = std::min(side, height);
	// At most one of these two is above zero: a 15-row strip in a side of 22 starts at row 3,
	// while a 30-row one loses its first 4 rows.
	const int32 top = (side - rows) / 2;
	const int32 skipped = (height - rows) / 2;
	for (int32 y = 0; y < rows; y++) {
		const auto from =
		    argb.begin() + static_cast<ptrdiff_t>(y + skipped) * width * kBytesPerPixel;
		std::copy(from, from + static_cast<ptrdiff_t>(columns) * kBytesPerPixel,
		          square.argb.begin() + static_cast<ptrdiff_t>(top + y) * side * kBytesPerPixel);
	}
	return square;
}

} // namespace BPrivate
