/*
 * Draws tray strips from character art and checks the text read back from their pixels, then
 * checks the guide text made from a reading. The art is joined from figures, turned into ARGB
 * bytes and handed to the reader, so a case can spoil one pixel and show what is lost.
 */
#include <LedText.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using BPrivate::IconPixmap;
using BPrivate::LedText;

namespace {

// Figures 15 rows high, '#' and 'o' lit in two colours, '.' the tray.
using Art = std::vector<std::string>;

const Art kOne = {".......", "......#", ".....##", ".....##", ".....##",
                  ".....##", "......#", ".......", "......#", ".....##",
                  ".....##", ".....##", ".....##", "......#", "......."};
const Art kSeven = {".#####.", "..###.#", ".....##", ".....##", ".....##",
                    ".....##", "......#", ".......", "......#", ".....##",
                    ".....##", ".....##", ".....##", "......#", "......."};
const Art kPeriod = {"..", "..", "..", "..", "..", "..", "..", "..",
                     "..", "..", "..", "..", "..", "##", "##"};
const Art kDegree = {".oo.", "o..o", "o..o", ".oo.", "....", "....", "....", "....",
                     "....", "....", "....", "....", "....", "....", "...."};
const Art kGap = Art(15, "..");

Art beside(std::initializer_list<Art> figures)
{
	// Figures are appended row by row, so each must have 15 rows, as the gap has.
	Art row(15);
	for (const Art& figure : figures) {
		for (size_t y = 0; y < row.size(); y++)
			row[y] += figure[y];
	}
	return row;
}

// The art as an opaque strip with one more row of tray below, as an item
// taller than its figures draws.
IconPixmap strip_of(Art art)
{
	art.push_back(std::string(art[0].size(), '.'));
	IconPixmap strip;
	strip.width = static_cast<int32>(art[0].size());
	strip.height = static_cast<int32>(art.size());
	for (const std::string& row : art) {
		for (const char pixel : row) {
			if (pixel == '#')
				strip.argb.insert(strip.argb.end(), {255, 250, 0, 0});
			else if (pixel == 'o')
				strip.argb.insert(strip.argb.end(), {255, 0, 0, 230});
			else
				strip.argb.insert(strip.argb.end(), {255, 216, 216, 216});
		}
	}
	return strip;
}

Art with_pixel(Art art, size_t x, size_t y)
{
	art[y][x] = '#';
	return art;
}

} // namespace

TEST(LedText, ReadsTheFiguresTheStripShows)
{
	struct Case
	{
		const char* name;
		Art art;
		std::string text;
	};
	// Widths 7, 2, 7, 2 and 4 make 22 columns, with the 7 in columns 9 to 15. Pixel (12, 7)
	// therefore falls in its blank middle row. In the longer strip two gaps part the readings and
	// the second 7 starts at column 26, so (28, 7) spoils that reading and the first survives.
	const Art seventeen = beside({kOne, kGap, kSeven, kGap, kDegree});
	const Case cases[] = {
	    {"one reading", seventeen, "17°"},
	    {"two readings",
	     beside({seventeen, kGap, kGap, kSeven, kGap, kPeriod, kGap, kOne, kGap, kDegree}),
	     "17° 7.1°"},
	    {"a stray pixel in the 7", with_pixel(seventeen, 12, 7), ""},
	    {"a stray pixel in the second reading",
	     with_pixel(beside({seventeen, kGap, kGap, kSeven, kGap, kDegree}), 28, 7), "17°"},
	    {"figures without a degree sign", beside({kOne, kGap, kSeven}), ""},
	    {"nothing lit", Art(15, "......"), ""},
	};
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.name);
		EXPECT_EQ(LedText::Read(strip_of(entry.art)), entry.text);
	}
	// Lower than a figure: nothing to read.
	IconPixmap low = strip_of(seventeen);
	// The bytes are cut to match the height, so the strip is consistent and merely too low.
	low.height = 14;
	low.argb.resize(static_cast<size_t>(low.width) * 14 * IconPixmap::kBytesPerPixel);
	EXPECT_EQ(LedText::Read(low), "");
}

TEST(LedText, TheGuideIsTheTextAtItsWidest)
{
	// Digits become 8; the other characters stay.
	EXPECT_EQ(LedText::Guide("17° 5.1°"), "88° 8.8°");
	EXPECT_EQ(LedText::Guide(""), "");
}
