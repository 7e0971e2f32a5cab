// An integer enlargement of the server's screen onto a real one, for screens
// whose pixels are too small to read the tray at one to one. The program
// sees the server's geometry only; a server pixel covers Factor() x Factor()
// real pixels, enlarged nearest-neighbour so the LED digits stay crisp.
#ifndef _DISPLAY_SCALE_H
#define _DISPLAY_SCALE_H

#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

namespace BPrivate {

class Surface;

// A rectangle of real pixels: the top-left one and the size.
struct DeviceRect
{
	int32 x;
	int32 y;
	int32 width;
	int32 height;

	bool operator==(const DeviceRect&) const = default;
};

class DisplayScale
{
public:
	static constexpr int32 kMinimum = 1;
	static constexpr int32 kMaximum = 4;

	static bool IsValid(int32 factor) { return factor >= kMinimum && factor <= kMaximum; }

	// A factor outside kMinimum to kMaximum is taken as the nearest of them.
	explicit DisplayScale(int32 factor = kMinimum);

	int32 Factor() const { return mFactor; }

	// The server's screen for a real one of that many pixels: only whole
	// server pixels, at least one.
	BRect ScreenFrame(int32 deviceWidth, int32 deviceHeight) const;
	// Where a window with that frame (screen coordinates, edges inclusive)
	// lies on the real screen, relative to the real screen's top-left.
	DeviceRect ToDevice(BRect frame) const;
	// The screen point under a real pixel, the real pixel given relative to
	// the top-left of the window with that frame; pixels outside the window
	// (the pointer dragged out of it) map as well.
	BPoint ToScreen(BRect frame, int32 x, int32 y) const;
	// The screen point under a real pixel given relative to the real
	// screen's top-left.
	BPoint ToScreen(int32 x, int32 y) const;
	// from enlarged into `into`, which takes Factor() times its size.
	void Enlarge(const Surface& from, Surface* into) const;

private:
	int32 _Down(int32 devicePixels) const;

	int32 mFactor;
};

} // namespace BPrivate

#endif // _DISPLAY_SCALE_H
