// The pixel geometry the rasterizer and the display server share: which
// pixel a coordinate falls in, the pixels a rectangle covers, and unions
// that ignore invalid rectangles.
#include <gtest/gtest.h>

#include <PixelGeometry.h>

#include <limits>

namespace {

using BPrivate::PixelGeometry;
using PixelRect = PixelGeometry::Rect;

// Pins down how fractional coordinates and rectangles turn into whole pixels, and how the results
// intersect and unite. Pixel rectangles include their right and bottom edges, so one whose edges
// coincide still covers a pixel, and an invalid BRect becomes an empty one. ExpectPixels compares
// the four edges one by one, so a failure shows which edge is off.
void ExpectPixels(PixelRect expected, PixelRect actual)
{
	EXPECT_EQ(expected.left, actual.left);
	EXPECT_EQ(expected.top, actual.top);
	EXPECT_EQ(expected.right, actual.right);
	EXPECT_EQ(expected.bottom, actual.bottom);
}

TEST(PixelGeometryTest, ACoordinateFallsInThePixelBelowIt)
{
	// Rounding goes down, not toward zero: -0.5 falls in pixel -1 and -1.001 in -2. Huge and
	// infinite values are held at 16777216 on either side, so they never reach an int32 conversion
	// that could not represent them.
	const struct
	{
		double coordinate;
		int32 pixel;
	} cases[] = {
	    {0.0, 0},         {0.999, 0},         {1.0, 1},
	    {-0.5, -1},       {-1.0, -1},         {-1.001, -2},
	    {1e30, 16777216}, {-1e30, -16777216}, {std::numeric_limits<double>::infinity(), 16777216},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.coordinate);
		EXPECT_EQ(c.pixel, PixelGeometry::ToPixel(c.coordinate));
	}
}

TEST(PixelGeometryTest, ARectangleCoversThePixelsOfItsEdges)
{
	ExpectPixels({0, 0, 2, 1}, PixelGeometry::PixelsOf(BRect(0, 0, 2, 1)));
	// Each edge rounds down by itself: -0.5 to -1, 3.2 to 3, 4.9 to 4 and 3.7 to 3. Top and bottom
	// meet in row 3, which leaves one row, not none.
	ExpectPixels({-1, 3, 4, 3}, PixelGeometry::PixelsOf(BRect(-0.5f, 3.2f, 4.9f, 3.7f)));
	const PixelRect none = PixelGeometry::PixelsOf(BRect());
	EXPECT_TRUE(none.IsEmpty());
	EXPECT_TRUE(PixelGeometry::PixelsOf(BRect(5, 0, 4, 9)).IsEmpty());
	EXPECT_FALSE(PixelGeometry::PixelsOf(BRect(3, 3, 3, 3)).IsEmpty());
}

TEST(PixelGeometryTest, PixelRectanglesMeetInTheirCommonPixels)
{
	const PixelRect screen = {0, 0, 9, 9};
	// The larger left and top and the smaller right and bottom win: left 5 over 0, top 0 over -4,
	// right 9 under 20, bottom 3 under 9.
	ExpectPixels({5, 0, 9, 3}, screen & PixelRect{5, -4, 20, 3});
	ExpectPixels({9, 9, 9, 9}, screen & PixelRect{9, 9, 12, 12});
	// Column 10 is the first one past the screen's last column, 9, so nothing is shared.
	EXPECT_TRUE((screen & PixelRect{10, 0, 12, 5}).IsEmpty());
	EXPECT_TRUE((screen & PixelGeometry::PixelsOf(BRect())).IsEmpty());
}

TEST(PixelGeometryTest, AUnionIgnoresAnInvalidRectangle)
{
	const BRect window(10, 10, 19, 19);
	EXPECT_EQ(window, PixelGeometry::Union(BRect(), window));
	EXPECT_EQ(window, PixelGeometry::Union(window, BRect()));
	EXPECT_FALSE(PixelGeometry::Union(BRect(), BRect()).IsValid());
	EXPECT_EQ(BRect(0, 5, 19, 19), PixelGeometry::Union(BRect(0, 5, 3, 6), window));
}

} // namespace
