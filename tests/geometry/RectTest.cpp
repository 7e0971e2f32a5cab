// BRect with inclusive edges, and the point helpers around it.
#include <gtest/gtest.h>

#include <Rect.h>

namespace {

// Checks the arithmetic of BRect and BPoint on small numbers that can be followed by hand. A
// rectangle contains its right and bottom edges, and it is valid as long as neither of them lies
// before its opposite edge. Validity, intersection and combination all follow from that rule.
TEST(RectTest, EdgesAreInclusive)
{
	const BRect square(0, 0, 15, 15);
	// Width is right minus left, so this square measures 15 although it spans 16 pixel columns, 0
	// to 15.
	EXPECT_EQ(15.0f, square.Width());
	EXPECT_EQ(15, square.IntegerWidth());
	EXPECT_EQ(15, square.IntegerHeight());
	EXPECT_TRUE(square.Contains(BPoint(15, 15)));
	EXPECT_TRUE(square.Contains(BPoint(0, 0)));
	EXPECT_FALSE(square.Contains(BPoint(15.5f, 0)));
	EXPECT_TRUE(square.Contains(BRect(0, 0, 15, 15)));
	EXPECT_FALSE(square.Contains(BRect(1, 1, 16, 2)));
	// A fractional width is rounded up: 2.25 gives 3.
	EXPECT_EQ(3, BRect(0, 0, 2.25f, 0).IntegerWidth());

	EXPECT_FALSE(BRect().IsValid());
	EXPECT_EQ(BRect(0, 0, -1, -1), BRect());
	EXPECT_TRUE(BRect(3, 3, 3, 3).IsValid());
}

TEST(RectTest, IntersectsSharedEdgesButNotInvalidRects)
{
	struct Case
	{
		BRect a;
		BRect b;
		bool intersects;
	};
	// Touching at the single point (10, 10) counts as intersecting, while a gap from 10 to 11 does
	// not. An invalid rectangle intersects nothing, even where its coordinates lie inside the
	// other one.
	const Case cases[] = {
	    {BRect(0, 0, 10, 10), BRect(10, 10, 20, 20), true},
	    {BRect(0, 0, 10, 10), BRect(11, 0, 20, 10), false},
	    {BRect(0, 0, 10, 10), BRect(2, 2, 3, 3), true},
	    {BRect(0, 0, 10, 10), BRect(5, 5, 4, 4), false},
	    {BRect(), BRect(-5, -5, 5, 5), false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.b.left << "," << c.b.top);
		EXPECT_EQ(c.intersects, c.a.Intersects(c.b));
		// The answer must not depend on which rectangle is asked.
		EXPECT_EQ(c.intersects, c.b.Intersects(c.a));
	}
}

TEST(RectTest, CombinesAndMoves)
{
	const BRect a(0, 0, 10, 10);
	const BRect b(5, -5, 20, 8);
	EXPECT_EQ(BRect(5, 0, 10, 8), a & b);
	EXPECT_EQ(BRect(0, -5, 20, 10), a | b);
	EXPECT_FALSE((a & BRect(11, 11, 12, 12)).IsValid());

	BRect moved = a;
	// OffsetTo moves the left top corner to the given point and keeps the size of 10 by 10;
	// OffsetBy then shifts all edges by (-1, 2).
	moved.OffsetTo(100, 50);
	EXPECT_EQ(BRect(100, 50, 110, 60), moved);
	moved.OffsetBy(-1, 2);
	EXPECT_EQ(BPoint(99, 52), moved.LeftTop());
	EXPECT_EQ(BPoint(109, 62), moved.RightBottom());
	// Both sides move inward: left 99 + 2 = 101, right 109 - 2 = 107, top 52 + 3 = 55, bottom 62 -
	// 3 = 59. Negative insets, as in the next check, grow the rectangle.
	moved.InsetBy(2, 3);
	EXPECT_EQ(BRect(101, 55, 107, 59), moved);
	EXPECT_EQ(BRect(-1, -1, 11, 11), a.InsetByCopy(-1, -1));
}

TEST(PointTest, ConstrainsToARect)
{
	BPoint point(-4, 30);
	point.ConstrainTo(BRect(0, 0, 15, 15));
	EXPECT_EQ(BPoint(0, 15), point);
	EXPECT_EQ(BPoint(3, 1), BPoint(1, 2) + BPoint(2, -1));
}

} // namespace
