// Off-screen pixel buffers. Rows are BytesPerRow() apart, pixel (0, 0) of the
// buffer is the bounds' top-left corner, and B_RGBA32 keeps each pixel as the
// bytes blue, green, red, alpha.
#ifndef _BITMAP_H
#define _BITMAP_H

#include <Archivable.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <cstdlib>
#include <memory>

class BMessage;
class BView;

enum {
	B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
	B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
	B_BITMAP_IS_AREA = 0x00000004,
	B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
	B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
	B_BITMAP_IS_OFFSCREEN = 0x00000020,
	B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
	B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
	B_BITMAP_NO_SERVER_LINK = 0x00000100,
};

#define B_ANY_BYTES_PER_ROW -1

namespace BPrivate {

// What lets views draw into a bitmap: the hidden looper and the attached
// views. The view kit makes it on the first AddChild; the bitmap owns it and
// destroys it before its pixels.
class BitmapViewHost
{
public:
	virtual ~BitmapViewHost() = default;
	// Adds the archives of the attached views as "_views".
	virtual status_t ArchiveChildren(BMessage* into, bool deep) const = 0;
};

} // namespace BPrivate

class BBitmap : public BArchivable
{
public:
	BBitmap(BRect bounds, uint32 flags, color_space colorSpace,
	        int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
	BBitmap(BRect bounds, color_space colorSpace, bool acceptsViews = false,
	        bool needsContiguous = false);
	// A copy of the source's bounds, colour space and pixels.
	BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
	BBitmap(BMessage* data);
	virtual ~BBitmap();

	BBitmap(const BBitmap&) = delete;
	BBitmap& operator=(const BBitmap&) = delete;

	static BArchivable* Instantiate(BMessage* data);
	virtual status_t Archive(BMessage* data, bool deep = true) const;

	status_t InitCheck() const;
	bool IsValid() const;

	void* Bits() const;
	int32 BitsLength() const;
	int32 BytesPerRow() const;
	color_space ColorSpace() const;
	BRect Bounds() const;
	uint32 Flags() const;

	// Views drawing into the bitmap; implemented by the view kit.
	void AddChild(BView* view);
	bool RemoveChild(BView* view);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	bool Lock();
	void Unlock();
	bool IsLocked() const;

	// Bytes a row of width pixels needs in colorSpace, rounded up to whole
	// 32-bit words; 0 for a colour space bitmaps cannot have.
	static int32 MinimumBytesPerRow(color_space colorSpace, int32 width);

private:
	void _InitObject(BRect bounds, color_space colorSpace, uint32 flags, int32 bytesPerRow);

	BRect mBounds;
	color_space mColorSpace = B_NO_COLOR_SPACE;
	uint32 mFlags = 0;
	int32 mBytesPerRow = 0;
	int32 mBitsLength = 0;
	std::unique_ptr<uint8[], void (*)(void*)> mBits{nullptr, &std::free};
	status_t mInitStatus = B_NO_INIT;
	std::unique_ptr<BPrivate::BitmapViewHost> mViewHost;
};

#endif // _BITMAP_H
