/*
 * Checks how BBitmap sizes, fills, copies and archives its pixels. The plain tests build bitmaps
 * directly and compare their geometry and raw bytes with worked values. The archive tests share a
 * fixture that fills a small bitmap and archives it once in its constructor. They then read that
 * archive, rebuild a bitmap from it, or damage copies of it to see which fields are required and
 * which have a fallback.
 */
#include <Bitmap.h>
#include <Message.h>

#include <Pixels.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using pixels::PixelAt;
using pixels::SetPixel;

// One constructor call and what it should yield. A failing case expects zero for both the row size
// and the length.
struct GeometryCase
{
	const char* name;
	BRect bounds;
	color_space colorSpace;
	int32 bytesPerRow;
	status_t status;
	int32 expectedBytesPerRow;
	int32 expectedLength;
};

TEST(BitmapTest, GeometryFollowsInclusiveBoundsAndColourSpace)
{
	// Bounds include both edges, so "tray" is 62 × 17 pixels: 62 × 4 = 248 bytes a row and 248 ×
	// 17 = 4216 in all. A right edge of 2.5 rounds up to 3, giving 4 pixels and 16 bytes. Rows are
	// padded to 4 bytes: 5 one-byte pixels take 8, and 33 one-bit pixels need 5 bytes and also
	// take 8. A given row size may exceed the need but not fall below it: 4 pixels need 16 bytes,
	// so 12 is refused. At 60001 × 60001 pixels the length no longer fits an int32.
	const GeometryCase cases[] = {
	    {"tray", BRect(0, 0, 61, 16), B_RGBA32, B_ANY_BYTES_PER_ROW, B_OK, 248, 4216},
	    {"glyph", BRect(0, 0, 6, 14), B_RGBA32, B_ANY_BYTES_PER_ROW, B_OK, 28, 420},
	    {"fractional edge rounds up", BRect(0, 0, 2.5f, 1), B_RGB32, B_ANY_BYTES_PER_ROW, B_OK, 16,
	     32},
	    {"offset bounds", BRect(10, 20, 12, 21), B_RGBA32, B_ANY_BYTES_PER_ROW, B_OK, 12, 24},
	    {"8-bit rows padded to words", BRect(0, 0, 4, 0), B_CMAP8, B_ANY_BYTES_PER_ROW, B_OK, 8, 8},
	    {"1-bit rows padded to words", BRect(0, 0, 32, 0), B_GRAY1, B_ANY_BYTES_PER_ROW, B_OK, 8,
	     8},
	    {"wider rows kept", BRect(0, 0, 3, 3), B_RGBA32, 64, B_OK, 64, 256},
	    {"rows too short", BRect(0, 0, 3, 3), B_RGBA32, 12, B_BAD_VALUE, 0, 0},
	    {"invalid bounds", BRect(), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
	    {"bounds not a number", BRect(0, 0, NAN, 3), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0,
	     0},
	    {"absurd width", BRect(0, 0, 1e9f, 0), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
	    {"over 2 GiB", BRect(0, 0, 60000, 60000), B_RGBA32, B_ANY_BYTES_PER_ROW, B_BAD_VALUE, 0, 0},
	    {"no colour space", BRect(0, 0, 3, 3), B_NO_COLOR_SPACE, B_ANY_BYTES_PER_ROW, B_BAD_VALUE,
	     0, 0},
	};
	for (const GeometryCase& c : cases) {
		SCOPED_TRACE(c.name);
		BBitmap bitmap(c.bounds, 0, c.colorSpace, c.bytesPerRow);
		EXPECT_EQ(bitmap.InitCheck(), c.status);
		EXPECT_EQ(bitmap.BytesPerRow(), c.expectedBytesPerRow);
		EXPECT_EQ(bitmap.BitsLength(), c.expectedLength);
		// A bitmap that failed to initialise has no pixel memory, so InitCheck() must come before
		// any use of Bits().
		EXPECT_EQ(bitmap.Bits() != nullptr, c.status == B_OK);
		if (c.status == B_OK) {
			EXPECT_EQ(bitmap.Bounds(), c.bounds);
		}
	}
}

TEST(BitmapTest, NewPixelsAreTransparentUnlessAskedWhite)
{
	BBitmap plain(BRect(0, 0, 2, 1), B_RGBA32, true);
	BBitmap white(BRect(0, 0, 2, 1), B_BITMAP_CLEAR_TO_WHITE, B_RGBA32);
	const auto* plainBytes = static_cast<const uint8*>(plain.Bits());
	const auto* whiteBytes = static_cast<const uint8*>(white.Bits());
	// 3 × 2 pixels of 4 bytes make 24, with no padding in 12-byte rows.
	for (int32 i = 0; i < 24; i++) {
		EXPECT_EQ(plainBytes[i], 0) << i;
		EXPECT_EQ(whiteBytes[i], 0xff) << i;
	}
	EXPECT_EQ(plain.Flags(), uint32(B_BITMAP_ACCEPTS_VIEWS));
}

TEST(BitmapTest, PixelsAreBlueGreenRedAlphaInMemory)
{
	BBitmap bitmap(BRect(0, 0, 1, 0), B_RGBA32);
	// Pixel 1 starts at byte 4. Its red 0x11 lands third and its blue 0x33 first, so code that
	// reads the bytes in red, green, blue order would swap the two.
	SetPixel(bitmap, 1, 0, {0x11, 0x22, 0x33, 0x44});
	const auto* bytes = static_cast<const uint8*>(bitmap.Bits());
	EXPECT_EQ(bytes[4], 0x33);
	EXPECT_EQ(bytes[5], 0x22);
	EXPECT_EQ(bytes[6], 0x11);
	EXPECT_EQ(bytes[7], 0x44);
}

TEST(BitmapTest, CopyTakesShapeAndPixels)
{
	BBitmap source(BRect(0, 0, 6, 14), B_RGBA32);
	SetPixel(source, 3, 7, {255, 255, 255, 255});
	// The source was made without the views flag; the second argument asks for it on the copy, so
	// the flags do not simply follow the source.
	BBitmap copy(&source, true);
	ASSERT_EQ(copy.InitCheck(), B_OK);
	EXPECT_EQ(copy.Bounds(), source.Bounds());
	EXPECT_EQ(copy.ColorSpace(), B_RGBA32);
	EXPECT_EQ(copy.Flags() & B_BITMAP_ACCEPTS_VIEWS, uint32(B_BITMAP_ACCEPTS_VIEWS));
	// 7 × 15 pixels of 4 bytes are 420 bytes.
	EXPECT_EQ(memcmp(copy.Bits(), source.Bits(), 420), 0);

	// The cast picks the copying constructor, as a bare nullptr would also fit the one that takes
	// an archive.
	BBitmap fromNothing(static_cast<const BBitmap*>(nullptr));
	EXPECT_EQ(fromNothing.InitCheck(), B_BAD_VALUE);
}

// A 3 × 2 bitmap with rows wider than needed and distinct pixels.
class BitmapArchiveTest : public testing::Test
{
protected:
	// Three pixels need 12 bytes, so 16-byte rows leave 4 bytes of padding. That lets the tests
	// tell a kept row size from a recomputed one.
	BitmapArchiveTest() : mSource(BRect(0, 0, 2, 1), B_BITMAP_ACCEPTS_VIEWS, B_RGBA32, 16)
	{
		for (int32 y = 0; y < 2; y++) {
			// Each pixel differs, so a shifted or swapped one shows up: (2, 1) becomes red 80,
			// green 90, blue 7, alpha 3.
			for (int32 x = 0; x < 3; x++)
				SetPixel(mSource, x, y, {uint8(x * 40), uint8(y * 90), 7, uint8(x + y)});
		}
		EXPECT_EQ(mSource.Archive(&mArchive), B_OK);
	}

	BBitmap mSource;
	BMessage mArchive;
};

TEST_F(BitmapArchiveTest, WritesTheFieldsInOrder)
{
	const struct
	{
		const char* name;
		type_code type;
	} fields[] = {
	    {"class", B_STRING_TYPE},   {"_frame", B_RECT_TYPE},     {"_cspace", B_INT32_TYPE},
	    {"_bmflags", B_INT32_TYPE}, {"_rowbytes", B_INT32_TYPE}, {"_data", B_RAW_TYPE},
	};
	// GetInfo() with B_ANY_TYPE walks the fields by index, so the loop checks their order as well
	// as their names and types.
	for (int32 i = 0; i < int32(std::size(fields)); i++) {
		SCOPED_TRACE(fields[i].name);
		const char* name = nullptr;
		type_code type = 0;
		ASSERT_EQ(mArchive.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
		EXPECT_STREQ(name, fields[i].name);
		EXPECT_EQ(type, fields[i].type);
	}

	const char* className = nullptr;
	EXPECT_EQ(mArchive.FindString("class", &className), B_OK);
	EXPECT_STREQ(className, "BBitmap");
	int32 value = 0;
	EXPECT_EQ(mArchive.FindInt32("_cspace", &value), B_OK);
	// The colour space is stored as its plain number, so this value is part of the archive format
	// and must not change.
	EXPECT_EQ(value, 0x2008);
	EXPECT_EQ(mArchive.FindInt32("_bmflags", &value), B_OK);
	EXPECT_EQ(value, 0x02);
	EXPECT_EQ(mArchive.FindInt32("_rowbytes", &value), B_OK);
	EXPECT_EQ(value, 16);
	const void* data = nullptr;
	ssize_t length = 0;
	EXPECT_EQ(mArchive.FindData("_data", B_RAW_TYPE, &data, &length), B_OK);
	// Two whole rows of 16 bytes: the padding is archived too.
	EXPECT_EQ(length, 32);
}

TEST_F(BitmapArchiveTest, InstantiateRebuildsAnEqualBitmap)
{
	// Instantiate() hands over a new object, which the unique_ptr deletes.
	std::unique_ptr<BArchivable> object(BBitmap::Instantiate(&mArchive));
	auto* copy = dynamic_cast<BBitmap*>(object.get());
	ASSERT_NE(copy, nullptr);
	ASSERT_EQ(copy->InitCheck(), B_OK);
	EXPECT_EQ(copy->Bounds(), BRect(0, 0, 2, 1));
	EXPECT_EQ(copy->ColorSpace(), B_RGBA32);
	EXPECT_EQ(copy->Flags(), uint32(B_BITMAP_ACCEPTS_VIEWS));
	EXPECT_EQ(copy->BytesPerRow(), 16);
	EXPECT_EQ(PixelAt(*copy, 2, 1), rgb_color({80, 90, 7, 3}));
	// Compares the padding as well as the pixels.
	EXPECT_EQ(memcmp(copy->Bits(), mSource.Bits(), 32), 0);

	// An archive that names another class is refused, and so is a null one.
	BMessage other;
	other.AddString("class", "BView");
	EXPECT_EQ(BBitmap::Instantiate(&other), nullptr);
	EXPECT_EQ(BBitmap::Instantiate(nullptr), nullptr);
}

// One change to a good archive and the bitmap it should give. The flags, row size and pixels are
// checked only when the status is B_OK; there, pixelsKept false means that every byte is zero.
struct UnarchiveCase
{
	const char* name;
	std::function<void(BMessage&)> change;
	status_t status;
	uint32 flags;
	int32 bytesPerRow;
	bool pixelsKept;
};

TEST_F(BitmapArchiveTest, UnarchiveChecksEveryField)
{
	const int32 kRowBytes = 16;
	// The frame and colour space are required; the rest has a fallback. Without "_rowbytes" the
	// rows shrink to 3 × 4 = 12 bytes, so 24 are expected and the 32 stored do not fit: the bitmap
	// is valid but blank. The stored row size is dropped as well when the data is absent or of the
	// wrong length.
	const UnarchiveCase cases[] = {
	    {"unchanged", [](BMessage&) {}, B_OK, B_BITMAP_ACCEPTS_VIEWS, kRowBytes, true},
	    {"no frame", [](BMessage& m) { m.RemoveName("_frame"); }, B_NO_INIT, 0, 0, false},
	    {"no colour space", [](BMessage& m) { m.RemoveName("_cspace"); }, B_NO_INIT, 0, 0, false},
	    {"unknown colour space", [](BMessage& m) { m.ReplaceInt32("_cspace", 0x1234); },
	     B_BAD_VALUE, 0, 0, false},
	    {"invalid frame", [](BMessage& m) { m.ReplaceRect("_frame", BRect(0, 0, -3, 1)); },
	     B_BAD_VALUE, 0, 0, false},
	    {"rows too short", [](BMessage& m) { m.ReplaceInt32("_rowbytes", 8); }, B_BAD_VALUE, 0, 0,
	     false},
	    {"no row bytes: computed, data no longer fits",
	     [](BMessage& m) { m.RemoveName("_rowbytes"); }, B_OK, B_BITMAP_ACCEPTS_VIEWS, 12, false},
	    {"data of another size ignored",
	     [](BMessage& m) {
		     m.RemoveName("_data");
		     m.AddData("_data", B_RAW_TYPE, "abc", 3);
	     },
	     B_OK, B_BITMAP_ACCEPTS_VIEWS, 12, false},
	    {"no data", [](BMessage& m) { m.RemoveName("_data"); }, B_OK, B_BITMAP_ACCEPTS_VIEWS, 12,
	     false},
	    // Padding nothing fills is not allocated: the natural rows serve.
	    {"huge rows without their data",
	     [](BMessage& m) {
		     m.ReplaceInt32("_rowbytes", 218103816);
		     m.RemoveName("_data");
	     },
	     B_OK, B_BITMAP_ACCEPTS_VIEWS, 12, false},
	    {"legacy flags",
	     [](BMessage& m) {
		     m.RemoveName("_bmflags");
		     m.AddBool("_view_ok", true);
	     },
	     B_OK, B_BITMAP_ACCEPTS_VIEWS, kRowBytes, true},
	    {"no flags at all", [](BMessage& m) { m.RemoveName("_bmflags"); }, B_OK, 0, kRowBytes,
	     true},
	};
	for (const UnarchiveCase& c : cases) {
		SCOPED_TRACE(c.name);
		// Each case changes its own copy, so no change carries over into the next.
		BMessage archive(mArchive);
		c.change(archive);
		BBitmap copy(&archive);
		EXPECT_EQ(copy.InitCheck(), c.status);
		// A failed bitmap has no pixels to compare.
		if (c.status != B_OK)
			continue;
		EXPECT_EQ(copy.Flags(), c.flags);
		EXPECT_EQ(copy.BytesPerRow(), c.bytesPerRow);
		const auto* bytes = static_cast<const uint8*>(copy.Bits());
		if (c.pixelsKept) {
			EXPECT_EQ(memcmp(bytes, mSource.Bits(), 32), 0);
		} else {
			EXPECT_TRUE(
			    std::all_of(bytes, bytes + copy.BitsLength(), [](uint8 b) { return b == 0; }));
		}
	}

	// A null archive counts as never initialised, whereas copying from a null bitmap gives
	// B_BAD_VALUE.
	BBitmap fromNull(static_cast<BMessage*>(nullptr));
	EXPECT_EQ(fromNull.InitCheck(), B_NO_INIT);
}

TEST(BitmapTest, UninitialisedBitmapsDoNotArchive)
{
	BBitmap bad(BRect(), B_RGBA32);
	BMessage archive;
	EXPECT_EQ(bad.Archive(&archive), B_BAD_VALUE);
	// The failure must come before any field is added, so the caller's message is left untouched.
	EXPECT_TRUE(archive.IsEmpty());
}

} // namespace
