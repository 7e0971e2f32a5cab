// A set of pixels made of rectangles that do not overlap, in the coordinates
// of whoever made it. Here it holds at most one rectangle: what a view that
// constrains its drawing to a part of itself needs.
#ifndef _REGION_H
#define _REGION_H

#include <vector>

#include <Rect.h>

class BRegion
{
public:
	BRegion();
	explicit BRegion(BRect rect);

	void Set(BRect rect);
	void MakeEmpty();

	// The smallest rectangle that holds the whole region; invalid when empty.
	BRect Frame() const;
	int32 CountRects() const;
	// Invalid for an index outside the region.
	BRect RectAt(int32 index) const;
	bool Contains(BPoint point) const;

private:
	std::vector<BRect> mRects;
};

#endif // _REGION_H
