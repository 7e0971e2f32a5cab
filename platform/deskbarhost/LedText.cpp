/*
 * Turns the pixels of a drawn strip back into text by comparing them with bitmaps of seven-segment
 * figures. The segment and shape tables are expanded once into glyphs; Read takes the most
 * frequent colour as background, then walks the strip from left to right, matching one whole glyph
 * at a time. Matching is exact, with no tolerance for scaling or blended edges. Only readings
 * closed by a degree sign reach the result. Guide works on text alone.
 */
#include <LedText.h>

#include <array>
#include <map>
#include <string_view>
#include <vector>

namespace BPrivate {

namespace {

// A rectangle of lit pixels in a glyph's box, edges inclusive.
struct Run
{
	int32 top;
	int32 bottom;
	int32 left;
	int32 right;
};

// The seven segments of a 7 x 15 figure, two pixels thick with bevelled
// ends, in the order a (top) to g (middle).
const std::vector<Run> kSegments[] = {
    {{0, 0, 1, 5}, {1, 1, 2, 4}},               // a
    {{1, 6, 6, 6}, {2, 5, 5, 5}},               // b
    {{8, 13, 6, 6}, {9, 12, 5, 5}},             // c
    {{14, 14, 1, 5}, {13, 13, 2, 4}},           // d
    {{8, 13, 0, 0}, {9, 12, 1, 1}},             // e
    {{1, 6, 0, 0}, {2, 5, 1, 1}},               // f
    {{7, 7, 1, 5}, {6, 6, 2, 4}, {8, 8, 2, 4}}, // g
};

struct GlyphShape
{
	std::string_view text;
	int32 width;
	// Segment letters for a digit, else the runs below.
	std::string_view segments;
	std::vector<Run> runs;
};

const GlyphShape kShapes[] = {
    {"0", 7, "abcdef", {}},
    {"1", 7, "bc", {}},
    {"2", 7, "abdeg", {}},
    {"3", 7, "abcdg", {}},
    {"4", 7, "bcfg", {}},
    {"5", 7, "acdfg", {}},
    {"6", 7, "acdefg", {}},
    {"7", 7, "abc", {}},
    {"8", 7, "abcdefg", {}},
    {"9", 7, "abcfg", {}},
    {".", 2, "", {{13, 14, 0, 1}}},
    // A ring without its corners.
    {"\xC2\xB0", 4, "", {{0, 0, 1, 2}, {3, 3, 1, 2}, {1, 2, 0, 0}, {1, 2, 3, 3}}},
};

constexpr std::string_view kDegree = "\xC2\xB0";

struct Glyph
{
	std::string_view text;
	int32 width;
	// Row-major, width x kGlyphHeight.
	std::vector<bool> lit;
	int32 firstLitColumn;
};

// The run has to lie inside the box: with a width of 7, a right edge of 7 would light column 0 of
// the next row.
void light(const Run& run, int32 width, std::vector<bool>* lit)
{
	for (int32 row = run.top; row <= run.bottom; row++) {
		for (int32 column = run.left; column <= run.right; column++)
			(*lit)[static_cast<size_t>(row * width + column)] = true;
	}
}

std::vector<Glyph> make_glyphs()
{
	std::vector<Glyph> glyphs;
	for (const GlyphShape& shape : kShapes) {
		Glyph glyph{shape.text, shape.width,
		            std::vector<bool>(static_cast<size_t>(shape.width * LedText::kGlyphHeight)),
		            shape.width};
		for (const char segment : shape.segments) {
			for (const Run& run : kSegments[segment - 'a'])
				light(run, shape.width, &glyph.lit);
		}
		for (const Run& run : shape.runs)
			light(run, shape.width, &glyph.lit);
		// Going from right to left, the last column stored is the leftmost lit one: 5 for "1",
		// whose segments b and c fill columns 5 and 6.
		for (int32 column = shape.width - 1; column >= 0; column--) {
			for (int32 row = 0; row < LedText::kGlyphHeight; row++) {
				if (glyph.lit[static_cast<size_t>(row * shape.width + column)])
					glyph.firstLitColumn = column;
			}
		}
		glyphs.push_back(std::move(glyph));
	}
	return glyphs;
}

const std::vector<Glyph>& glyphs()
{
	static const std::vector<Glyph> kGlyphs = make_glyphs();
	return kGlyphs;
}

// A pixel's red, green and blue; the strip is opaque.
uint32 colour_at(const IconPixmap& strip, int32 x, int32 y)
{
	const uint8* argb =
	    &strip.argb[static_cast<size_t>(y * strip.width + x) * IconPixmap::kBytesPerPixel];
	return (static_cast<uint32>(argb[1]) << 16) | (static_cast<uint32>(argb[2]) << 8) | argb[3];
}

uint32 background_of(const IconPixmap& strip)
{
	std::map<uint32, int32> counts;
	for (int32 y = 0; y < strip.height; y++) {
		for (int32 x = 0; x < strip.width; x++)
			counts[colour_at(strip, x, y)]++;
	}
	uint32 background = 0;
	int32 most = 0;
	for (const auto& [colour, count] : counts) {
		// Colours come in ascending order and only a higher count replaces the choice, so on a tie
		// the lowest colour value wins.
		if (count > most) {
			background = colour;
			most = count;
		}
	}
	return background;
}

bool column_blank(const IconPixmap& strip, int32 x, uint32 background)
{
	for (int32 y = 0; y < LedText::kGlyphHeight; y++) {
		if (colour_at(strip, x, y) != background)
			return false;
	}
	return true;
}

// Whether glyph stands with its box's left edge at x: its lit pixels all of
// one colour, the others all background.
bool glyph_at(const IconPixmap& strip, const Glyph& glyph, int32 x, uint32 background)
{
	if (x < 0 || x + glyph.width > strip.width)
		return false;
	bool litSeen = false;
	uint32 litColour = 0;
	for (int32 row = 0; row < LedText::kGlyphHeight; row++) {
		for (int32 column = 0; column < glyph.width; column++) {
			const uint32 colour = colour_at(strip, x + column, row);
			if (!glyph.lit[static_cast<size_t>(row * glyph.width + column)]) {
				if (colour != background)
					return false;
				continue;
			}
			// The first lit pixel of this glyph fixes the lit colour, so neighbouring glyphs may
			// differ in colour but one glyph may not mix two.
			if (colour == background || (litSeen && colour != litColour))
				return false;
			litSeen = true;
			litColour = colour;
		}
	}
	return true;
}

} // namespace

std::string LedText::Read(const IconPixmap& strip)
{
	if (strip.height < kGlyphHeight || strip.width <= 0)
		return "";
	const uint32 background = background_of(strip);
	std::string text;
	std::string reading;
	int32 x = 0;
	while (x < strip.width) {
		if (column_blank(strip, x, background)) {
			x++;
			continue;
		}
		const Glyph* found = nullptr;
		for (const Glyph& glyph : glyphs()) {
			// x is the first lit column, not the box's edge: a "1" seen at 12 has its box at 7.
			if (glyph_at(strip, glyph, x - glyph.firstLitColumn, background)) {
				found = &glyph;
				break;
			}
		}
		// An unknown shape ends the walk: readings already closed are still returned, while
		// characters since the last degree sign are dropped.
		if (found == nullptr)
			break;
		reading += found->text;
		// x moves to the box's right edge: for a "1" seen at 12, 12 + 7 - 5 = 14.
		x += found->width - found->firstLitColumn;
		if (found->text == kDegree) {
			text += (text.empty() ? "" : " ") + reading;
			reading.clear();
		}
	}
	return text;
}

std::string LedText::Guide(const std::string& text)
{
	std::string guide = text;
	// "45.0°" gives "88.8°": the two bytes of the degree sign lie outside '0' to '9' and stay as
	// they are.
	for (char& c : guide) {
		if (c >= '0' && c <= '9')
			c = '8';
	}
	return guide;
}

} // namespace BPrivate
