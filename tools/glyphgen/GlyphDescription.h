// The LED glyphs as a readable description: named shapes made of pixel
// runs, and glyphs that light the union of some shapes. The text format:
//
//   shape NAME: RUN, RUN, ...
//   glyph NAME WIDTHxHEIGHT: SHAPE SHAPE ...
//
// A run is a rectangle, "row 0 cols 1-5" or "rows 13-14 cols 0-1" (row and
// rows, col and cols mean the same; a single number is a range of one), or
// with "ring" in front only that rectangle's outline without its corners.
// Rows count from the top, columns from the left, both from 0. '#' starts a
// comment; blank lines are ignored.
#ifndef _GLYPH_DESCRIPTION_H
#define _GLYPH_DESCRIPTION_H

#include <SupportDefs.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace BPrivate {

struct PixelRun
{
	int32 firstRow, lastRow;
	int32 firstColumn, lastColumn;
	bool ring;

	bool Contains(int32 row, int32 column) const;
};

struct Glyph
{
	std::string name;
	int32 width = 0;
	int32 height = 0;
	// Row by row from the top, width entries each.
	std::vector<bool> lit;

	bool IsLit(int32 row, int32 column) const { return lit[row * width + column]; }
};

class GlyphDescription
{
public:
	// B_BAD_DATA with Error() naming the line and the fault.
	[[nodiscard]] status_t Parse(std::string_view text);

	// In the order of their lines.
	const std::vector<Glyph>& Glyphs() const { return mGlyphs; }
	const std::string& Error() const { return mError; }

private:
	status_t _ParseLine(std::string_view line);
	status_t _ParseShape(std::string_view head, std::string_view body);
	status_t _ParseGlyph(std::string_view head, std::string_view body);
	status_t _Fail(const std::string& message);

	std::map<std::string, std::vector<PixelRun>, std::less<>> mShapes;
	std::vector<Glyph> mGlyphs;
	std::string mError;
	int32 mLine = 0;
};

} // namespace BPrivate

#endif // _GLYPH_DESCRIPTION_H
