/*
 * Allocates a surface's zeroed pixel buffer, for construction and resizing alike.
 */
#include "Surface.h"

#include <algorithm>

namespace BPrivate {

Surface::Surface(int32 width, int32 height)
{
	SetSize(width, height);
}

void Surface::SetSize(int32 width, int32 height)
{
	mWidth = std::max<int32>(width, 0);
	mHeight = std::max<int32>(height, 0);
	// Widened before multiplying, lest the byte count overflow int32; assign also wipes old
	// pixels.
	mBytes.assign(static_cast<size_t>(mWidth) * mHeight * kBytesPerPixel, 0);
}

} // namespace BPrivate
