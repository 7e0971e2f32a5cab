/*
 * Reads the glyph text line by line and rasterises each glyph as soon as its line is parsed. Small
 * helpers cut the text into views and numbers; Parse() hands each line, less its comment, to the
 * shape or glyph parser. Shapes are kept by name as lists of runs, and a glyph line looks them up,
 * so a shape must stand above the glyphs that use it. The first fault ends the parse: _Fail()
 * records the message with the current line number, and Parse() drops what was gathered.
 */
#include "GlyphDescription.h"

#include <charconv>

namespace BPrivate {

namespace {

constexpr int32 kMaximumSide = 1024;

// Answers a view into the caller's text, as split() and words() do, so that text must outlive the
// results.
std::string_view trimmed(std::string_view text)
{
	size_t first = text.find_first_not_of(" \t\r");
	if (first == std::string_view::npos)
		return {};
	size_t last = text.find_last_not_of(" \t\r");
	return text.substr(first, last - first + 1);
}

// Empty parts are kept: "a,,b" gives three. Line counting relies on this for blank lines, and an
// empty run between commas reaches parse_run(), which refuses it.
std::vector<std::string_view> split(std::string_view text, char separator)
{
	std::vector<std::string_view> parts;
	size_t start = 0;
	while (true) {
		size_t end = text.find(separator, start);
		// On the last part end is npos, and end - start is then larger than what remains; substr()
		// cuts it to the rest of the text.
		parts.push_back(trimmed(text.substr(start, end - start)));
		if (end == std::string_view::npos)
			return parts;
		start = end + 1;
	}
}

std::vector<std::string_view> words(std::string_view text)
{
	std::vector<std::string_view> result;
	for (std::string_view part : split(text, ' ')) {
		if (!part.empty())
			result.push_back(part);
	}
	return result;
}

bool parse_number(std::string_view text, int32* value)
{
	// Four characters allow at most 9999, so later sums and products of these numbers stay far
	// inside int32.
	if (text.empty() || text.size() > 4)
		return false;
	auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
	// The whole text must be used up, so "12a" fails; from_chars accepts a minus sign, so negative
	// values are refused separately.
	return error == std::errc() && end == text.data() + text.size() && *value >= 0;
}

// "A-B" or a single "A".
bool parse_range(std::string_view text, int32* first, int32* last)
{
	size_t dash = text.find('-');
	if (dash == std::string_view::npos) {
		if (!parse_number(text, first))
			return false;
		*last = *first;
		return true;
	}
	// A reversed range such as "5-1" is refused, which lets the loops over a run count upwards.
	return parse_number(text.substr(0, dash), first) && parse_number(text.substr(dash + 1), last) &&
	       *first <= *last;
}

bool parse_run(std::string_view text, PixelRun* run)
{
	std::vector<std::string_view> tokens = words(text);
	run->ring = !tokens.empty() && tokens.front() == "ring";
	if (run->ring)
		tokens.erase(tokens.begin());
	// What remains must be two pairs of axis and range, for example "rows", "13-14", "cols",
	// "0-1".
	if (tokens.size() != 4)
		return false;

	// The flags let the axes come in either order but not twice: in "row 0 row 1" the second "row"
	// matches neither branch and fails.
	bool haveRows = false, haveColumns = false;
	for (size_t i = 0; i < tokens.size(); i += 2) {
		std::string_view axis = tokens[i];
		if ((axis == "row" || axis == "rows") && !haveRows) {
			haveRows = parse_range(tokens[i + 1], &run->firstRow, &run->lastRow);
			if (!haveRows)
				return false;
		} else if ((axis == "col" || axis == "cols") && !haveColumns) {
			haveColumns = parse_range(tokens[i + 1], &run->firstColumn, &run->lastColumn);
			if (!haveColumns)
				return false;
		} else
			return false;
	}
	return haveRows && haveColumns;
}

bool parse_size(std::string_view text, int32* width, int32* height)
{
	size_t cross = text.find('x');
	// Zero is refused along with sides over kMaximumSide, so "0x8" and "1025x8" both fail while
	// "1024x8" passes.
	return cross != std::string_view::npos && parse_number(text.substr(0, cross), width) &&
	       parse_number(text.substr(cross + 1), height) && *width > 0 && *height > 0 &&
	       *width <= kMaximumSide && *height <= kMaximumSide;
}

} // namespace

bool PixelRun::Contains(int32 row, int32 column) const
{
	if (row < firstRow || row > lastRow || column < firstColumn || column > lastColumn)
		return false;
	if (!ring)
		return true;
	bool onRowEdge = row == firstRow || row == lastRow;
	bool onColumnEdge = column == firstColumn || column == lastColumn;
	// True on exactly one kind of edge: corners lie on both and inner pixels on neither. For rows
	// 0-2 and columns 0-2, (0,1) is lit but (0,0) and (1,1) are not. A ring one row high keeps the
	// row without its two ends.
	return onRowEdge != onColumnEdge;
}

status_t GlyphDescription::Parse(std::string_view text)
{
	// Everything is reset first, so one object can parse several texts in turn.
	mShapes.clear();
	mGlyphs.clear();
	mError.clear();
	mLine = 0;
	for (std::string_view line : split(text, '\n')) {
		mLine++;
		// Without a '#', find() answers npos and substr() keeps the whole line.
		status_t status = _ParseLine(line.substr(0, line.find('#')));
		if (status != B_OK) {
			// No half-read result stays visible after a failure; mError is kept for the caller.
			mShapes.clear();
			mGlyphs.clear();
			return status;
		}
	}
	if (mGlyphs.empty()) {
		// A fault of the whole text, not of its last line.
		mLine = 0;
		return _Fail("no glyphs");
	}
	return B_OK;
}

status_t GlyphDescription::_ParseLine(std::string_view line)
{
	line = trimmed(line);
	if (line.empty())
		return B_OK;
	size_t colon = line.find(':');
	if (colon == std::string_view::npos)
		return _Fail("expected \"shape NAME: ...\" or \"glyph NAME WxH: ...\"");
	std::vector<std::string_view> head = words(line.substr(0, colon));
	std::string_view body = line.substr(colon + 1);
	if (!head.empty() && head.front() == "shape")
		return _ParseShape(line.substr(0, colon), body);
	if (!head.empty() && head.front() == "glyph")
		return _ParseGlyph(line.substr(0, colon), body);
	return _Fail("expected \"shape\" or \"glyph\"");
}

status_t GlyphDescription::_ParseShape(std::string_view head, std::string_view body)
{
	std::vector<std::string_view> tokens = words(head);
	if (tokens.size() != 2)
		return _Fail("expected \"shape NAME:\"");
	// The map's std::less<> lets find() take a string_view without building a std::string.
	if (mShapes.find(tokens[1]) != mShapes.end())
		return _Fail("shape \"" + std::string(tokens[1]) + "\" defined twice");

	std::vector<PixelRun> runs;
	for (std::string_view text : split(body, ',')) {
		// The fields have no initial values; parse_run() answers true after it has set all five.
		PixelRun run;
		if (!parse_run(text, &run))
			return _Fail("bad run \"" + std::string(text) + "\"");
		runs.push_back(run);
	}
	mShapes.emplace(std::string(tokens[1]), std::move(runs));
	return B_OK;
}

status_t GlyphDescription::_ParseGlyph(std::string_view head, std::string_view body)
{
	std::vector<std::string_view> tokens = words(head);
	Glyph glyph;
	if (tokens.size() != 3 || !parse_size(tokens[2], &glyph.width, &glyph.height))
		return _Fail("expected \"glyph NAME WIDTHxHEIGHT:\"");
	glyph.name = tokens[1];
	for (const Glyph& other : mGlyphs) {
		if (other.name == glyph.name)
			return _Fail("glyph \"" + glyph.name + "\" defined twice");
	}

	// Sides of at most 1024 keep the product at 1048576 or less, so the int32 multiplication
	// cannot overflow.
	glyph.lit.assign(glyph.width * glyph.height, false);
	std::vector<std::string_view> shapeNames = words(body);
	if (shapeNames.empty())
		return _Fail("glyph \"" + glyph.name + "\" lights no shape");
	for (std::string_view shapeName : shapeNames) {
		auto shape = mShapes.find(shapeName);
		if (shape == mShapes.end())
			return _Fail("unknown shape \"" + std::string(shapeName) + "\"");
		for (const PixelRun& run : shape->second) {
			// Checking the upper ends is enough, since parsed ranges are never negative or
			// reversed. In a glyph 5 high, row 4 fits and row 5 fails; without this check the
			// writes below could leave the vector.
			if (run.lastRow >= glyph.height || run.lastColumn >= glyph.width) {
				return _Fail("shape \"" + std::string(shapeName) + "\" does not fit glyph \"" +
				             glyph.name + "\"");
			}
			// Pixels are set and never cleared, so overlapping runs and shapes add up to their
			// union.
			for (int32 row = run.firstRow; row <= run.lastRow; row++) {
				for (int32 column = run.firstColumn; column <= run.lastColumn; column++) {
					if (run.Contains(row, column))
						glyph.lit[row * glyph.width + column] = true;
				}
			}
		}
	}
	mGlyphs.push_back(std::move(glyph));
	return B_OK;
}

status_t GlyphDescription::_Fail(const std::string& message)
{
	// Line numbers start at 1; 0 marks a fault of the text as a whole and leaves out the prefix.
	mError = mLine > 0 ? "line " + std::to_string(mLine) + ": " + message : message;
	return B_BAD_DATA;
}

} // namespace BPrivate
