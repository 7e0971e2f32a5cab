/*
 * Draws through a Painter into small in-memory bitmaps and compares the resulting pixels with
 * hand-computed values. The two table-driven suites blend a single pixel per case, one by bitmap
 * and one by solid fill, so each row isolates one drawing mode and its arithmetic. The picture
 * fixture checks geometry on a 4 by 4 bitmap drawn as rows of characters, and the text fixture
 * scans glyph pixels for colour and extent. In these tests the bitmap is prepared first, then the
 * painter's State() is set, then the drawing call runs, because a call uses the state it finds at
 * that moment.
 */
#include <Bitmap.h>
#include <Painter.h>

#include <Pixels.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

namespace {

using BPrivate::Painter;
using pixels::Flood;
using pixels::PictureEquals;
using pixels::PixelAt;
using pixels::SetPixel;

constexpr rgb_color kWhite = {255, 255, 255, 255};
// Differs from kWhite in alpha alone, which lets a select case show that alpha takes part in the
// comparison.
constexpr rgb_color kClearWhite = {255, 255, 255, 0};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kTint = {10, 20, 30, 255};
constexpr rgb_color kGreen = {0, 255, 0, 255};

// BRect edges are inclusive, so a size of n pixels runs from 0 to n - 1: Pixels(4, 1) is the
// rectangle (0, 0, 3, 0).
BRect Pixels(int32 width, int32 height)
{
	return BRect(0, 0, width - 1, height - 1);
}

// One source pixel drawn onto one destination pixel.
struct BitmapBlendCase
{
	const char* name;
	drawing_mode mode;
	alpha_function function;
	color_space sourceSpace;
	rgb_color source;
	rgb_color dest;
	rgb_color expected;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the namespace of BitmapBlendCase. Without it a failure would show the struct as raw
// bytes.
void PrintTo(const BitmapBlendCase& c, std::ostream* out)
{
	*out << c.name;
}

class PainterBitmapBlendTest : public testing::TestWithParam<BitmapBlendCase>
{
};

// Sets both pixels raw, draws the source over the destination at (0, 0) and compares all four
// components, so a wrong destination alpha fails as surely as a wrong colour.
TEST_P(PainterBitmapBlendTest, BlendsOnePixel)
{
	const BitmapBlendCase& c = GetParam();
	BBitmap source(Pixels(1, 1), c.sourceSpace);
	BBitmap dest(Pixels(1, 1), B_RGBA32);
	SetPixel(source, 0, 0, c.source);
	SetPixel(dest, 0, 0, c.dest);

	Painter painter(&dest);
	painter.State().drawingMode = c.mode;
	// Takes the alpha from the source pixels instead of from a constant. It is set for the copy
	// and over rows too, whose expected values follow from their mode.
	painter.State().sourceAlpha = B_PIXEL_ALPHA;
	painter.State().alphaFunction = c.function;
	painter.DrawBitmap(&source, BPoint(0, 0));

	// With alpha A = 128 + 128 * 127 / 255 = 191.75, CompositeHalfOnHalf expects red 255 * 128 / A
	// = 170.2 and blue 255 * 63.75 / A = 84.8, all cut down to 170, 84 and 191. On an opaque
	// destination the numbers fit a division by 256: CompositeOnOpaqueTruncates has 255 * 100 /
	// 256 = 99.6, giving 99 and not 100.
	EXPECT_EQ(PixelAt(dest, 0, 0), c.expected);
}

// Colours are (red, green, blue, alpha).
const BitmapBlendCase kBitmapBlendCases[] = {
    // Composite: source alpha 0, 255 and between over destination alpha 0, 255
    // and between.
    {"CompositeClearSourceKeepsDest",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {10, 20, 30, 0},
     {100, 150, 200, 128},
     {100, 150, 200, 128}},
    {"CompositeClearSourceOnClearDest",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {10, 20, 30, 0},
     {100, 150, 200, 0},
     {100, 150, 200, 0}},
    {"CompositeOpaqueSourceOnClear",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {10, 20, 30, 255},
     {100, 150, 200, 0},
     {10, 20, 30, 255}},
    {"CompositeOpaqueSourceOnHalf",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {10, 20, 30, 255},
     {100, 150, 200, 128},
     {10, 20, 30, 255}},
    {"CompositeOnOpaqueMixes",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {200, 100, 0, 64},
     {0, 100, 200, 255},
     {50, 100, 150, 255}},
    {"CompositeOnOpaqueTruncates",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {255, 0, 0, 100},
     {0, 0, 0, 255},
     {99, 0, 0, 255}},
    {"CompositeOnClearTakesSource",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {10, 20, 30, 77},
     {200, 200, 200, 0},
     {10, 20, 30, 77}},
    {"CompositeHalfOnHalf",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {255, 0, 0, 128},
     {0, 0, 255, 128},
     {170, 0, 84, 191}},
    {"CompositeMidOnMid",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGBA32,
     {40, 80, 120, 200},
     {200, 100, 50, 60},
     {49, 81, 115, 212}},
    // An RGB32 source counts its fourth byte as alpha.
    {"CompositeRgb32UsesFourthByte",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_RGB32,
     {255, 0, 0, 100},
     {0, 0, 0, 255},
     {99, 0, 0, 255}},
    // Overlay and over: the destination keeps its alpha unless the source is opaque.
    {"OverlayMixesKeepingDestAlpha",
     B_OP_ALPHA,
     B_ALPHA_OVERLAY,
     B_RGBA32,
     {40, 80, 120, 200},
     {200, 100, 50, 60},
     {75, 84, 104, 60}},
    {"OverMixesKeepingDestAlpha",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_RGBA32,
     {255, 0, 0, 100},
     {0, 0, 0, 40},
     {99, 0, 0, 40}},
    {"OverOpaqueCopiesAllBytes",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_RGBA32,
     {1, 2, 3, 255},
     {9, 9, 9, 0},
     {1, 2, 3, 255}},
    {"OverClearLeavesDest",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_RGBA32,
     {1, 2, 3, 0},
     {9, 9, 9, 9},
     {9, 9, 9, 9}},
    {"OverRgb32SkipsMagic",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_RGB32,
     B_TRANSPARENT_COLOR,
     {9, 9, 9, 9},
     {9, 9, 9, 9}},
    {"OverRgb32CopiesOthersWhole",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_RGB32,
     {0x77, 0x74, 0x77, 1},
     {9, 9, 9, 9},
     {0x77, 0x74, 0x77, 1}},
    // Copy is raw: alpha and the colour under it travel unchanged.
    {"CopyIsRaw", B_OP_COPY, B_ALPHA_OVERLAY, B_RGBA32, {1, 2, 3, 0}, {9, 9, 9, 255}, {1, 2, 3, 0}},
    {"CopyRgb32IsRaw",
     B_OP_COPY,
     B_ALPHA_OVERLAY,
     B_RGB32,
     {1, 2, 3, 4},
     {9, 9, 9, 255},
     {1, 2, 3, 4}},
};

// The lambda turns each row's name into the last part of the test name. GoogleTest needs these
// names to be unique within the suite and made of letters, digits and underscores, so a new row
// must follow that.
INSTANTIATE_TEST_SUITE_P(Modes, PainterBitmapBlendTest, testing::ValuesIn(kBitmapBlendCases),
                         [](const testing::TestParamInfo<BitmapBlendCase>& info) {
	                         return info.param.name;
                         });

// One solid FillRect onto one destination pixel.
struct FillCase
{
	const char* name;
	drawing_mode mode;
	alpha_function function;
	// Either solid high or solid low in these rows, which decides whether high or low is painted.
	// Select rows depend on both colours.
	pattern fill;
	rgb_color high;
	rgb_color low;
	rgb_color dest;
	rgb_color expected;
};

void PrintTo(const FillCase& c, std::ostream* out)
{
	*out << c.name;
}

class PainterFillTest : public testing::TestWithParam<FillCase>
{
};

// Same scheme as the bitmap test, but the colour comes from the painter's state and the source
// alpha setting is left at its default.
TEST_P(PainterFillTest, FillsOnePixel)
{
	const FillCase& c = GetParam();
	BBitmap dest(Pixels(1, 1), B_RGBA32);
	SetPixel(dest, 0, 0, c.dest);

	Painter painter(&dest);
	painter.State().drawingMode = c.mode;
	painter.State().alphaFunction = c.function;
	painter.State().highColor = c.high;
	painter.State().lowColor = c.low;
	painter.FillRect(Pixels(1, 1), c.fill);

	EXPECT_EQ(PixelAt(dest, 0, 0), c.expected);
}

// OverlayTruncatesEachTerm fits two separately truncated terms: red is 255 * 100 / 256 = 99, and
// blue is 255 * 155 / 256 = 154, where the weights 100 and 155 add up to 255. CompositeHalfOnHalf
// repeats the numbers of the bitmap table, so fills and bitmaps must agree on them.
const FillCase kFillCases[] = {
    // Solid copy and over fills write the colour's own alpha.
    {"CopyWritesHighAlpha",
     B_OP_COPY,
     B_ALPHA_OVERLAY,
     B_SOLID_HIGH,
     {1, 2, 3, 0},
     kWhite,
     kBlack,
     {1, 2, 3, 0}},
    {"CopyWritesLowAlpha",
     B_OP_COPY,
     B_ALPHA_OVERLAY,
     B_SOLID_LOW,
     kBlack,
     {216, 216, 216, 0},
     kBlack,
     {216, 216, 216, 0}},
    {"OverSolidLowPaintsLow",
     B_OP_OVER,
     B_ALPHA_OVERLAY,
     B_SOLID_LOW,
     kBlack,
     {4, 5, 6, 7},
     kWhite,
     {4, 5, 6, 7}},
    // Composite fills use the colour's alpha; a clear colour on a clear pixel
    // still hands over its components.
    {"CompositeHalfOnHalf",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_SOLID_HIGH,
     {255, 0, 0, 128},
     kWhite,
     {0, 0, 255, 128},
     {170, 0, 84, 191}},
    {"CompositeOnOpaque",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_SOLID_HIGH,
     {200, 100, 0, 64},
     kWhite,
     {0, 100, 200, 255},
     {50, 100, 150, 255}},
    {"CompositeClearOnClear",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_SOLID_HIGH,
     {10, 20, 30, 0},
     kWhite,
     {200, 200, 200, 0},
     {10, 20, 30, 0}},
    {"CompositeClearOnOpaque",
     B_OP_ALPHA,
     B_ALPHA_COMPOSITE,
     B_SOLID_HIGH,
     {10, 20, 30, 0},
     kWhite,
     {200, 150, 100, 255},
     {200, 150, 100, 255}},
    {"OverlayTruncatesEachTerm",
     B_OP_ALPHA,
     B_ALPHA_OVERLAY,
     B_SOLID_HIGH,
     {255, 0, 0, 100},
     kWhite,
     {0, 0, 255, 255},
     {99, 0, 154, 255}},
    // Select compares all four components and swaps colours whole.
    {"SelectHighBecomesLow", B_OP_SELECT, B_ALPHA_OVERLAY, B_SOLID_HIGH, kWhite, kTint, kWhite,
     kTint},
    {"SelectLowBecomesHigh", B_OP_SELECT, B_ALPHA_OVERLAY, B_SOLID_HIGH, kWhite, kTint, kTint,
     kWhite},
    {"SelectClearWhiteIsNotWhite", B_OP_SELECT, B_ALPHA_OVERLAY, B_SOLID_HIGH, kWhite, kTint,
     kClearWhite, kClearWhite},
    {"SelectClearLowSwapsAlphaToo",
     B_OP_SELECT,
     B_ALPHA_OVERLAY,
     B_SOLID_HIGH,
     kWhite,
     {1, 2, 3, 0},
     {1, 2, 3, 0},
     kWhite},
    {"SelectOtherStays", B_OP_SELECT, B_ALPHA_OVERLAY, B_SOLID_HIGH, kWhite, kTint, kGreen, kGreen},
    {"SelectSolidLowTouchesNothing", B_OP_SELECT, B_ALPHA_OVERLAY, B_SOLID_LOW, kWhite, kTint,
     kWhite, kWhite},
};

// Row names may repeat those of the bitmap table, as CompositeHalfOnHalf does, because the suite
// name keeps the full test names apart.
INSTANTIATE_TEST_SUITE_P(Modes, PainterFillTest, testing::ValuesIn(kFillCases),
                         [](const testing::TestParamInfo<FillCase>& info) {
	                         return info.param.name;
                         });

// A 4 × 4 destination cleared to '.' before each drawing.
class PainterPictureTest : public testing::Test
{
protected:
	PainterPictureTest() : mBitmap(Pixels(4, 4), B_RGBA32), mPainter(&mBitmap)
	{
		// Gives a known background, so that a pixel the drawing missed shows as '.' and not as
		// whatever a new bitmap holds.
		Flood(mBitmap, kLegend.at('.'));
		mPainter.State().highColor = kLegend.at('#');
		mPainter.State().lowColor = kLegend.at('o');
	}

	// Compares from the top left corner, one string per row and one character per pixel. The
	// result carries its own failure message, hence EXPECT_TRUE around it in the tests.
	testing::AssertionResult Shows(const std::vector<std::string>& picture)
	{
		return PictureEquals(mBitmap, 0, 0, picture, kLegend);
	}

	// Being const, the map is read with at(), which throws on a character it lacks, where
	// operator[] would not compile.
	const std::map<char, rgb_color> kLegend = {
	    {'.', {0, 0, 255, 255}}, {'#', {255, 0, 0, 255}}, {'o', {0, 255, 0, 255}}};
	// Must be declared before mPainter, which takes its address and is therefore also destroyed
	// before it.
	BBitmap mBitmap;
	Painter mPainter;
};

TEST_F(PainterPictureTest, FillCoversInclusiveEdges)
{
	// Columns 1 to 2 and rows 1 to 2 are both inclusive, so four pixels turn high.
	mPainter.FillRect(BRect(1, 1, 2, 2));
	EXPECT_TRUE(Shows({"....", ".##.", ".##.", "...."}));

	// Fractional edges are floored; a reversed rectangle draws nothing.
	mPainter.FillRect(BRect(0.5f, 3.2f, 3.9f, 3.9f), B_SOLID_LOW);
	mPainter.FillRect(BRect(2, 0, 1, 0));
	// 0.5 and 3.9 floor to columns 0 and 3, while 3.2 and 3.9 both floor to row 3, so the whole
	// bottom row is low. The reversed rectangle would have marked row 0.
	EXPECT_TRUE(Shows({"....", ".##.", ".##.", "oooo"}));
}

TEST_F(PainterPictureTest, OriginShiftsAndClipLimits)
{
	mPainter.State().origin = BPoint(1, 1);
	mPainter.State().clip = BRect(0, 0, 2, 3);
	// The origin moves the rectangle to (-4, 1, 11, 1), and the clip then cuts it to columns 0 to
	// 2. The clip itself is not shifted by the origin: if it were, it would begin at column 1 and
	// the row would read ".###".
	mPainter.FillRect(BRect(-5, 0, 10, 0));
	EXPECT_TRUE(Shows({"....", "###.", "....", "...."}));

	// A reversed clip is an empty one and blocks all drawing; it does not mean that there is no
	// clip.
	mPainter.State().clip = BRect(3, 3, 1, 1);
	mPainter.FillRect(BRect(0, 0, 3, 3));
	EXPECT_TRUE(Shows({"....", "###.", "....", "...."}));
}

TEST_F(PainterPictureTest, PatternsChooseColourPerPixel)
{
	// The mixed pattern is a checkerboard starting with high at (0, 0). In the default copy mode
	// its low pixels are painted as well, giving "#o#o".
	mPainter.FillRect(BRect(0, 0, 3, 1), B_MIXED_COLORS);
	// Over paints only the pattern's high pixels.
	mPainter.State().drawingMode = B_OP_OVER;
	mPainter.FillRect(BRect(0, 2, 3, 3), B_MIXED_COLORS);
	// The lower two rows keep '.' where the pattern is low, since over leaves those pixels alone.
	EXPECT_TRUE(Shows({"#o#o", "o#o#", "#.#.", ".#.#"}));
}

TEST_F(PainterPictureTest, StrokesAreOnePixelOnInclusiveEdges)
{
	mPainter.StrokeRect(BRect(0, 0, 3, 2));
	EXPECT_TRUE(Shows({"####", "#..#", "####", "...."}));

	Flood(mBitmap, kLegend.at('.'));
	// A rectangle with equal left and right collapses to a single column, and the next one, with
	// all edges equal, to a single pixel. Neither vanishes.
	mPainter.StrokeRect(BRect(1, 1, 1, 3));
	mPainter.StrokeRect(BRect(3, 3, 3, 3), B_SOLID_LOW);
	EXPECT_TRUE(Shows({"....", ".#..", ".#..", ".#.o"}));
}

TEST_F(PainterPictureTest, SelectStrokeTogglesEachPixelOnce)
{
	// Corners belong to two edges; touching them twice would swap them back.
	Flood(mBitmap, kLegend.at('#'));
	mPainter.State().drawingMode = B_OP_SELECT;
	mPainter.StrokeRect(BRect(0, 0, 3, 3));
	// Starting from all high, the 12 border pixels swap to low once and the 4 inner ones stay. An
	// even number of touches would leave a '#' at a corner.
	EXPECT_TRUE(Shows({"oooo", "o##o", "o##o", "oooo"}));
}

TEST_F(PainterPictureTest, WidePensGrowBothWays)
{
	mPainter.State().penSize = 3;
	mPainter.StrokeRect(BRect(1, 1, 2, 2));
	// A pen of 3 adds one pixel on each side of an edge: the edge at 1 covers 0 to 2 and the one
	// at 2 covers 1 to 3, so together they fill the bitmap.
	EXPECT_TRUE(Shows({"####", "####", "####", "####"}));
}

TEST_F(PainterPictureTest, LinesIncludeBothEnds)
{
	// Runs right to left, to show that the order of the end points doesn't matter. The diagonal
	// below it covers (0, 1), (1, 2) and (2, 3).
	mPainter.StrokeLine(BPoint(3, 0), BPoint(0, 0));
	mPainter.StrokeLine(BPoint(0, 1), BPoint(2, 3));
	EXPECT_TRUE(Shows({"####", "#...", ".#..", "..#."}));
}

TEST_F(PainterPictureTest, BitmapsAreCutToSourceDestAndClip)
{
	BBitmap source(Pixels(3, 3), B_RGBA32);
	Flood(source, kLegend.at('#'));
	// The odd centre pixel shows which part of the source landed where.
	SetPixel(source, 1, 1, kLegend.at('o'));

	mPainter.DrawBitmap(&source, BPoint(-1, -1));
	mPainter.DrawBitmap(&source, BPoint(2, 2));
	// Drawn at (-1, -1), source pixel (1, 1) lands on (0, 0). Drawn at (2, 2), it lands on (3, 3),
	// and the source's last row and column fall off the bitmap.
	EXPECT_TRUE(Shows({"o#..", "##..", "..##", "..#o"}));

	// A source rectangle picks a part; the smaller of the two sizes is drawn.
	Flood(mBitmap, kLegend.at('.'));
	// The source part is 2 by 2 and the destination 4 by 1, so 2 by 1 pixels are copied without
	// scaling.
	mPainter.DrawBitmap(&source, BRect(1, 1, 2, 2), BRect(0, 0, 3, 0));
	EXPECT_TRUE(Shows({"o#..", "....", "....", "...."}));
}

TEST_F(PainterPictureTest, BitmapDrawnIntoItselfReadsTheOldPixels)
{
	mPainter.FillRect(BRect(0, 0, 0, 3));
	// Columns 0 to 2 move one to the right over themselves. A plain left-to-right copy would read
	// the red it had just written and smear it across every column; only column 1 may turn red.
	mPainter.DrawBitmap(&mBitmap, BRect(0, 0, 2, 3), BRect(1, 0, 3, 3));
	EXPECT_TRUE(Shows({"##..", "##..", "##..", "##.."}));
}

TEST(PainterTest, UnsupportedTargetsAreLeftAlone)
{
	BBitmap gray(Pixels(4, 1), B_GRAY8);
	Painter grayPainter(&gray);
	grayPainter.FillRect(Pixels(4, 1));
	grayPainter.DrawString("1", BPoint(0, 0));
	EXPECT_EQ(static_cast<const uint8*>(gray.Bits())[0], 0);

	// A rectangle whose right and bottom are -1 holds no pixels, so this bitmap has no bits to
	// draw into.
	BBitmap invalid(BRect(0, 0, -1, -1), B_RGBA32);
	Painter invalidPainter(&invalid);
	invalidPainter.FillRect(Pixels(4, 4));
	// Converting NaN to an integer is undefined in C++, so a coordinate like this can't simply be
	// cast to a pixel position.
	invalidPainter.StrokeLine(BPoint(0, 0), BPoint(NAN, 3));
	Painter nullPainter(nullptr);
	// For the null target there is no pixel to inspect; the check is that the call returns.
	nullPainter.DrawBitmap(&gray, BPoint(0, 0));
	EXPECT_EQ(invalid.Bits(), nullptr);
}

class PainterTextTest : public testing::Test
{
protected:
	static constexpr int32 kWidth = 20;
	static constexpr int32 kHeight = 16;
	// The row on which the figures stand; rows below it stay free of ink for the strings used
	// here.
	static constexpr int32 kBaseline = 12;

	PainterTextTest() : mBitmap(Pixels(kWidth, kHeight), B_RGBA32), mPainter(&mBitmap)
	{
		// Green differs from the grey and brown text colours, so a pixel that is still green was
		// not touched.
		Flood(mBitmap, kGreen);
		mFont.SetSize(12);
	}

	BBitmap mBitmap;
	Painter mPainter;
	BFont mFont;
};

TEST_F(PainterTextTest, CopyBlendsFromHighIntoLow)
{
	mPainter.State().highColor = {0, 0, 0, 255};
	// Low differs from high in alpha as well as in grey level. In copy mode, partly covered pixels
	// blend towards this colour and not towards what is already in the bitmap.
	mPainter.State().lowColor = {245, 245, 245, 0};
	// The bytes c2 b0 are the UTF-8 degree sign, so the string has two characters in three bytes.
	// The result is the pen position after the text, which the state must hold too.
	const BPoint end = mPainter.DrawString(mFont, "1\xc2\xb0", BPoint(2, kBaseline));

	EXPECT_FLOAT_EQ(end.x, 2 + mFont.StringWidth("1\xc2\xb0"));
	EXPECT_EQ(end.y, kBaseline);
	EXPECT_EQ(mPainter.State().penLocation.x, end.x);

	int32 inked = 0;
	int32 solid = 0;
	int32 lowestInkedRow = -1;
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			const rgb_color pixel = PixelAt(mBitmap, x, y);
			if (pixel == kGreen)
				continue;
			SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
			// Every inked pixel lies between high and low, never toward the green.
			EXPECT_EQ(pixel.red, pixel.green);
			// High and low are both neutral greys, so a blend of the two keeps its three
			// components equal. Mixing in the green background would raise green alone.
			EXPECT_EQ(pixel.red, pixel.blue);
			EXPECT_LE(pixel.red, 245);
			// Ascent 11.14 and no descender: ink stays between row 1 and the base line.
			EXPECT_GE(y, 1);
			EXPECT_LE(y, kBaseline);
			EXPECT_GE(x, 2);
			inked++;
			// Counts pixels of full coverage, which must equal the high colour exactly, alpha
			// included.
			solid += pixel == mPainter.State().highColor;
			lowestInkedRow = std::max(lowestInkedRow, y);
		}
	}
	// Without these two counts the test would also pass if nothing had been drawn, since the
	// checks inside the loop run only for inked pixels.
	EXPECT_GT(inked, 10);
	EXPECT_GT(solid, 0);
	// The figure stands on the base line's own row.
	EXPECT_EQ(lowestInkedRow, kBaseline);
}

TEST_F(PainterTextTest, AlphaModeCompositesTheHighColourByCoverage)
{
	// On a fully clear background compositing takes over the source colour whole and puts the
	// coverage into alpha. A half-covered pixel is thus about (200, 100, 50, 128), with no
	// darkening towards the black underneath.
	Flood(mBitmap, {0, 0, 0, 0});
	mPainter.State().drawingMode = B_OP_ALPHA;
	mPainter.State().alphaFunction = B_ALPHA_COMPOSITE;
	mPainter.State().highColor = {200, 100, 50, 255};
	mPainter.DrawString(mFont, "8", BPoint(0, kBaseline));

	int32 opaque = 0;
	for (int32 y = 0; y < kHeight; y++) {
		for (int32 x = 0; x < kWidth; x++) {
			const rgb_color pixel = PixelAt(mBitmap, x, y);
			if (pixel.alpha == 0)
				continue;
			SCOPED_TRACE(testing::Message() << "(" << x << ", " << y << ")");
			EXPECT_EQ(pixel.red, 200);
			EXPECT_EQ(pixel.green, 100);
			EXPECT_EQ(pixel.blue, 50);
			// At least one pixel must be covered completely, which also proves that some text was
			// drawn.
			opaque += pixel.alpha == 255;
		}
	}
	EXPECT_GT(opaque, 0);
}

TEST_F(PainterTextTest, TextIsClippedAndBadInputDrawsNothing)
{
	// The figure would reach down to row 12, so a clip ending at row 5 has to cut through it.
	mPainter.State().clip = BRect(0, 0, kWidth - 1, 5);
	mPainter.DrawString(mFont, "1", BPoint(0, kBaseline));
	// A lone c2 is the first byte of a two-byte UTF-8 sequence with its second byte absent. The
	// null string and the NaN position below must leave the rows under the clip untouched as well.
	mPainter.DrawString(mFont, "\xc2", BPoint(-1000, kBaseline));
	mPainter.DrawString(mFont, nullptr, BPoint(0, kBaseline));
	mPainter.DrawString(mFont, "1", BPoint(NAN, kBaseline));
	for (int32 y = 6; y < kHeight; y++) {
		// ASSERT stops at the first wrong pixel, where EXPECT could report up to 200 of them.
		for (int32 x = 0; x < kWidth; x++)
			ASSERT_EQ(PixelAt(mBitmap, x, y), kGreen) << x << ", " << y;
	}
}

TEST(PainterTest, ThreadsDrawingTextConcurrentlyGetTheSamePixels)
{
	// A size no other test uses, so both threads render the glyphs afresh.
	constexpr float kFreshSize = 11.5f;
	const BRect bounds(0, 0, 49, 15);
	BBitmap first(bounds, B_RGBA32);
	BBitmap second(bounds, B_RGBA32);
	// Each thread has its own painter, font and bitmap, so what they can still share lies behind
	// DrawString.
	auto draw = [&](BBitmap* target) {
		Painter painter(target);
		BFont font;
		font.SetSize(kFreshSize);
		painter.DrawString(font, "99.99k 45.5\xc2\xb0", BPoint(1, 12));
	};
	std::thread one(draw, &first);
	std::thread other(draw, &second);
	// Both threads must have finished before the bits are read; joining also makes their writes
	// visible here.
	one.join();
	other.join();
	// Comparing the first bitmap's length is enough, as both have the same bounds and colour
	// space.
	EXPECT_EQ(memcmp(first.Bits(), second.Bits(), first.BitsLength()), 0);
	const auto* bytes = static_cast<const uint8*>(first.Bits());
	// Two blank bitmaps would be equal too, so some byte must be set.
	EXPECT_TRUE(std::any_of(bytes, bytes + first.BitsLength(), [](uint8 b) { return b != 0; }));
}

} // namespace
