// The host's virtual screen for pictures: --screen sizes it, and --scale
// enlarges what the script's snapshots show.
#include <DeskbarExecutable.h>
#include <DeskbarOptions.h>

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>

#include "DesktopSession.h"

using BPrivate::DeskbarOptions;

namespace {

struct Picture
{
	uint32 width = 0;
	uint32 height = 0;
	// Red, green, blue, row after row.
	std::vector<uint8> pixels;

	const uint8* At(uint32 x, uint32 y) const { return &pixels[(y * width + x) * 3]; }
};

Picture read_png(const std::string& path)
{
	Picture picture;
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return picture;
	image.format = PNG_FORMAT_RGB;
	picture.pixels.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
		png_image_free(&image);
		return Picture();
	}
	picture.width = image.width;
	picture.height = image.height;
	return picture;
}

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
		EXPECT_EQ(options.headless, entry.status == B_OK);
	}
}

class VirtualScreenTest : public testing::Test
{
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/deskbar-screen-XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		mDirectory = pattern;
		ASSERT_TRUE(std::filesystem::create_directory(mDirectory + "/run"));
		std::filesystem::permissions(mDirectory + "/run", std::filesystem::perms::owner_all);
	}

	void TearDown() override
	{
		std::error_code ignored;
		std::filesystem::remove_all(mDirectory, ignored);
	}

	// Runs the built host on a script that photographs the screen and the
	// test item into screen.png and item.png. Each run starts without
	// remembered items.
	bool Photograph(const std::vector<std::string>& options)
	{
		std::filesystem::remove_all(mDirectory + "/config");
		const std::string script = mDirectory + "/script";
		std::ofstream(script) << "load " << DESKBAR_TEST_APP << "\ntick\nsnapshot " << mDirectory
		                      << "/screen.png\nsnapshot " << mDirectory
		                      << "/item.png item TestItem\nquit\n";
		std::vector<std::string> arguments = {kDeskbarExecutable};
		arguments.insert(arguments.end(), options.begin(), options.end());
		arguments.insert(arguments.end(), {"--script", script});
		std::string output;
		return desktop::RunTool(
		    arguments,
		    desktop::EnvironmentWith({"XDG_CONFIG_HOME=" + mDirectory + "/config",
		                              "XDG_RUNTIME_DIR=" + mDirectory + "/run"}),
		    &output);
	}

	std::string mDirectory;
};

} // namespace

TEST_F(VirtualScreenTest, SnapshotsShowEveryPixelScaleTimesScale)
{
	ASSERT_TRUE(Photograph({"--screen", "120x40"}));
	const Picture screen = read_png(mDirectory + "/screen.png");
	const Picture item = read_png(mDirectory + "/item.png");
	EXPECT_EQ(screen.width, 120u);
	EXPECT_EQ(screen.height, 40u);

	ASSERT_TRUE(Photograph({"--screen", "120x40", "--scale", "3"}));
	const Picture bigScreen = read_png(mDirectory + "/screen.png");
	const Picture bigItem = read_png(mDirectory + "/item.png");
	ASSERT_EQ(bigScreen.width, 360u);
	ASSERT_EQ(bigScreen.height, 120u);
	ASSERT_EQ(bigItem.width, item.width * 3);
	ASSERT_EQ(bigItem.height, item.height * 3);
	for (uint32 y = 0; y < bigItem.height; y++) {
		for (uint32 x = 0; x < bigItem.width; x++) {
			ASSERT_TRUE(std::equal(bigItem.At(x, y), bigItem.At(x, y) + 3, item.At(x / 3, y / 3)))
			    << "item pixel " << x << ", " << y;
		}
	}
	for (uint32 y = 0; y < bigScreen.height; y++) {
		for (uint32 x = 0; x < bigScreen.width; x++) {
			ASSERT_TRUE(
			    std::equal(bigScreen.At(x, y), bigScreen.At(x, y) + 3, screen.At(x / 3, y / 3)))
			    << "screen pixel " << x << ", " << y;
		}
	}
}
