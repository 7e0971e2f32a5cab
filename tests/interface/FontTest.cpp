/*
 * Checks BFont's metrics, sizes and family lookup against the design values of the DejaVu faces,
 * then the UTF-8 decoder in FontCache.h. Most tests copy a system font, change the copy and
 * compare its measurements with numbers scaled from design units. The expected values hold only
 * when those exact faces are installed, which one test confirms by asking the loaded face for its
 * names.
 */
#include <Font.h>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "FontCache.h"

namespace {

// DejaVu Sans and DejaVu Sans Bold share these design metrics (2048 units per
// em): ascender 1901, descender -483, line height 2384.
struct HeightCase
{
	const BFont* font;
	float size;
	font_height expected;
};

TEST(FontTest, HeightsAreTheDesignMetricsScaledToPixels)
{
	// Each value is design units × size / 2048, without rounding: 1901 × 10 / 2048 = 9.28. Descent
	// comes out positive although the design value is negative. Leading is what the line height
	// adds to the two: 2384 - 1901 - 483 = 0.
	const HeightCase cases[] = {
	    {be_plain_font, 10, {9.2822265625f, 2.3583984375f, 0}},
	    {be_plain_font, 12, {11.138671875f, 2.830078125f, 0}},
	    {be_bold_font, 10, {9.2822265625f, 2.3583984375f, 0}},
	    {be_bold_font, 12, {11.138671875f, 2.830078125f, 0}},
	};
	for (const HeightCase& c : cases) {
		SCOPED_TRACE(c.size);
		// The system fonts are shared and const, so the size is set on a copy.
		BFont font(c.font);
		font.SetSize(c.size);
		font_height height;
		font.GetHeight(&height);
		EXPECT_FLOAT_EQ(height.ascent, c.expected.ascent);
		EXPECT_FLOAT_EQ(height.descent, c.expected.descent);
		EXPECT_FLOAT_EQ(height.leading, c.expected.leading);
	}
}

// The length counts bytes; -1 measures up to the terminating zero.
struct WidthCase
{
	const BFont* font;
	float size;
	const char* text;
	int32 length;
	float expected;
};

// The advances are summed and then scaled, with no rounding per glyph: "99.99k" is 4 × 1303 + 651
// + 1186 = 7049 units, or 34.42 pixels at size 10. A length of 2 measures just "99", and a zero
// byte ends the text even within the given length.
TEST(FontTest, StringWidthSumsDesignAdvances)
{
	// Advances in design units: plain digits 1303, '.' 651, 'k' 1186, degree
	// sign 1024; bold C 1503, u 1458, r 1010, e 1389, n 1458, t 979, M 2038,
	// a 1382, x 1321, '.' 778.
	const WidthCase cases[] = {
	    {be_plain_font, 10, "99.99k", -1, 34.4189453125f},
	    {be_plain_font, 12, "99.99k", -1, 41.302734375f},
	    {be_plain_font, 10, "99.9\xc2\xb0", -1, 27.265625f},
	    {be_plain_font, 12, "99.9\xc2\xb0", -1, 32.71875f},
	    {be_bold_font, 12, "Current", -1, 51.603515625f},
	    {be_bold_font, 12, "Max.", -1, 32.337890625f},
	    {be_plain_font, 10, "99.99k", 2, 12.724609375f},
	    {be_plain_font, 10,
	     "9\0"
	     "9",
	     3, 6.3623046875f},
	    {be_plain_font, 10, "", -1, 0},
	    {be_plain_font, 10, nullptr, -1, 0},
	};
	for (const WidthCase& c : cases) {
		SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
		BFont font(c.font);
		font.SetSize(c.size);
		EXPECT_FLOAT_EQ(font.StringWidth(c.text, c.length), c.expected);
	}
}

TEST(FontTest, SystemFontsAreDejaVuAtTwelvePixels)
{
	struct
	{
		const BFont* font;
		const char* family;
		const char* style;
	} cases[] = {
	    {be_plain_font, "DejaVu Sans", "Book"},
	    {be_bold_font, "DejaVu Sans", "Bold"},
	    {be_fixed_font, "DejaVu Sans Mono", "Book"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.style);
		font_family family;
		font_style style;
		c.font->GetFamilyAndStyle(&family, &style);
		EXPECT_STREQ(family, c.family);
		EXPECT_STREQ(style, c.style);
		EXPECT_EQ(c.font->Size(), 12);
		// The face really found on this machine, not just the name asked for.
		EXPECT_STREQ(BPrivate::FontCache::FamilyName(c.font->_Face()), c.family);
		EXPECT_STREQ(BPrivate::FontCache::StyleName(c.font->_Face()), c.style);
	}
	// A default font equals the plain system font, which later tests rely on.
	EXPECT_TRUE(BFont() == *be_plain_font);
	EXPECT_TRUE(BFont() != *be_bold_font);
}

TEST(FontTest, SetSizeClampsToTheUsableRange)
{
	// Negative and NaN sizes become 0, and one that is too large becomes the maximum.
	const struct
	{
		float given;
		float kept;
	} cases[] = {{10.5f, 10.5f}, {-1, 0}, {NAN, 0}, {5000, BFont::kMaxSize}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.given);
		BFont font;
		font.SetSize(c.given);
		EXPECT_EQ(font.Size(), c.kept);
	}
}

TEST(FontTest, UnknownFamilyLeavesTheFontUnchanged)
{
	BFont font;
	EXPECT_EQ(font.SetFamilyAndStyle("No Such Family Anywhere", "Book"), B_NAME_NOT_FOUND);
	EXPECT_TRUE(font == *be_plain_font);

	EXPECT_EQ(font.SetFamilyAndStyle("DejaVu Sans", "Bold"), B_OK);
	font_style style;
	font.GetFamilyAndStyle(nullptr, &style);
	EXPECT_STREQ(style, "Bold");
	// The size stays 12 when the style changes: 5519 × 12 / 2048 = 32.34.
	EXPECT_FLOAT_EQ(font.StringWidth("Max."), 32.337890625f);
}

TEST(FontTest, Utf8DecodingNeverOverReadsAndReplacesMalformedBytes)
{
	constexpr uint32 kBad = 0xfffd;
	// "end" is the number of bytes that may be read. A malformed sequence gives U+FFFD and
	// consumes one byte, so a scan always moves on and can pick up again at the next byte: after a
	// lone 0xc2, the "A" is still read.
	const struct
	{
		const char* bytes;
		int32 end;
		uint32 codePoint;
		int32 consumed;
	} cases[] = {
	    {"A", 1, 'A', 1},
	    {"\xc2\xb0", 2, 0xb0, 2},
	    {"\xe2\x82\xac", 3, 0x20ac, 3},
	    {"\xf0\x9f\x98\x80", 4, 0x1f600, 4},
	    {"\xc2\xb0", 1, kBad, 1}, // cut by the length
	    {"\xc2"
	     "A",
	     2, kBad, 1},                     // continuation missing
	    {"\xb0", 1, kBad, 1},             // stray continuation
	    {"\xc0\x80", 2, kBad, 1},         // overlong
	    {"\xed\xa0\x80", 3, kBad, 1},     // surrogate
	    {"\xf4\x90\x80\x80", 4, kBad, 1}, // above U+10FFFF
	    {"\xff", 1, kBad, 1},
	};
	for (const auto& c : cases) {
		// Traced by number, since many of the byte strings are not valid text.
		SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
		int32 index = 0;
		EXPECT_EQ(BPrivate::NextCodePoint(c.bytes, c.end, index), c.codePoint);
		EXPECT_EQ(index, c.consumed);
	}
}

} // namespace
