// What the tray item should show, built from the LED glyph table: the seven
// segments and which digits light them, the period and the degree ring. A
// picture has one character a pixel: '.' the tray, and the character given
// for each placed glyph, so one legend maps them to colours.
//
//	ItemPicture picture(62);
//	picture.Place('4', 0, 'D').Place('5', 9, 'D').Place(kDegree, 18, 'D');
//	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), kLegend));
#ifndef EXPECTED_ITEM_H
#define EXPECTED_ITEM_H

#include <GraphicsDefs.h>
#include <SupportDefs.h>

#include <map>
#include <string>
#include <vector>

// The glyph for the degree sign in Place().
constexpr char kDegree = 'o';

constexpr int32 kItemHeight = 17;

constexpr rgb_color kTrayColor = {216, 216, 216, 255};
// The digit colours of the default settings, as the screen shows them.
constexpr rgb_color kNormalColor = {0, 0, 230, 255};
constexpr rgb_color kWarnColor = {250, 250, 0, 255};
constexpr rgb_color kDangerColor = {250, 0, 0, 255};

inline const std::map<char, rgb_color> kLegend = {
    {'.', kTrayColor}, {'N', kNormalColor}, {'W', kWarnColor}, {'D', kDangerColor}};

// A glyph with its top-left corner at column x, lit in color.
struct PlacedGlyph
{
	char glyph;
	int32 x;
	char color;
};

class ItemPicture
{
public:
	explicit ItemPicture(int32 width) : mRows(kItemHeight, std::string(width, '.')) {}
	ItemPicture(int32 width, const std::vector<PlacedGlyph>& glyphs) : ItemPicture(width)
	{
		for (const PlacedGlyph& placed : glyphs)
			Place(placed.glyph, placed.x, placed.color);
	}

	// Lights the glyph's pixels with its top-left corner at column x of the
	// top row; whatever falls beyond the right edge is cut off.
	ItemPicture& Place(char glyph, int32 x, char color)
	{
		for (const Run& run : _RunsOf(glyph)) {
			for (int32 row = run.top; row <= run.bottom; row++) {
				for (int32 column = run.left; column <= run.right; column++)
					_Light(x + column, row, color);
			}
		}
		return *this;
	}

	const std::vector<std::string>& Rows() const { return mRows; }

private:
	// A rectangle of lit pixels, inclusive rows and columns.
	struct Run
	{
		int32 top, bottom, left, right;
	};

	static std::vector<Run> _Segment(char segment)
	{
		switch (segment) {
		case 'a':
			return {{0, 0, 1, 5}, {1, 1, 2, 4}};
		case 'b':
			return {{1, 6, 6, 6}, {2, 5, 5, 5}};
		case 'c':
			return {{8, 13, 6, 6}, {9, 12, 5, 5}};
		case 'd':
			return {{14, 14, 1, 5}, {13, 13, 2, 4}};
		case 'e':
			return {{8, 13, 0, 0}, {9, 12, 1, 1}};
		case 'f':
			return {{1, 6, 0, 0}, {2, 5, 1, 1}};
		case 'g':
			return {{7, 7, 1, 5}, {6, 6, 2, 4}, {8, 8, 2, 4}};
		}
		return {};
	}

	static std::vector<Run> _RunsOf(char glyph)
	{
		static const char* const kDigitSegments[] = {
		    "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcfg"};
		if (glyph == '.')
			return {{13, 14, 0, 1}};
		if (glyph == kDegree)
			return {{0, 0, 1, 2}, {1, 2, 0, 0}, {1, 2, 3, 3}, {3, 3, 1, 2}};
		std::vector<Run> runs;
		if (glyph >= '0' && glyph <= '9') {
			for (const char* segment = kDigitSegments[glyph - '0']; *segment != 0; segment++) {
				for (const Run& run : _Segment(*segment))
					runs.push_back(run);
			}
		}
		return runs;
	}

	void _Light(int32 x, int32 y, char color)
	{
		if (x >= 0 && x < static_cast<int32>(mRows[y].size()))
			mRows[y][x] = color;
	}

	std::vector<std::string> mRows;
};

#endif // EXPECTED_ITEM_H
