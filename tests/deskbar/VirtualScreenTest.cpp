// The host's virtual screen for pictures: --screen sizes it, and --scale
// enlarges what the script's snapshots show.
#include <DeskbarOptions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "HostProcessFixture.h"
#include "PngFile.h"

using BPrivate::DeskbarOptions;

namespace {

// A size is two numbers from 1 to 16384 with nothing after them. Each case parses into fresh
// options, so the zeros show that a refused value leaves the size unset.
TEST(VirtualScreenOption, SizeOrRefused)
{
	const struct
	{
		const char* value;
		status_t status;
		int32 width, height;
	} kCases[] = {
	    {"320x120", B_OK, 320, 120},         {"1x1", B_OK, 1, 1},
	    {"16384x16384", B_OK, 16384, 16384}, {"0x120", B_BAD_VALUE, 0, 0},
	    {"320x0", B_BAD_VALUE, 0, 0},        {"320", B_BAD_VALUE, 0, 0},
	    {"320x", B_BAD_VALUE, 0, 0},         {"320x120x2", B_BAD_VALUE, 0, 0},
	    {"16385x10", B_BAD_VALUE, 0, 0},     {"wide", B_BAD_VALUE, 0, 0},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.value);
		const char* argv[] = {"deskbar", "--screen", entry.value};
		DeskbarOptions options;
		std::string error;
		EXPECT_EQ(BPrivate::parse_deskbar_options(3, argv, &options, &error), entry.status);
		EXPECT_EQ(options.screenWidth, entry.width);
		EXPECT_EQ(options.screenHeight, entry.height);
		// An accepted virtual screen also makes the host headless, without a separate option.
		EXPECT_EQ(options.headless, entry.status == B_OK);
	}
}

class VirtualScreenTest : public HostProcessFixture
{
protected:
	// Runs the built host on a script that photographs the screen and the
	// test item into screen.png and item.png. Each run starts without
	// remembered items.
	bool Photograph(const std::vector<std::string>& options)
	{
		std::filesystem::remove_all(ConfigFolder());
		const std::string script = Directory() + "/script";
		// The stream is a temporary that closes with this statement, so the script is on disk
		// before the host starts. The final quit lets the host process end by itself.
		std::ofstream(script) << "load " << DESKBAR_TEST_APP << "\ntick\nsnapshot " << Directory()
		                      << "/screen.png\nsnapshot " << Directory()
		                      << "/item.png item TestItem\nquit\n";
		std::vector<std::string> arguments = options;
		arguments.insert(arguments.end(), {"--script", script});
		std::string output;
		return RunHost(arguments, &output);
	}
};

} // namespace

TEST_F(VirtualScreenTest, SnapshotsShowEveryPixelScaleTimesScale)
{
	PngFile screen, item, bigScreen, bigItem;
	ASSERT_TRUE(Photograph({"--screen", "120x40"}));
	ASSERT_TRUE(read_png(Directory() + "/screen.png", &screen));
	ASSERT_TRUE(read_png(Directory() + "/item.png", &item));
	EXPECT_EQ(screen.width, 120);
	EXPECT_EQ(screen.height, 40);

	// This run writes to the same two file names, so the pictures of the first run have to be in
	// memory by now.
	ASSERT_TRUE(Photograph({"--screen", "120x40", "--scale", "3"}));
	ASSERT_TRUE(read_png(Directory() + "/screen.png", &bigScreen));
	ASSERT_TRUE(read_png(Directory() + "/item.png", &bigItem));
	// The sizes are asserted before the pixels, which keeps the lookups in the small picture
	// within its bounds.
	for (const auto& [small, big] : {std::pair{&screen, &bigScreen}, {&item, &bigItem}}) {
		ASSERT_EQ(big->width, small->width * 3);
		ASSERT_EQ(big->height, small->height * 3);
		for (int y = 0; y < big->height; y++) {
			for (int x = 0; x < big->width; x++) {
				// Integer division maps each 3 x 3 block to one source pixel: (4, 7) in the big
				// picture is compared with (1, 2) in the small one, over its three colour bytes.
				ASSERT_TRUE(std::equal(big->PixelAt(x, y), big->PixelAt(x, y) + 3,
				                       small->PixelAt(x / 3, y / 3)))
				    << "pixel " << x << ", " << y << " of " << big->width << " x " << big->height;
			}
		}
	}
}
