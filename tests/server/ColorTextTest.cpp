// Colours named by text that another program drops.
#include <ColorText.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Feeds each text to parse_color_text and checks both its answer and the colour it leaves behind.
// Accepted are # with three or six hex digits and rgb() with three whole numbers up to 255, with
// blanks allowed around them.
struct Case
{
	const char* text;
	bool names;
	rgb_color color;
};

// In the short form each digit is doubled: #f80 means ff, 88, 00, which is 255, 136, 0.
const Case kCases[] = {
    {"#ff8000", true, {255, 128, 0, 255}},
    {"#FfA0c8", true, {255, 160, 200, 255}},
    {"#f80", true, {255, 136, 0, 255}},
    {"  #000000\r\n", true, {0, 0, 0, 255}},
    {"rgb(1, 2, 3)", true, {1, 2, 3, 255}},
    {"rgb(255,0,16)", true, {255, 0, 16, 255}},
    {" rgb( 10 , 20 , 30 ) ", true, {10, 20, 30, 255}},
    {"", false, {}},
    {"#", false, {}},
    {"#ff80", false, {}},
    {"#ff80001", false, {}},
    {"#ggg", false, {}},
    {"#+f+f+f", false, {}},
    {"ff8000", false, {}},
    {"red", false, {}},
    {"rgb(256, 0, 0)", false, {}},
    {"rgb(-1, 0, 0)", false, {}},
    {"rgb(1, 2)", false, {}},
    {"rgb(1, 2, 3, 4)", false, {}},
    {"rgb(1, 2, 3", false, {}},
    {"rgb(1, , 3)", false, {}},
    {"rgb(1.5, 2, 3)", false, {}},
    {"#ff8000 and more", false, {}},
};

TEST(ColorText, NamesAColourOnlyInTheWholeText)
{
	for (const Case& test : kCases) {
		SCOPED_TRACE(std::string("\"") + test.text + "\"");
		// A value no case expects, so a rejected text must leave the colour untouched and an
		// accepted one must set alpha too.
		rgb_color color = {7, 7, 7, 7};
		EXPECT_EQ(BPrivate::parse_color_text(test.text, &color), test.names);
		if (test.names)
			EXPECT_EQ(color, test.color);
		else
			EXPECT_EQ(color, rgb_color({7, 7, 7, 7}));
	}
}

} // namespace
