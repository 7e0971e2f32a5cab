/*
 * Checks that an icon cut from a window becomes opaque ARGB bytes, and how it is fitted into a
 * square. Both tests use one small window whose pixels carry their own position, so a swapped byte
 * or shifted column shows in the values.
 */
#include <IconPixmap.h>

#include <Surface.h>

#include <gtest/gtest.h>

using BPrivate::IconPixmap;
using BPrivate::Surface;

namespace {

// A 3 x 2 window whose pixel (x, y) has blue x, green y, red 9, and the
// alpha 0 that the item's colours leave.
Surface numbered_window()
{
	Surface window(3, 2);
	for (int32 y = 0; y < 2; y++) {
		for (int32 x = 0; x < 3; x++) {
			uint8* pixel = window.PixelAt(x, y);
			pixel[0] = static_cast<uint8>(x);
			pixel[1] = static_cast<uint8>(y);
			pixel[2] = 9;
			pixel[3] = 0;
		}
	}
	return window;
}

} // namespace

TEST(IconPixmap, AWindowsRectangleInNetworkOrder)
{
	// BRect includes its right and bottom edges, so this is 2 x 2. Pixel (1, 0), stored as 1, 0,
	// 9, 0, comes out as 255, 9, 0, 1.
	const IconPixmap icon = IconPixmap::FromWindow(numbered_window(), BRect(1, 0, 2, 1));
	EXPECT_EQ(icon.width, 2);
	EXPECT_EQ(icon.height, 2);
	EXPECT_EQ(icon.argb, (std::vector<uint8>{255, 9, 0, 1, 255, 9, 0, 2, //
	                                         255, 9, 1, 1, 255, 9, 1, 2}));
	// Column 3 lies outside the window: the result is empty, not cut to fit.
	EXPECT_TRUE(IconPixmap::FromWindow(numbered_window(), BRect(2, 0, 3, 1)).IsEmpty());
}

TEST(IconPixmap, TheSquareHoldsTheFirstColumnsCentred)
{
	const IconPixmap strip = IconPixmap::FromWindow(numbered_window(), BRect(0, 0, 2, 1));
	const IconPixmap square = strip.Square(4);
	ASSERT_EQ(square.width, 4);
	ASSERT_EQ(square.height, 4);
	// Two rows in a square of four leave one clear row above and one below.
	const std::vector<uint8> clear(4 * 4, 0);
	const std::vector<uint8> row0 = {255, 9, 0, 0, 255, 9, 0, 1, 255, 9, 0, 2, 0, 0, 0, 0};
	const std::vector<uint8> row1 = {255, 9, 1, 0, 255, 9, 1, 1, 255, 9, 1, 2, 0, 0, 0, 0};
	std::vector<uint8> expected = clear;
	expected.insert(expected.end(), row0.begin(), row0.end());
	expected.insert(expected.end(), row1.begin(), row1.end());
	expected.insert(expected.end(), clear.begin(), clear.end());
	EXPECT_EQ(square.argb, expected);
	// Narrower than the strip: its first columns only.
	EXPECT_EQ(strip.Square(1).argb, (std::vector<uint8>{255, 9, 0, 0}));
}
