// A point in a view's or the screen's coordinate system; coordinates are
// floats, and integral values name pixel centres.
#ifndef _POINT_H
#define _POINT_H

#include <cstdio>

#include <SupportDefs.h>

class BRect;

class BPoint
{
public:
	float x;
	float y;

	constexpr BPoint() : x(0.0f), y(0.0f) {}
	constexpr BPoint(float x, float y) : x(x), y(y) {}

	constexpr void Set(float newX, float newY)
	{
		x = newX;
		y = newY;
	}

	// Moves the point to the nearest point inside rect (edges inclusive).
	inline void ConstrainTo(BRect rect);

	void PrintToStream() const { printf("BPoint(x:%.0f, y:%.0f)\n", x, y); }

	constexpr BPoint operator-() const { return BPoint(-x, -y); }
	constexpr BPoint operator+(const BPoint& other) const
	{
		return BPoint(x + other.x, y + other.y);
	}
	constexpr BPoint operator-(const BPoint& other) const
	{
		return BPoint(x - other.x, y - other.y);
	}
	constexpr BPoint& operator+=(const BPoint& other)
	{
		x += other.x;
		y += other.y;
		return *this;
	}
	constexpr BPoint& operator-=(const BPoint& other)
	{
		x -= other.x;
		y -= other.y;
		return *this;
	}
	constexpr bool operator==(const BPoint& other) const { return x == other.x && y == other.y; }
	constexpr bool operator!=(const BPoint& other) const { return !(*this == other); }
};

inline constexpr BPoint B_ORIGIN(0.0f, 0.0f);

// ConstrainTo needs the whole rectangle.
#include <Rect.h>

#endif // _POINT_H
