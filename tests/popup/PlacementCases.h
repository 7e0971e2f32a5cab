// Where the popup goes for each Deskbar location: two of its edges lie
// against edges of the Deskbar or the screen. At the right top, say, a
// Deskbar whose left edge is at 700 gets a 150 wide popup at x = 548, its
// right edge at 698.
#ifndef POPUP_PLACEMENT_CASES_H
#define POPUP_PLACEMENT_CASES_H

#include <Deskbar.h>
#include <Rect.h>

#include <gtest/gtest.h>

#include <string>

// The popup's edge lies `offset` pixels from an edge of the screen or the
// Deskbar.
struct EdgeRule
{
	float BRect::*popupEdge;
	bool ofScreen;
	float BRect::*referenceEdge;
	float offset;
};

struct PlacementCase
{
	deskbar_location location;
	const char* name;
	EdgeRule horizontal;
	EdgeRule vertical;
};

inline constexpr bool kOfScreen = true;
inline constexpr bool kOfDeskbar = false;

inline constexpr PlacementCase kPlacementCases[] = {
    {B_DESKBAR_TOP,
     "Top",
     {&BRect::right, kOfScreen, &BRect::right, 0},
     {&BRect::top, kOfDeskbar, &BRect::bottom, 2}},
    {B_DESKBAR_BOTTOM,
     "Bottom",
     {&BRect::right, kOfScreen, &BRect::right, 0},
     {&BRect::bottom, kOfDeskbar, &BRect::top, -2}},
    {B_DESKBAR_LEFT_TOP,
     "LeftTop",
     {&BRect::left, kOfDeskbar, &BRect::right, 2},
     {&BRect::top, kOfDeskbar, &BRect::top, 0}},
    {B_DESKBAR_RIGHT_TOP,
     "RightTop",
     {&BRect::right, kOfDeskbar, &BRect::left, -2},
     {&BRect::top, kOfDeskbar, &BRect::top, 0}},
    {B_DESKBAR_LEFT_BOTTOM,
     "LeftBottom",
     {&BRect::left, kOfDeskbar, &BRect::right, 2},
     {&BRect::bottom, kOfScreen, &BRect::bottom, 0}},
    {B_DESKBAR_RIGHT_BOTTOM,
     "RightBottom",
     {&BRect::right, kOfDeskbar, &BRect::left, -2},
     {&BRect::bottom, kOfScreen, &BRect::bottom, 0}},
};

inline std::string PlacementName(const testing::TestParamInfo<PlacementCase>& info)
{
	return info.param.name;
}

inline void ExpectPlacedBesideDeskbar(const PlacementCase& placement, BRect popup, BRect deskbar,
                                      BRect screen)
{
	for (const EdgeRule& rule : {placement.horizontal, placement.vertical}) {
		const BRect& reference = rule.ofScreen ? screen : deskbar;
		EXPECT_EQ(popup.*rule.popupEdge, reference.*rule.referenceEdge + rule.offset)
		    << placement.name;
	}
}

#endif // POPUP_PLACEMENT_CASES_H
