// The glyph description: how shapes compose, and the faults it reports.
#include <GlyphDescription.h>

#include <gtest/gtest.h>

using BPrivate::Glyph;
using BPrivate::GlyphDescription;

namespace {

// Turns a glyph into one string per row, so expected shapes can be written as text and a failed
// comparison shows both pictures.
std::vector<std::string> picture_of(const Glyph& glyph)
{
	std::vector<std::string> rows;
	for (int32 row = 0; row < glyph.height; row++) {
		std::string line;
		for (int32 column = 0; column < glyph.width; column++)
			line += glyph.IsLit(row, column) ? '#' : '.';
		rows.push_back(line);
	}
	return rows;
}

} // namespace

TEST(GlyphDescription, ComposesShapesFromRunsRectanglesAndRings)
{
	const char* text = R"(# a comment line

shape bar: row 1 cols 0-2     # a comment after a shape
shape post: col 3 rows 0-2
shape block: rows 0-1 col 0
shape ring: ring rows 0-2 cols 0-2
glyph T 4x3: bar post
glyph B 4x3: block bar
glyph R 3x3: ring
)";
	GlyphDescription description;
	ASSERT_EQ(description.Parse(text), B_OK) << description.Error();
	ASSERT_EQ(description.Glyphs().size(), 3u);

	// In T, bar lights row 1 columns 0 to 2 and post adds column 3 in all three rows, so only row
	// 1 is full. In B, block and bar both light row 1 column 0, which simply stays lit.
	const std::vector<std::string> t = {"...#", "####", "...#"};
	const std::vector<std::string> b = {"#...", "###.", "...."};
	// A ring lights the border of its box without the corners, so a 3x3 box leaves the corners and
	// the centre dark.
	const std::vector<std::string> r = {".#.", "#.#", ".#."};
	EXPECT_EQ(description.Glyphs()[0].name, "T");
	EXPECT_EQ(picture_of(description.Glyphs()[0]), t);
	EXPECT_EQ(picture_of(description.Glyphs()[1]), b);
	EXPECT_EQ(picture_of(description.Glyphs()[2]), r);
}

TEST(GlyphDescription, ReportsTheFaultAndItsLine)
{
	struct Case
	{
		const char* text;
		const char* error;
	};
	const Case cases[] = {
	    {"glyph A 2x2: nothing", "line 1: unknown shape \"nothing\""},
	    {"shape s: row 0 cols 0-2\nglyph A 2x2: s", "line 2: shape \"s\" does not fit glyph \"A\""},
	    {"shape s: row 0", "line 1: bad run \"row 0\""},
	    {"shape s: row 0 cols 2-1", "line 1: bad run \"row 0 cols 2-1\""},
	    {"shape s: row 0 row 1", "line 1: bad run \"row 0 row 1\""},
	    {"shape s: row -1 cols 0", "line 1: bad run \"row -1 cols 0\""},
	    {"shape s: row 99999 cols 0", "line 1: bad run \"row 99999 cols 0\""},
	    {"shape s: row 0 cols 0,", "line 1: bad run \"\""},
	    {"shape s: row 0 cols 0\nshape s: row 1 cols 0", "line 2: shape \"s\" defined twice"},
	    {"shape s: row 0 cols 0\nglyph A 1x1: s\n\nglyph A 1x1: s",
	     "line 4: glyph \"A\" defined twice"},
	    {"shape s: row 0 cols 0\nglyph A 0x3: s", "line 2: expected \"glyph NAME WIDTHxHEIGHT:\""},
	    {"shape s: row 0 cols 0\nglyph A 1x1:", "line 2: glyph \"A\" lights no shape"},
	    {"circle c: row 0 cols 0", "line 1: expected \"shape\" or \"glyph\""},
	    {"shape s row 0 cols 0", "line 1: expected \"shape NAME: ...\" or \"glyph NAME WxH: ...\""},
	    {"# nothing but a comment\n", "no glyphs"},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		GlyphDescription description;
		EXPECT_EQ(description.Parse(test.text), B_BAD_DATA);
		EXPECT_EQ(description.Error(), test.error);
		// Nothing parsed before the fault may remain, as in the cases where a valid glyph A comes
		// first.
		EXPECT_TRUE(description.Glyphs().empty());
	}
}
