// Colours, colour spaces, patterns and drawing modes of the interface kit.
#ifndef _GRAPHICS_DEFS_H
#define _GRAPHICS_DEFS_H

#include <SupportDefs.h>

struct rgb_color
{
	uint8 red;
	uint8 green;
	uint8 blue;
	uint8 alpha;

	constexpr rgb_color& set_to(uint8 r, uint8 g, uint8 b, uint8 a = 255)
	{
		red = r;
		green = g;
		blue = b;
		alpha = a;
		return *this;
	}

	// All four bytes take part: a transparent colour never equals its opaque twin.
	constexpr bool operator==(const rgb_color& other) const
	{
		return red == other.red && green == other.green && blue == other.blue &&
		       alpha == other.alpha;
	}

	constexpr bool operator!=(const rgb_color& other) const { return !(*this == other); }
};

// Marks "draw nothing here" in 32-bit data and, as a view colour, "don't erase".
inline constexpr rgb_color B_TRANSPARENT_COLOR = {0x77, 0x74, 0x77, 0x00};
inline constexpr rgb_color B_TRANSPARENT_32_BIT = B_TRANSPARENT_COLOR;
inline constexpr uint8 B_TRANSPARENT_8_BIT = 0xff;
inline constexpr uint8 B_TRANSPARENT_MAGIC_CMAP8 = 0xff;
// The same colour as one host-order word of a B_RGB32 pixel (bytes B, G, R, A).
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32 = 0x00777477;
inline constexpr uint32 B_TRANSPARENT_MAGIC_RGBA32_BIG = 0x77747700;

enum color_space {
	B_NO_COLOR_SPACE = 0x0000,
	B_GRAY1 = 0x0001,
	B_GRAY8 = 0x0002,
	B_CMAP8 = 0x0004,
	B_RGB32 = 0x0008,
	B_RGB32_BIG = 0x1008,
	B_RGBA32 = 0x2008,
	B_RGBA32_BIG = 0x3008,
};

// Eight rows of eight pixels; a set bit takes the high colour, a clear bit the low one.
struct pattern
{
	uint8 data[8];

	constexpr bool operator==(const pattern& other) const
	{
		for (int i = 0; i < 8; i++) {
			if (data[i] != other.data[i])
				return false;
		}
		return true;
	}

	constexpr bool operator!=(const pattern& other) const { return !(*this == other); }
};

inline constexpr pattern B_SOLID_HIGH = {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
inline constexpr pattern B_SOLID_LOW = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
inline constexpr pattern B_MIXED_COLORS = {{0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55}};

enum drawing_mode {
	B_OP_COPY = 0,
	B_OP_OVER = 1,
	B_OP_ERASE = 2,
	B_OP_INVERT = 3,
	B_OP_ADD = 4,
	B_OP_SUBTRACT = 5,
	B_OP_BLEND = 6,
	B_OP_MIN = 7,
	B_OP_MAX = 8,
	B_OP_SELECT = 9,
	B_OP_ALPHA = 10,
};

enum source_alpha {
	B_PIXEL_ALPHA = 0,
	B_CONSTANT_ALPHA = 1,
};

enum alpha_function {
	B_ALPHA_OVERLAY = 0,
	B_ALPHA_COMPOSITE = 1,
};

#endif // _GRAPHICS_DEFS_H
