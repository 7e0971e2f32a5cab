// How the rasterizer and the display server meet pixels: a coordinate names
// the pixel it falls in, a rectangle of whole pixels keeps BRect's inclusive
// edges, and a 32-bit pixel (B_RGB32, B_RGBA32) holds its channels in the
// bytes blue, green, red, alpha. Written once, so a bitmap, a window's
// content and the screen round alike.
#ifndef _PIXEL_GEOMETRY_H
#define _PIXEL_GEOMETRY_H

#include <algorithm>
#include <cmath>

#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

struct PixelGeometry
{
	// Byte offsets of the channels within a 32-bit pixel.
	enum Channel : int32 {
		kBlue = 0,
		kGreen = 1,
		kRed = 2,
		kAlpha = 3,
	};
	static constexpr int32 kBytesPerPixel = 4;

	// Coordinates are clamped well inside int32 so that offsets computed from
	// a pixel can never overflow.
	static constexpr double kCoordinateLimit = 1 << 24;

	// Pixels left to right, top to bottom, edges inclusive; empty when an
	// edge has passed the other.
	struct Rect
	{
		int32 left;
		int32 top;
		int32 right;
		int32 bottom;

		constexpr bool IsEmpty() const { return left > right || top > bottom; }

		// The pixels both hold: empty when they miss.
		constexpr Rect operator&(Rect other) const
		{
			return {std::max(left, other.left), std::max(top, other.top),
			        std::min(right, other.right), std::min(bottom, other.bottom)};
		}
	};

	// The pixel whose square holds the coordinate: rounded down, so -0.5
	// lies in pixel -1.
	static int32 ToPixel(double coordinate)
	{
		return static_cast<int32>(
		    std::floor(std::clamp(coordinate, -kCoordinateLimit, kCoordinateLimit)));
	}

	// The pixels rect covers; none when it is invalid.
	static Rect PixelsOf(BRect rect)
	{
		if (!rect.IsValid())
			return {0, 0, -1, -1};
		return {ToPixel(rect.left), ToPixel(rect.top), ToPixel(rect.right), ToPixel(rect.bottom)};
	}

	// The smallest rectangle holding both, where an invalid rectangle holds
	// nothing (BRect's operator| would stretch to it).
	static constexpr BRect Union(BRect a, BRect b)
	{
		if (!a.IsValid())
			return b;
		if (!b.IsValid())
			return a;
		return a | b;
	}
};

} // namespace BPrivate

#endif // _PIXEL_GEOMETRY_H
