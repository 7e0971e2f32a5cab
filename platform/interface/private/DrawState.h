// Internal to the interface kit: the drawing state of a view, which the
// rasterizer draws with.
#ifndef _DRAW_STATE_H
#define _DRAW_STATE_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Point.h>
#include <Rect.h>

#include <optional>

namespace BPrivate {

// Everything that decides how a drawing call touches pixels, in one value so a
// view can save and restore it whole.
struct DrawState
{
	rgb_color highColor = {0, 0, 0, 255};
	rgb_color lowColor = {255, 255, 255, 255};
	drawing_mode drawingMode = B_OP_COPY;
	source_alpha sourceAlpha = B_PIXEL_ALPHA;
	alpha_function alphaFunction = B_ALPHA_OVERLAY;
	float penSize = 1;
	BPoint penLocation = BPoint(0, 0);
	BFont font;
	// Added to every coordinate: where the drawing's (0, 0) is in the bitmap.
	BPoint origin = BPoint(0, 0);
	// In bitmap pixels, edges inclusive; without one, the whole bitmap.
	std::optional<BRect> clip;
};

} // namespace BPrivate

#endif // _DRAW_STATE_H
