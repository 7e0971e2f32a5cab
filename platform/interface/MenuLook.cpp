/*
 * Measures a menu line and draws the check mark and submenu arrow with plain strokes, placing both
 * from the item's frame. Both drawing functions change the view's high color and leave it changed.
 */
#include "MenuLook.h"

#include <View.h>

#include <cmath>

namespace BPrivate::menu_look {

namespace {

constexpr float kCheckLeft = 5;
constexpr float kCheckSize = 8;
constexpr float kArrowHalfHeight = 4;

rgb_color mark_color(bool enabled)
{
	return enabled ? kTextColor : kDisabledTextColor;
}

} // namespace

float line_height(const BView* view)
{
	font_height metrics;
	view->GetFontHeight(&metrics);
	// Rounded up before padding: 11.1 + 2.9 + 0.5 gives 15, not 14.5.
	return std::ceil(metrics.ascent + metrics.descent + metrics.leading) + kItemPaddingTop +
	       kItemPaddingBottom;
}

void draw_check_mark(BView* view, BRect itemFrame, bool enabled)
{
	// A tick two pixels thick: a short stroke down to the right, a long one up.
	const float middle = std::floor((itemFrame.top + itemFrame.bottom) / 2);
	const float left = itemFrame.left + kCheckLeft;
	// For a frame at left 0 with rows 0 to 19, middle is 9: the tick runs from (5, 8) through
	// about (7.7, 12) to (13, 5), then again one row lower.
	const BPoint bottom(left + kCheckSize / 3, middle + kCheckSize / 2 - 1);
	view->SetHighColor(mark_color(enabled));
	for (float thickness = 0; thickness < 2; thickness++) {
		view->StrokeLine(BPoint(left, middle - 1 + thickness), bottom + BPoint(0, thickness));
		view->StrokeLine(bottom + BPoint(0, thickness),
		                 BPoint(left + kCheckSize, middle - kCheckSize / 2 + thickness));
	}
}

void draw_submenu_arrow(BView* view, BRect itemFrame, bool enabled)
{
	const float middle = std::floor((itemFrame.top + itemFrame.bottom) / 2);
	const float tip = itemFrame.right - kRightInset + 2;
	view->SetHighColor(mark_color(enabled));
	// Vertical strokes, shorter towards the tip.
	for (float column = 0; column <= kArrowHalfHeight; column++) {
		// Runs from 4 at the left column down to 0 at the tip, giving five strokes that form a
		// triangle pointing right.
		const float half = kArrowHalfHeight - column;
		const float x = tip - kArrowHalfHeight + column;
		view->StrokeLine(BPoint(x, middle - half), BPoint(x, middle + half));
	}
}

} // namespace BPrivate::menu_look
