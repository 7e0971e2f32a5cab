#include "DeskbarTestFixture.h"

#include <DisplayServer.h>
#include <ScriptRunner.h>

#include <png.h>

#include <vector>

using BPrivate::DisplayServer;
using BPrivate::ScriptRunner;

namespace {

struct Picture
{
	uint32 width = 0;
	uint32 height = 0;
	// Red, green, blue, row after row.
	std::vector<uint8> pixels;

	bool AllOf(uint8 red, uint8 green, uint8 blue) const
	{
		for (size_t index = 0; index < pixels.size(); index += 3) {
			if (pixels[index] != red || pixels[index + 1] != green || pixels[index + 2] != blue)
				return false;
		}
		return !pixels.empty();
	}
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

class ScriptRunnerTest : public DeskbarTestFixture
{
protected:
	void SetUp() override
	{
		DeskbarTestFixture::SetUp();
		BPrivate::DeskbarHostOptions options = Options();
		options.rememberItems = false;
		ASSERT_EQ(host.Start(options), B_OK);
	}

	status_t Run(const std::string& script)
	{
		mError.clear();
		return mRunner.Run(script, &mError);
	}

	std::string mError;
	ScriptRunner mRunner{host, clock()};
};

} // namespace

TEST_F(ScriptRunnerTest, TimePassesOnlyOnTheVirtualClock)
{
	const bigtime_t start = clock().Now();
	ASSERT_EQ(Run(std::string("load ") + DESKBAR_TEST_APP + "\ntick 3\nsleep 250\ntick\n"), B_OK)
	    << mError;
	EXPECT_EQ(clock().Now() - start, 6250000);
	EXPECT_EQ(host.CountItems(), 1);
	EXPECT_FALSE(mRunner.QuitRequested());
}

TEST_F(ScriptRunnerTest, TheFirstBadLineStopsTheScriptAndIsNamed)
{
	const struct
	{
		const char* script;
		const char* error;
	} kCases[] = {
	    {"tick\n\nfrob\ntick\n", "line 3: unknown command 'frob'"},
	    {"# a comment\ntick 0\ntick\n", "line 2: tick takes one count of 1 or more"},
	    {"move item Nothing\ntick\n", "line 1: no item named Nothing"},
	    {"load /no/such/program\ntick\n", "line 1: cannot load the item of /no/such/program"},
	    {"snapshot x.png item Nothing\ntick\n", "line 1: no item named Nothing"},
	    {"snapshot x.png window Nothing\ntick\n", "line 1: no window titled Nothing"},
	};
	for (const auto& bad : kCases) {
		SCOPED_TRACE(bad.script);
		const bigtime_t start = clock().Now();
		EXPECT_NE(Run(bad.script), B_OK);
		EXPECT_EQ(mError, bad.error);
		// Only the ticks before the bad line ran.
		EXPECT_EQ(clock().Now() - start, bad.script[0] == 't' ? 1500000 : 0);
	}
}

TEST_F(ScriptRunnerTest, LoadingAnItemAlreadyInTheTrayIsReportedAndTheScriptGoesOn)
{
	const std::string load = std::string("load ") + DESKBAR_TEST_APP + "\n";
	const bigtime_t start = clock().Now();
	testing::internal::CaptureStderr();
	EXPECT_EQ(Run(load + load + "tick\n"), B_OK) << mError;
	EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("deskbar: the item of ") +
	                                                      DESKBAR_TEST_APP +
	                                                      " is already in the tray\n");
	EXPECT_EQ(host.CountItems(), 1);
	EXPECT_EQ(clock().Now() - start, 1500000);
}

TEST_F(ScriptRunnerTest, AScriptThatIsADirectoryIsRefused)
{
	EXPECT_EQ(mRunner.RunFile(Directory().c_str(), &mError), B_IS_A_DIRECTORY);
	EXPECT_EQ(mError, "the script " + Directory() + " is a directory");
}

TEST_F(ScriptRunnerTest, QuitEndsTheScriptThere)
{
	const bigtime_t start = clock().Now();
	ASSERT_EQ(Run("quit\ntick\n"), B_OK);
	EXPECT_TRUE(mRunner.QuitRequested());
	EXPECT_EQ(clock().Now(), start);
}

TEST_F(ScriptRunnerTest, ThePointerGoesWhereTheScriptSays)
{
	ASSERT_EQ(Run(std::string("load ") + DESKBAR_TEST_APP + "\nmove item " + kTestItemName + "\n"),
	          B_OK)
	    << mError;
	BPoint where;
	uint32 buttons = 0;
	// The item's view covers (992, 2) to (1021, 17) on screen.
	DisplayServer::Default().GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(1006, 9));

	ASSERT_EQ(Run("press secondary 100 200\n"), B_OK) << mError;
	DisplayServer::Default().GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(100, 200));
	EXPECT_EQ(buttons, 2u);
	ASSERT_EQ(Run("release\nmove 7 8\n"), B_OK) << mError;
	DisplayServer::Default().GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(7, 8));
	EXPECT_EQ(buttons, 0u);
}

TEST_F(ScriptRunnerTest, SnapshotsOfTheItemTheTrayAndTheScreen)
{
	const std::string item = Directory() + "/item.png";
	const std::string tray = Directory() + "/tray.png";
	const std::string screen = Directory() + "/screen.png";
	ASSERT_EQ(Run(std::string("load ") + DESKBAR_TEST_APP + "\ntick\nsnapshot " + item + " item " +
	              kTestItemName + "\nsnapshot " + tray + " window Deskbar\nsnapshot " + screen +
	              "\n"),
	          B_OK)
	    << mError;

	// Exactly the item's view: its blue and nothing of the tray's grey.
	const Picture itemPicture = read_png(item);
	EXPECT_EQ(itemPicture.width, 30u);
	EXPECT_EQ(itemPicture.height, 16u);
	EXPECT_TRUE(itemPicture.AllOf(0, 0, 255));

	const Picture trayPicture = read_png(tray);
	EXPECT_EQ(trayPicture.width, 34u);
	EXPECT_EQ(trayPicture.height, 21u);
	ASSERT_FALSE(trayPicture.pixels.empty());
	EXPECT_EQ(trayPicture.pixels[0], 216);

	const Picture screenPicture = read_png(screen);
	EXPECT_EQ(screenPicture.width, 1024u);
	EXPECT_EQ(screenPicture.height, 768u);
}
