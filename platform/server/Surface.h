// The pixels of one window or of the screen as the display server keeps
// them: rows of Width() pixels, each the bytes blue, green, red, alpha, like
// a B_RGBA32 bitmap, with no padding between rows.
#ifndef _SURFACE_H
#define _SURFACE_H

#include <PixelGeometry.h>
#include <SupportDefs.h>

#include <cassert>
#include <vector>

namespace BPrivate {

class Surface
{
public:
	static constexpr int32 kBytesPerPixel = PixelGeometry::kBytesPerPixel;

	Surface() = default;
	Surface(int32 width, int32 height);

	// Negative sizes count as 0. The pixels start transparent black.
	void SetSize(int32 width, int32 height);

	int32 Width() const { return mWidth; }
	int32 Height() const { return mHeight; }
	int32 BytesPerRow() const { return mWidth * kBytesPerPixel; }
	bool IsEmpty() const { return mWidth == 0 || mHeight == 0; }

	// All the rows, for whoever takes the buffer whole; valid while the
	// size stays.
	const uint8* Bits() const { return mBytes.data(); }
	// Rows and pixels outside the surface are a fault of the caller, caught
	// in debug builds.
	uint8* Row(int32 y)
	{
		assert(y >= 0 && y < mHeight);
		return mBytes.data() + static_cast<size_t>(y) * BytesPerRow();
	}
	const uint8* Row(int32 y) const
	{
		assert(y >= 0 && y < mHeight);
		return mBytes.data() + static_cast<size_t>(y) * BytesPerRow();
	}
	uint8* PixelAt(int32 x, int32 y)
	{
		assert(x >= 0 && x < mWidth);
		return Row(y) + static_cast<size_t>(x) * kBytesPerPixel;
	}
	const uint8* PixelAt(int32 x, int32 y) const
	{
		assert(x >= 0 && x < mWidth);
		return Row(y) + static_cast<size_t>(x) * kBytesPerPixel;
	}

private:
	int32 mWidth = 0;
	int32 mHeight = 0;
	std::vector<uint8> mBytes;
};

} // namespace BPrivate

#endif // _SURFACE_H
