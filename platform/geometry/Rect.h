// A rectangle with INCLUSIVE edges: BRect(0, 0, 15, 15) covers 16 x 16
// pixels, and Width() is right - left (15 there), one less than the pixel
// count. The default rectangle (0, 0, -1, -1) is invalid.
#ifndef _RECT_H
#define _RECT_H

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <Point.h>

// Holds four public edges that nothing normalizes: setters, insets and intersections may leave
// left beyond right or top beyond bottom, and IsValid() is how callers find out. Most operations
// come in three forms, one that changes the rectangle, a Self form that also returns it for
// chaining, and a Copy form that leaves it alone.
class BRect
{
public:
	float left;
	float top;
	float right;
	float bottom;

	constexpr BRect() : left(0.0f), top(0.0f), right(-1.0f), bottom(-1.0f) {}
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}
	constexpr BRect(BPoint leftTop, BPoint rightBottom)
	    : left(leftTop.x), top(leftTop.y), right(rightBottom.x), bottom(rightBottom.y)
	{
	}
	// A square from the origin whose Width() and Height() are side.
	constexpr explicit BRect(float side) : left(0.0f), top(0.0f), right(side), bottom(side) {}

	constexpr void Set(float l, float t, float r, float b)
	{
		left = l;
		top = t;
		right = r;
		bottom = b;
	}

	constexpr BPoint LeftTop() const { return BPoint(left, top); }
	constexpr BPoint RightBottom() const { return BPoint(right, bottom); }
	constexpr BPoint LeftBottom() const { return BPoint(left, bottom); }
	constexpr BPoint RightTop() const { return BPoint(right, top); }

	// Only the two named edges move and the opposite corner stays, so the size changes; OffsetTo()
	// moves the whole rectangle instead.
	constexpr void SetLeftTop(BPoint point)
	{
		left = point.x;
		top = point.y;
	}
	constexpr void SetRightBottom(BPoint point)
	{
		right = point.x;
		bottom = point.y;
	}
	constexpr void SetLeftBottom(BPoint point)
	{
		left = point.x;
		bottom = point.y;
	}
	constexpr void SetRightTop(BPoint point)
	{
		right = point.x;
		top = point.y;
	}

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	// Rounded up, so an integral rectangle covers IntegerWidth() + 1 pixels.
	int32 IntegerWidth() const { return static_cast<int32>(std::ceil(right - left)); }
	int32 IntegerHeight() const { return static_cast<int32>(std::ceil(bottom - top)); }
	// Equal edges are valid: such a rectangle has Width() 0 but still covers one pixel column.
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr bool Contains(BPoint point) const
	{
		return point.x >= left && point.x <= right && point.y >= top && point.y <= bottom;
	}
	// Compares edges only and does not ask whether rect is valid, so the default (0, 0, -1, -1)
	// counts as contained in (0, 0, 15, 15).
	constexpr bool Contains(BRect rect) const
	{
		return rect.left >= left && rect.right <= right && rect.top >= top && rect.bottom <= bottom;
	}
	// Sharing an edge is enough: rectangles ending and starting at x = 15 intersect, while one
	// starting at 16 misses.
	constexpr bool Intersects(BRect rect) const
	{
		if (!IsValid() || !rect.IsValid())
			return false;
		return std::max(left, rect.left) <= std::min(right, rect.right) &&
		       std::max(top, rect.top) <= std::min(bottom, rect.bottom);
	}

	// Positive insets shrink the rectangle on every side.
	constexpr void InsetBy(float dx, float dy)
	{
		// Nothing stops the edges from crossing: insetting 0..15 by 8 gives 8..7, which is
		// invalid.
		left += dx;
		right -= dx;
		top += dy;
		bottom -= dy;
	}
	constexpr void InsetBy(BPoint delta) { InsetBy(delta.x, delta.y); }
	constexpr BRect& InsetBySelf(float dx, float dy)
	{
		InsetBy(dx, dy);
		return *this;
	}
	constexpr BRect InsetByCopy(float dx, float dy) const
	{
		BRect copy = *this;
		copy.InsetBy(dx, dy);
		return copy;
	}

	constexpr void OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}
	constexpr void OffsetBy(BPoint delta) { OffsetBy(delta.x, delta.y); }
	constexpr BRect& OffsetBySelf(float dx, float dy)
	{
		OffsetBy(dx, dy);
		return *this;
	}
	constexpr BRect OffsetByCopy(float dx, float dy) const
	{
		BRect copy = *this;
		copy.OffsetBy(dx, dy);
		return copy;
	}

	// Moves the left-top corner to (x, y), keeping the size.
	constexpr void OffsetTo(float x, float y)
	{
		// The far edges go first because they need the old left and top. Moving 10..25 to 0 gives
		// right = 25 + (0 - 10) = 15; with left set first, right would stay 25.
		right += x - left;
		bottom += y - top;
		left = x;
		top = y;
	}
	constexpr void OffsetTo(BPoint point) { OffsetTo(point.x, point.y); }
	constexpr BRect& OffsetToSelf(float x, float y)
	{
		OffsetTo(x, y);
		return *this;
	}
	constexpr BRect OffsetToCopy(float x, float y) const
	{
		BRect copy = *this;
		copy.OffsetTo(x, y);
		return copy;
	}

	// The intersection: may be invalid when the two do not overlap.
	constexpr BRect operator&(BRect other) const
	{
		// For 0..9 and 20..29 this yields left 20 and right 9, so check IsValid() before using the
		// result.
		return BRect(std::max(left, other.left), std::max(top, other.top),
		             std::min(right, other.right), std::min(bottom, other.bottom));
	}
	// The smallest rectangle holding both.
	constexpr BRect operator|(BRect other) const
	{
		// Invalid operands are not skipped: joining the default rectangle with (20, 20, 30, 30)
		// gives (0, 0, 30, 30).
		return BRect(std::min(left, other.left), std::min(top, other.top),
		             std::max(right, other.right), std::max(bottom, other.bottom));
	}

	// Compares the floats exactly, so two invalid rectangles with different edges are unequal.
	constexpr bool operator==(BRect other) const
	{
		return left == other.left && top == other.top && right == other.right &&
		       bottom == other.bottom;
	}
	constexpr bool operator!=(BRect other) const { return !(*this == other); }

	void PrintToStream() const
	{
		printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", left, top, right, bottom);
	}
};

// Defined here because Point.h only forward-declares BRect. The left and top limits are applied
// last and win when rect is invalid: x = 5 against the default rectangle becomes -1, then 0.
inline void BPoint::ConstrainTo(BRect rect)
{
	x = std::max(std::min(x, rect.right), rect.left);
	y = std::max(std::min(y, rect.bottom), rect.top);
}

#endif // _RECT_H
