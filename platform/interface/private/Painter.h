// The software rasterizer behind views: draws into the pixels of a 32-bit
// BBitmap (bytes blue, green, red, alpha) with the drawing modes' exact
// integer arithmetic.
//
// Coordinates: a point p given to a drawing call lands on bitmap pixel
// p + origin, counted from the buffer's top-left pixel. A pixel-aligned
// rectangle covers its edges inclusively, so BRect(0, 0, 2, 1) is 3 × 2
// pixels; fractional edges are floored.
#ifndef _PAINTER_H
#define _PAINTER_H

#include <DrawState.h>
#include <GraphicsDefs.h>
#include <PixelGeometry.h>
#include <Point.h>
#include <Rect.h>

#include <vector>

class BBitmap;

namespace BPrivate {

struct FontGlyph;

class Painter
{
public:
	// Draws nothing into a bitmap that is not a valid B_RGBA32 or B_RGB32 one.
	explicit Painter(BBitmap* target);

	DrawState& State() { return mState; }
	const DrawState& State() const { return mState; }
	void SetState(const DrawState& state) { mState = state; }

	void FillRect(BRect rect, const pattern& fill = B_SOLID_HIGH);
	// Lines of the pen's width laid inwards from the rectangle's own edges, each
	// pixel touched once, so toggling modes such as B_OP_SELECT stay exact.
	void StrokeRect(BRect rect, const pattern& stroke = B_SOLID_HIGH);
	// One pixel wide, both end points included.
	void StrokeLine(BPoint from, BPoint to, const pattern& stroke = B_SOLID_HIGH);

	// Copies source pixels of sourceRect (in the source's own bounds) to
	// destRect's top-left corner, without scaling: of two different sizes the
	// smaller one is drawn.
	void DrawBitmap(const BBitmap* source, BRect sourceRect, BRect destRect);
	void DrawBitmap(const BBitmap* source, BPoint where);

	// Anti-aliased text on the base line through baseline, from at most length
	// bytes of UTF-8 (or up to the terminating zero). Leaves the pen, and
	// returns it, at the end of the text.
	BPoint DrawString(const BFont& font, const char* text, BPoint baseline, int32 length = -1);
	BPoint DrawString(const char* text, BPoint baseline, int32 length = -1);

private:
	using PixelRect = BPrivate::PixelGeometry::Rect;

	PixelRect _ClipRect() const;
	std::optional<PixelRect> _DeviceRect(BRect rect) const;
	uint8* _PixelAt(int32 x, int32 y) const;
	void _FillPixels(PixelRect area, const pattern& fill);
	void _SelectPixels(PixelRect area, const pattern& fill);
	void _StrokeRing(PixelRect ring, const pattern& stroke);
	void _BlendTextPixel(uint8* pixel, uint8 cover);

	BBitmap* mTarget;
	uint8* mBits = nullptr;
	int32 mBytesPerRow = 0;
	int32 mWidth = 0;
	int32 mHeight = 0;
	DrawState mState;
	// Reused by every DrawString, so drawing text allocates nothing once warm.
	std::vector<const FontGlyph*> mGlyphs;
};

} // namespace BPrivate

#endif // _PAINTER_H
