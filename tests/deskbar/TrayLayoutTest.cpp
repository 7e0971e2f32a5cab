/*
 * Checks the tray's window frame and item positions as pure arithmetic, without a window. Item
 * sizes are passed as BPoints holding width and height less one, as BRect counts them, so (29, 15)
 * is a 30 x 16 item.
 */
#include <TrayLayout.h>

#include <gtest/gtest.h>

using BPrivate::TrayLayout;

namespace {

const BRect kScreen(0, 0, 1023, 767);

struct LayoutCase
{
	deskbar_location location;
	BRect window;
	BPoint first;
	BPoint second;
};

// A 30 x 16 item and a 10 x 9 one: a row 30 + 2 + 10 = 42 wide and 17 high,
// the short item centred in it.
const LayoutCase kCases[] = {
    {B_DESKBAR_LEFT_TOP, BRect(0, 0, 45, 20), BPoint(2, 2), BPoint(34, 6)},
    {B_DESKBAR_RIGHT_TOP, BRect(978, 0, 1023, 20), BPoint(2, 2), BPoint(34, 6)},
    {B_DESKBAR_LEFT_BOTTOM, BRect(0, 747, 45, 767), BPoint(2, 2), BPoint(34, 6)},
    {B_DESKBAR_RIGHT_BOTTOM, BRect(978, 747, 1023, 767), BPoint(2, 2), BPoint(34, 6)},
    {B_DESKBAR_TOP, BRect(0, 0, 1023, 20), BPoint(980, 2), BPoint(1012, 6)},
    {B_DESKBAR_BOTTOM, BRect(0, 747, 1023, 767), BPoint(980, 2), BPoint(1012, 6)},
};

} // namespace

TEST(TrayLayout, PlacesTheWindowAndTheRowAtEachLocation)
{
	for (const LayoutCase& expected : kCases) {
		SCOPED_TRACE(testing::Message() << "location " << expected.location);
		const TrayLayout layout =
		    TrayLayout::Compute(kScreen, expected.location, {BPoint(29, 15), BPoint(9, 8)});
		EXPECT_EQ(layout.windowFrame, expected.window);
		ASSERT_EQ(layout.itemOrigins.size(), 2u);
		EXPECT_EQ(layout.itemOrigins[0], expected.first);
		EXPECT_EQ(layout.itemOrigins[1], expected.second);
	}
}

TEST(TrayLayout, AnEmptyTrayIsItsMarginsWide)
{
	const TrayLayout layout = TrayLayout::Compute(kScreen, B_DESKBAR_RIGHT_TOP, {});
	// Two margins of 2 make it 4 wide, and the row keeps its height of 17.
	EXPECT_EQ(layout.windowFrame, BRect(1020, 0, 1023, 20));
	EXPECT_TRUE(layout.itemOrigins.empty());
}

TEST(TrayLayout, ATallerItemMakesTheRowTaller)
{
	const TrayLayout layout =
	    TrayLayout::Compute(kScreen, B_DESKBAR_LEFT_TOP, {BPoint(9, 20), BPoint(9, 8)});
	EXPECT_EQ(layout.windowFrame, BRect(0, 0, 25, 24));
	EXPECT_EQ(layout.itemOrigins[0], BPoint(2, 2));
	// The row is now 21 high, so the 9 high item sits (21 - 9) / 2 = 6 below the margin.
	EXPECT_EQ(layout.itemOrigins[1], BPoint(14, 8));
}
