// Where the tray window goes and where its items sit in it. The items stand
// in one row, in the order they were added, with a margin around the row
// and a gap between items, each centred in the row's height. In a corner
// the window is as wide as the row; at the top or bottom edge it spans the
// screen with the row at its right end.
#ifndef _TRAY_LAYOUT_H
#define _TRAY_LAYOUT_H

#include <Deskbar.h>
#include <Point.h>
#include <Rect.h>

#include <vector>

namespace BPrivate {

struct TrayLayout
{
	// Inside the row's margin: pixels between the window's edge and an item.
	static constexpr float kMargin = 2;
	static constexpr float kItemGap = 2;
	// The tallest item (bottom - top) the tray takes.
	static constexpr float kMaxItemHeight = 16;

	// Screen coordinates.
	BRect windowFrame;
	// Each item's left-top corner in the window.
	std::vector<BPoint> itemOrigins;

	// itemSizes holds each item's bounds (width, height as Width() and
	// Height() give them); screen is the screen's frame.
	static TrayLayout Compute(BRect screen, deskbar_location location,
	                          const std::vector<BPoint>& itemSizes);
};

} // namespace BPrivate

#endif // _TRAY_LAYOUT_H
