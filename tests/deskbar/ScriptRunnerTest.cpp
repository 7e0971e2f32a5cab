/*
 * Runs short Deskbar scripts against the fixture's host and checks what they leave behind: status
 * and error text, virtual time, tray items, the pointer, PNG snapshots and what the test item
 * recorded. Run() hands each script to one ScriptRunner that lives as long as the test, so a held
 * button, an open menu or a loaded item carries over from one call to the next. The menu tests
 * load the item first and note how much its module has already recorded, then look only at what
 * was added, because that record outlasts a single test.
 */
#include "DeskbarTestFixture.h"

#include <DisplayServer.h>
#include <MenuTracker.h>
#include <Message.h>
#include <ScriptRunner.h>
#include <TypeConstants.h>

#include <png.h>

#include <fstream>
#include <string>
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

	// Steps three bytes at a time, one pixel per step, which relies on read_png() asking for plain
	// RGB. A picture without pixels gives false, so a snapshot that could not be read does not
	// pass as a match.
	bool AllOf(uint8 red, uint8 green, uint8 blue) const
	{
		for (size_t index = 0; index < pixels.size(); index += 3) {
			if (pixels[index] != red || pixels[index + 1] != green || pixels[index + 2] != blue)
				return false;
		}
		return !pixels.empty();
	}
};

// A failed read gives a Picture of size 0 x 0 with no pixels, which the callers' size checks then
// report.
Picture read_png(const std::string& path)
{
	Picture picture;
	png_image image = {};
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return picture;
	// The format has to be set between the two read calls: PNG_IMAGE_SIZE computes the buffer from
	// it, and the second call converts the file's pixels to it.
	image.format = PNG_FORMAT_RGB;
	picture.pixels.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
		png_image_free(&image);
		// The local picture already holds a buffer of zeros here, which would look like a black
		// image, so a new empty one is returned.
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
		StartForgetful();
	}

	status_t Run(const std::string& script)
	{
		// The text of an earlier failure must not linger, since the tests print mError when a
		// later script fails and compare it when one should.
		mError.clear();
		return mRunner.Run(script, &mError);
	}

	std::string mError;
	// The host and clock come from the base class, which is constructed before this member.
	ScriptRunner mRunner{host, clock()};
};

} // namespace

TEST_F(ScriptRunnerTest, TimePassesOnlyOnTheVirtualClock)
{
	const bigtime_t start = clock().Now();
	ASSERT_EQ(Run(std::string("load ") + DESKBAR_TEST_APP + "\ntick 3\nsleep 250\ntick\n"), B_OK)
	    << mError;
	// In microseconds: four ticks of 1500000 and a sleep of 250 milliseconds make 6000000 +
	// 250000.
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
		// Taken anew for each case, because the clock is shared and the first case moves it on.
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
	// The second load is only a warning on stderr, so the status stays B_OK and the tick after it
	// still moves the clock by 1500000.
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
	// Quitting counts as success, and the tick after it is not run, so the clock stays where it
	// was.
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
	// The middle of the view, with the halves dropped: (992 + 1021) / 2 is 1006.5 and (2 + 17) / 2
	// is 9.5.
	EXPECT_EQ(where, BPoint(1006, 9));

	ASSERT_EQ(Run("press secondary 100 200\n"), B_OK) << mError;
	DisplayServer::Default().GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(100, 200));
	// The button is still down after the script that pressed it has ended; it takes the release in
	// the next script to bring this back to 0.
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
	// The 30 pixel item with a margin of 2 on either side. The height is a row of 17 with the same
	// margins, one more than the item needs.
	EXPECT_EQ(trayPicture.width, 34u);
	EXPECT_EQ(trayPicture.height, 21u);
	ASSERT_FALSE(trayPicture.pixels.empty());
	// The red byte of the top left pixel, which lies in the margin. The item's blue has no red, so
	// the grey must come from the tray itself.
	EXPECT_EQ(trayPicture.pixels[0], 216);

	const Picture screenPicture = read_png(screen);
	EXPECT_EQ(screenPicture.width, 1024u);
	EXPECT_EQ(screenPicture.height, 768u);
}

namespace {

// The test item's context menu, opened by a secondary click, as a person
// would open it.
class ScriptMenuTest : public ScriptRunnerTest
{
protected:
	void SetUp() override
	{
		ScriptRunnerTest::SetUp();
		ASSERT_EQ(Run(std::string("load ") + DESKBAR_TEST_APP + "\n"), B_OK) << mError;
		// The module stays loaded from test to test, and so does what it saw.
		const TestItemObservations before = Observe();
		// Commands() uses this as the index of the first command that belongs to the current test.
		mCommandsBefore = before.commandCount;
		mDropsBefore = before.drops;
	}

	void TearDown() override
	{
		// Nothing stays open for the next test.
		if (BPrivate::current_menu_tracker()) {
			// This has to happen before the base class takes its own things down, while the runner
			// can still deliver the key.
			EXPECT_EQ(Run("key Escape\n"), B_OK) << mError;
		}
		ScriptRunnerTest::TearDown();
	}

	status_t OpenMenuAndRun(const std::string& script)
	{
		return Run(std::string("press secondary item ") + kTestItemName + "\nrelease\n" + script);
	}

	// With 3 commands noted in SetUp() and 4 now, the result is the one at index 3. The module
	// keeps the first kTestItemCommandsKept commands of its whole life and ignores later ones, so
	// all tests sharing the module draw on that room.
	std::vector<uint32> Commands() const
	{
		const TestItemObservations seen = Observe();
		return std::vector<uint32>(seen.commands + mCommandsBefore,
		                           seen.commands + seen.commandCount);
	}

	int32 Drops() const { return Observe().drops - mDropsBefore; }

	// A file that cannot be opened reads as an empty string.
	std::string ReadFile(const std::string& path)
	{
		std::ifstream file(path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(file)),
		                   std::istreambuf_iterator<char>());
	}

	std::string WriteMessage(const BMessage& message)
	{
		const std::string path = Directory() + "/message";
		std::vector<char> bytes(message.FlattenedSize());
		// An EXPECT, because the ASSERT macros return without a value and cannot be used in a
		// function that returns one.
		EXPECT_EQ(message.Flatten(bytes.data(), bytes.size()), B_OK);
		// The temporary stream closes at the end of this statement, so the file is complete before
		// a script reads it.
		std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
		return path;
	}

	int32 mCommandsBefore = 0;
	int32 mDropsBefore = 0;
};

TEST_F(ScriptMenuTest, MenuDumpWritesEveryLevelOfTheOpenMenu)
{
	const std::string dump = Directory() + "/menu.txt";
	ASSERT_EQ(OpenMenuAndRun("menu-dump " + dump + "\n"), B_OK) << mError;
	// Each level is indented by two spaces, and the submenu is listed although the script never
	// opened it. The marks stand for a submenu (>), a marked item ([x]) and a disabled one ([-]).
	EXPECT_EQ(ReadFile(dump), "TestMenu\n"
	                          "  First\n"
	                          "  ----\n"
	                          "  Sub >\n"
	                          "    Inner\n"
	                          "    Other [x]\n"
	                          "    Grey [-]\n"
	                          "  Ask\n");

	ASSERT_EQ(Run("key Escape\n"), B_OK) << mError;
	EXPECT_NE(Run("menu-dump " + dump + "\n"), B_OK);
	EXPECT_EQ(mError, "line 1: no menu is open");
	// Neither dumping the menu nor closing it with Escape may invoke an item.
	EXPECT_TRUE(Commands().empty());
}

TEST_F(ScriptMenuTest, ChooseRestsOnEachSubmenuAndClicksTheLastItem)
{
	ASSERT_EQ(OpenMenuAndRun("choose Sub > Inner\n"), B_OK) << mError;
	EXPECT_EQ(Commands(), std::vector<uint32>{kTestItemInner});
	EXPECT_EQ(BPrivate::current_menu_tracker(), nullptr);
	// The menu deleted itself and its windows are gone: the tray is alone.
	EXPECT_EQ(DisplayServer::Default().VisibleWindows().size(), 1u);

	const struct
	{
		const char* path;
		const char* error;
	} kBadPaths[] = {
	    {"Sub > Missing", "line 3: no item 'Missing' in the menu"},
	    {"Sub > Grey", "line 3: the item 'Grey' is disabled"},
	    {"First > Inner", "line 3: the item 'First' has no submenu"},
	};
	for (const auto& bad : kBadPaths) {
		SCOPED_TRACE(bad.path);
		EXPECT_NE(OpenMenuAndRun(std::string("choose ") + bad.path + "\n"), B_OK);
		EXPECT_EQ(mError, bad.error);
		// A failed choose leaves the menu open, so it is closed before the next case presses on
		// the item again. The error is compared first, because Run() clears it.
		ASSERT_EQ(Run("key Escape\n"), B_OK) << mError;
	}
	EXPECT_NE(Run("choose First\n"), B_OK);
	EXPECT_EQ(mError, "line 1: no menu is open");
	// Still only the command from the start of the test: in particular, 'First > Inner' did not
	// invoke First on the way.
	EXPECT_EQ(Commands(), std::vector<uint32>{kTestItemInner});
}

TEST_F(ScriptMenuTest, KeysNavigateTheMenu)
{
	// The first Down selects First, the second passes over the separator to Sub, Right enters it
	// at Inner, and Return invokes that.
	ASSERT_EQ(OpenMenuAndRun("key Down\nkey Down\nkey Right\nkey Return\n"), B_OK) << mError;
	EXPECT_EQ(Commands(), std::vector<uint32>{kTestItemInner});
}

TEST_F(ScriptMenuTest, AlertButtonPressesTheButtonOfTheFrontmostAlert)
{
	EXPECT_NE(Run("alert-button OK\n"), B_OK);
	EXPECT_EQ(mError, "line 1: no alert is open");
	ASSERT_EQ(OpenMenuAndRun("choose Ask\n"), B_OK) << mError;
	// A wrong button name leaves the alert open, which is why OK can still be pressed below.
	EXPECT_NE(Run("alert-button Later\n"), B_OK);
	EXPECT_EQ(mError, "line 1: the alert has no button 'Later'");

	ASSERT_EQ(Run("alert-button OK\n"), B_OK) << mError;
	EXPECT_EQ(Commands(), (std::vector<uint32>{kTestItemAsk, kTestItemAnswer}));
	// The index of the button pressed: Cancel is 0 and OK is 1.
	EXPECT_EQ(Observe().answer, 1);
	EXPECT_EQ(DisplayServer::Default().VisibleWindows().size(), 1u);
}

TEST_F(ScriptMenuTest, DropsAndMessagesReachTheItemsView)
{
	ASSERT_EQ(Run(std::string("drop-color 1 2 3 4 item ") + kTestItemName + "\n"), B_OK) << mError;
	TestItemObservations seen = Observe();
	EXPECT_EQ(Drops(), 1);
	EXPECT_EQ(std::vector<uint8>(seen.droppedColor, seen.droppedColor + 4),
	          (std::vector<uint8>{1, 2, 3, 4}));

	BMessage colour(kTestItemFirst);
	const uint8 bytes[4] = {9, 8, 7, 6};
	colour.AddData("RGBColor", B_RGB_COLOR_TYPE, bytes, sizeof(bytes));
	const std::string file = WriteMessage(colour);
	// At a point: the item's view covers (992, 2) to (1021, 17) on screen.
	ASSERT_EQ(Run("drop " + file + " 1000 10\nsend " + kTestItemName + " " + file + "\n"), B_OK)
	    << mError;
	seen = Observe();
	EXPECT_EQ(Drops(), 2);
	EXPECT_EQ(std::vector<uint8>(seen.droppedColor, seen.droppedColor + 4),
	          (std::vector<uint8>{9, 8, 7, 6}));
	EXPECT_EQ(Commands(), std::vector<uint32>{kTestItemFirst});

	EXPECT_NE(Run("send Nothing " + file + "\n"), B_OK);
	EXPECT_EQ(mError, "line 1: no item named Nothing");
	EXPECT_NE(Run("drop " + Directory() + "/none 1 1\n"), B_OK);
	EXPECT_EQ(mError, "line 1: cannot read " + Directory() + "/none");
}

} // namespace
