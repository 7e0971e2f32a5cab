// An icon as StatusNotifierItem hosts take it: width, height and ARGB32
// pixels in network byte order (alpha, red, green, blue), row by row.
#ifndef _ICON_PIXMAP_H
#define _ICON_PIXMAP_H

#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

class Surface;

struct IconPixmap
{
	static constexpr int32 kBytesPerPixel = 4;

	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> argb;

	// The pixels of frame (inclusive edges) in a window's drawing, opaque as
	// the window shows them; empty when frame is not inside it.
	static IconPixmap FromWindow(const Surface& window, BRect frame);
	// A side x side square for hosts that draw every icon square: the
	// strip's first side columns (its first reading), centred vertically on
	// transparency, pixel for pixel, so its digits keep their colours.
	IconPixmap Square(int32 side) const;

	bool IsEmpty() const { return width == 0 || height == 0; }
	bool operator==(const IconPixmap& other) const = default;
};

} // namespace BPrivate

#endif // _ICON_PIXMAP_H
