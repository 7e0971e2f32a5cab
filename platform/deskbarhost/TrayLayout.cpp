/*
 * Computes the tray window's frame and its items' origins from sizes alone, keeping no state. The
 * first pass over the items measures the row, the second places them, and both must add widths and
 * gaps alike.
 */
#include <TrayLayout.h>

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

bool is_left(deskbar_location location)
{
	return location == B_DESKBAR_LEFT_TOP || location == B_DESKBAR_LEFT_BOTTOM;
}

bool is_bottom(deskbar_location location)
{
	return location == B_DESKBAR_BOTTOM || location == B_DESKBAR_LEFT_BOTTOM ||
	       location == B_DESKBAR_RIGHT_BOTTOM;
}

bool spans_screen(deskbar_location location)
{
	return location == B_DESKBAR_TOP || location == B_DESKBAR_BOTTOM;
}

} // namespace

TrayLayout TrayLayout::Compute(BRect screen, deskbar_location location,
                               const std::vector<BPoint>& itemSizes)
{
	// Sizes are in pixels from here on: bounds' edges are inclusive.
	float rowWidth = 0;
	float rowHeight = kMaxItemHeight + 1;
	for (const BPoint& size : itemSizes) {
		// Two items with bounds 15 wide take 16 pixels each: 16 + 2 + 16 = 34.
		rowWidth += (rowWidth > 0 ? kItemGap : 0) + std::floor(size.x) + 1;
		rowHeight = std::max(rowHeight, std::floor(size.y) + 1);
	}

	const float windowHeight = rowHeight + 2 * kMargin;
	const float windowWidth =
	    spans_screen(location) ? screen.IntegerWidth() + 1 : rowWidth + 2 * kMargin;

	TrayLayout layout;
	// With that row in the right bottom corner of a screen ending at 1023, the window is 38 wide
	// and its left edge is 1023 - 37 = 986.
	const float left = is_left(location) || spans_screen(location)
	                       ? screen.left
	                       : screen.right - (windowWidth - 1);
	const float top = is_bottom(location) ? screen.bottom - (windowHeight - 1) : screen.top;
	layout.windowFrame = BRect(left, top, left + windowWidth - 1, top + windowHeight - 1);

	// At an edge the row keeps to the right end of the bar.
	float x = std::max(kMargin, windowWidth - kMargin - rowWidth);
	// On a 1024 pixel bar the row starts at 1024 - 2 - 34 = 988 and the second item at 1006. A row
	// too wide for the bar starts at kMargin and runs off the right end. When centring leaves an
	// odd pixel, it goes below the item.
	for (const BPoint& size : itemSizes) {
		const float height = std::floor(size.y) + 1;
		layout.itemOrigins.push_back(BPoint(x, kMargin + std::floor((rowHeight - height) / 2)));
		x += std::floor(size.x) + 1 + kItemGap;
	}
	return layout;
}

} // namespace BPrivate
