/*
 * Keeps the region as a vector that Set() empties and refills with at most one valid rectangle,
 * which the queries then walk.
 */
#include "Region.h"

BRegion::BRegion() = default;

BRegion::BRegion(BRect rect)
{
	Set(rect);
}

void BRegion::Set(BRect rect)
{
	mRects.clear();
	if (rect.IsValid())
		mRects.push_back(rect);
}

void BRegion::MakeEmpty()
{
	mRects.clear();
}

BRect BRegion::Frame() const
{
	BRect frame;
	// The first rectangle replaces the invalid start frame; a later one would widen it.
	for (const BRect& rect : mRects)
		frame = frame.IsValid() ? (frame | rect) : rect;
	return frame;
}

int32 BRegion::CountRects() const
{
	return static_cast<int32>(mRects.size());
}

BRect BRegion::RectAt(int32 index) const
{
	if (index < 0 || index >= CountRects())
		return BRect();
	return mRects[static_cast<size_t>(index)];
}

bool BRegion::Contains(BPoint point) const
{
	for (const BRect& rect : mRects) {
		if (rect.Contains(point))
			return true;
	}
	return false;
}
