// The scale between the server's screen and the real one: screen sizes,
// window places, pointer points (also off the window, while dragging) and
// the nearest-neighbour enlargement, on a few pixels.
#include <DisplayScale.h>
#include <Surface.h>

#include <gtest/gtest.h>

#include <cstring>

using BPrivate::DeviceRect;
using BPrivate::DisplayScale;
using BPrivate::Surface;

// Checks, table by table, the arithmetic between server pixels and real ones. Window frames are
// multiplied by the factor, while screen sizes and pointer positions are divided by it and rounded
// down. BRect edges are inclusive, so a width is right - left + 1, whereas DeviceRect holds a
// position and a size. Factors run from 1 to 4; others are reported invalid but clamped to the
// nearer end, so 5 acts as 4 and -3 as 1.
TEST(DisplayScale, FactorsOutsideTheRangeAreInvalidAndClamped)
{
	const struct
	{
		int32 factor;
		bool valid;
		int32 taken;
	} cases[] = {{0, false, 1}, {1, true, 1}, {4, true, 4}, {5, false, 4}, {-3, false, 1}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.factor);
		EXPECT_EQ(DisplayScale::IsValid(c.factor), c.valid);
		EXPECT_EQ(DisplayScale(c.factor).Factor(), c.taken);
	}
}

TEST(DisplayScale, ScreenFrameKeepsWholeServerPixels)
{
	// Real pixels left over are dropped: 1366 / 3 gives 455 whole pixels, so the right edge is
	// 454. A screen smaller than one server pixel, 3 by 2 at factor 4, still gets a frame of one
	// pixel.
	const struct
	{
		int32 factor;
		int32 width;
		int32 height;
		BRect frame;
	} cases[] = {
	    {1, 1920, 1080, BRect(0, 0, 1919, 1079)},
	    {2, 1920, 1080, BRect(0, 0, 959, 539)},
	    {3, 1366, 768, BRect(0, 0, 454, 255)},
	    {4, 3, 2, BRect(0, 0, 0, 0)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.factor);
		EXPECT_EQ(DisplayScale(c.factor).ScreenFrame(c.width, c.height), c.frame);
	}
}

TEST(DisplayScale, WindowPlaceCoversEveryPixelOfTheFrame)
{
	// At factor 2, 958 to 1023 is 66 pixels wide, which gives x 1916 and width 132. Multiplying
	// only the edges would give 130 and lose a column.
	const struct
	{
		int32 factor;
		BRect frame;
		DeviceRect place;
	} cases[] = {
	    {1, BRect(958, 0, 1023, 20), {958, 0, 66, 21}},
	    {2, BRect(958, 0, 1023, 20), {1916, 0, 132, 42}},
	    {3, BRect(10, 5, 10, 5), {30, 15, 3, 3}},
	    // A window partly off the screen's left edge.
	    {2, BRect(-4, 2, 3, 9), {-8, 4, 16, 16}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.factor);
		EXPECT_EQ(DisplayScale(c.factor).ToDevice(c.frame), c.place);
	}
}

TEST(DisplayScale, PointerPixelsMapToTheServerPixelUnderThem)
{
	// The offset is divided and then added to the frame's corner: 131 / 3 is 43, so x is 143.
	// Negative offsets must round down, not towards zero: -4 / 3 has to give -2, hence 48 and not
	// 49.
	const BRect frame(100, 50, 165, 70);
	const struct
	{
		int32 factor;
		int32 x;
		int32 y;
		BPoint where;
	} cases[] = {
	    {1, 0, 0, BPoint(100, 50)},
	    {2, 0, 0, BPoint(100, 50)},
	    {2, 1, 1, BPoint(100, 50)},
	    {2, 2, 3, BPoint(101, 51)},
	    {3, 131, 41, BPoint(143, 63)},
	    // Dragged off the window: one real pixel left of it is one server
	    // pixel left of it.
	    {2, -1, -1, BPoint(99, 49)},
	    {3, -3, -4, BPoint(99, 48)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.factor << ": " << c.x << ", " << c.y);
		const BPoint where = DisplayScale(c.factor).ToScreen(frame, c.x, c.y);
		EXPECT_EQ(where.x, c.where.x);
		EXPECT_EQ(where.y, c.where.y);
	}
	// Without a frame the point is on the whole screen: 1919 / 4 is 479 and 7 / 4 is 1.
	const BPoint global = DisplayScale(4).ToScreen(1919, 7);
	EXPECT_EQ(global.x, 479);
	EXPECT_EQ(global.y, 1);
}

namespace {

void SetPixel(Surface& surface, int32 x, int32 y, uint8 blue, uint8 green, uint8 red, uint8 alpha)
{
	uint8* pixel = surface.PixelAt(x, y);
	pixel[0] = blue;
	pixel[1] = green;
	pixel[2] = red;
	pixel[3] = alpha;
}

} // namespace

TEST(DisplayScale, EnlargeRepeatsEachPixelAsASquare)
{
	Surface from(2, 2);
	SetPixel(from, 0, 0, 1, 2, 3, 4);
	SetPixel(from, 1, 0, 5, 6, 7, 8);
	SetPixel(from, 0, 1, 9, 10, 11, 12);
	SetPixel(from, 1, 1, 13, 14, 15, 16);

	// Deliberately the wrong size, so that Enlarge has to resize its target to 6 by 6.
	Surface into(7, 1);
	DisplayScale(3).Enlarge(from, &into);
	ASSERT_EQ(into.Width(), 6);
	ASSERT_EQ(into.Height(), 6);
	// The first byte of each pixel, row by row.
	const uint8 expected[6][6] = {
	    {1, 1, 1, 5, 5, 5},    {1, 1, 1, 5, 5, 5},    {1, 1, 1, 5, 5, 5},
	    {9, 9, 9, 13, 13, 13}, {9, 9, 9, 13, 13, 13}, {9, 9, 9, 13, 13, 13},
	};
	for (int32 y = 0; y < 6; y++) {
		for (int32 x = 0; x < 6; x++) {
			SCOPED_TRACE(testing::Message() << x << ", " << y);
			EXPECT_EQ(into.PixelAt(x, y)[0], expected[y][x]);
		}
	}
	// The table compares first bytes only; this pixel shows that all four are copied.
	const uint8 lastPixel[4] = {13, 14, 15, 16};
	EXPECT_EQ(memcmp(into.PixelAt(5, 5), lastPixel, 4), 0);

	Surface same;
	DisplayScale(1).Enlarge(from, &same);
	ASSERT_EQ(same.Width(), 2);
	// Compares both rows at once, 16 bytes from the first, and so counts on rows that follow each
	// other without padding.
	EXPECT_EQ(memcmp(same.Row(0), from.Row(0), 2 * 2 * 4), 0);
}
