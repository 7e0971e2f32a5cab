#include "Bitmap.h"

#include <cmath>
#include <cstring>

#include <Message.h>
#include <TypeConstants.h>

namespace {

// Larger bitmaps are refused before any float-to-integer conversion can
// overflow; the buffer itself must also stay within an int32 length.
constexpr double kMaxDimension = 1 << 16;
constexpr int64 kMaxBitsLength = INT32_MAX;

struct ColorSpaceInfo
{
	int32 colorSpace;
	int32 bitsPerPixel;
};

constexpr ColorSpaceInfo kColorSpaces[] = {
    {B_RGB32, 32}, {B_RGBA32, 32}, {B_RGB32_BIG, 32}, {B_RGBA32_BIG, 32},
    {B_CMAP8, 8},  {B_GRAY8, 8},   {B_GRAY1, 1},
};

int32 bits_per_pixel(int32 colorSpace)
{
	for (const ColorSpaceInfo& info : kColorSpaces) {
		if (info.colorSpace == colorSpace)
			return info.bitsPerPixel;
	}
	return 0;
}

// Pixels covered by an inclusive edge pair, or 0 when the pair is unusable.
int32 pixel_count(float from, float to)
{
	const double span = std::ceil(static_cast<double>(to) - from);
	if (!(span >= 0 && span < kMaxDimension))
		return 0;
	return static_cast<int32>(span) + 1;
}

} // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space colorSpace, int32 bytesPerRow)
{
	_InitObject(bounds, colorSpace, flags, bytesPerRow);
}

BBitmap::BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews, bool needsContiguous)
{
	const uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
	                     (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	_InitObject(bounds, colorSpace, flags, B_ANY_BYTES_PER_ROW);
}

BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous)
{
	if (source == nullptr || source->InitCheck() != B_OK) {
		mInitStatus = B_BAD_VALUE;
		return;
	}
	const uint32 flags = (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
	                     (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	_InitObject(source->Bounds(), source->ColorSpace(), flags, source->BytesPerRow());
	if (mInitStatus == B_OK)
		memcpy(mBits.get(), source->Bits(), static_cast<size_t>(mBitsLength));
}

BBitmap::BBitmap(BMessage* data) : BArchivable(data)
{
	BRect bounds;
	int32 colorSpace = B_NO_COLOR_SPACE;
	if (data == nullptr || data->FindRect("_frame", &bounds) != B_OK ||
	    data->FindInt32("_cspace", &colorSpace) != B_OK) {
		mInitStatus = B_NO_INIT;
		return;
	}

	int32 flags = 0;
	if (data->FindInt32("_bmflags", &flags) != B_OK) {
		// Archives of the oldest kind name the two flags that mattered as bools.
		bool acceptsViews = false;
		bool contiguous = false;
		data->FindBool("_view_ok", &acceptsViews);
		data->FindBool("_contiguous", &contiguous);
		flags =
		    (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) | (contiguous ? B_BITMAP_IS_CONTIGUOUS : 0);
	}
	int32 bytesPerRow = B_ANY_BYTES_PER_ROW;
	if (data->FindInt32("_rowbytes", &bytesPerRow) != B_OK)
		bytesPerRow = B_ANY_BYTES_PER_ROW;

	if (bits_per_pixel(colorSpace) == 0) {
		mInitStatus = B_BAD_VALUE;
		return;
	}

	// The archived row size only describes the archived pixels. Without
	// pixels of that size the bitmap takes its natural rows, so a damaged
	// archive cannot ask for a huge buffer that nothing would fill.
	const void* bits = nullptr;
	ssize_t length = 0;
	if (data->FindData("_data", B_RAW_TYPE, &bits, &length) != B_OK)
		length = 0;
	const int64 rows = pixel_count(bounds.top, bounds.bottom);
	const int32 naturalRow = MinimumBytesPerRow(static_cast<color_space>(colorSpace),
	                                            pixel_count(bounds.left, bounds.right));
	if (bytesPerRow > naturalRow && int64(bytesPerRow) * rows != int64(length))
		bytesPerRow = B_ANY_BYTES_PER_ROW;

	_InitObject(bounds, static_cast<color_space>(colorSpace), static_cast<uint32>(flags),
	            bytesPerRow);
	if (mInitStatus != B_OK)
		return;

	// Pixel data of any other size does not belong to this shape: keep the
	// cleared buffer rather than guess.
	if (bits != nullptr && length == mBitsLength)
		memcpy(mBits.get(), bits, static_cast<size_t>(length));
}

BBitmap::~BBitmap()
{
	// Views may still draw until their host is gone; the pixels go last.
	mViewHost.reset();
}

BArchivable* BBitmap::Instantiate(BMessage* data)
{
	if (!validate_instantiation(data, "BBitmap"))
		return nullptr;
	return new BBitmap(data);
}

status_t BBitmap::Archive(BMessage* data, bool deep) const
{
	if (mInitStatus != B_OK)
		return mInitStatus;
	if (data == nullptr)
		return B_BAD_VALUE;

	status_t status = BArchivable::Archive(data, deep);
	if (status == B_OK)
		status = data->AddRect("_frame", mBounds);
	if (status == B_OK)
		status = data->AddInt32("_cspace", mColorSpace);
	if (status == B_OK)
		status = data->AddInt32("_bmflags", static_cast<int32>(mFlags));
	if (status == B_OK)
		status = data->AddInt32("_rowbytes", mBytesPerRow);
	if (status == B_OK && deep && (mFlags & B_BITMAP_ACCEPTS_VIEWS) != 0 && mViewHost)
		status = mViewHost->ArchiveChildren(data, deep);
	if (status == B_OK)
		status = data->AddData("_data", B_RAW_TYPE, mBits.get(), mBitsLength);
	return status;
}

status_t BBitmap::InitCheck() const
{
	return mInitStatus;
}

bool BBitmap::IsValid() const
{
	return mInitStatus == B_OK;
}

void* BBitmap::Bits() const
{
	return mBits.get();
}

int32 BBitmap::BitsLength() const
{
	return mBitsLength;
}

int32 BBitmap::BytesPerRow() const
{
	return mBytesPerRow;
}

color_space BBitmap::ColorSpace() const
{
	return mColorSpace;
}

BRect BBitmap::Bounds() const
{
	return mBounds;
}

uint32 BBitmap::Flags() const
{
	return mFlags;
}

int32 BBitmap::MinimumBytesPerRow(color_space colorSpace, int32 width)
{
	const int64 bits = static_cast<int64>(bits_per_pixel(colorSpace)) * width;
	if (bits <= 0)
		return 0;
	const int64 bytes = (bits + 31) / 32 * 4;
	return bytes <= kMaxBitsLength ? static_cast<int32>(bytes) : 0;
}

void BBitmap::_InitObject(BRect bounds, color_space colorSpace, uint32 flags, int32 bytesPerRow)
{
	mBounds = bounds;
	mColorSpace = colorSpace;
	mFlags = flags;

	const int32 width = pixel_count(bounds.left, bounds.right);
	const int32 height = pixel_count(bounds.top, bounds.bottom);
	const int32 minimumBytesPerRow = MinimumBytesPerRow(colorSpace, width);
	if (width == 0 || height == 0 || minimumBytesPerRow == 0) {
		mInitStatus = B_BAD_VALUE;
		return;
	}
	if (bytesPerRow < 0)
		bytesPerRow = minimumBytesPerRow;
	const int64 length = static_cast<int64>(bytesPerRow) * height;
	if (bytesPerRow < minimumBytesPerRow || length > kMaxBitsLength) {
		mInitStatus = B_BAD_VALUE;
		return;
	}

	// Zeroed memory: a new bitmap starts fully transparent unless asked white.
	mBits.reset(static_cast<uint8*>(std::calloc(static_cast<size_t>(length), 1)));
	if (!mBits) {
		mInitStatus = B_NO_MEMORY;
		return;
	}
	if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0)
		memset(mBits.get(), 0xff, static_cast<size_t>(length));
	mBytesPerRow = bytesPerRow;
	mBitsLength = static_cast<int32>(length);
	mInitStatus = B_OK;
}
