// The item's context menu and colour menu, opened and used as a person
// would through the in-process headless Deskbar's script: a secondary click
// on the item, the tree written out level by level, items chosen by their
// path, colours dropped on the item.
#include <Alert.h>
#include <Message.h>
#include <ScriptRunner.h>
#include <Window.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandMessage.h"
#include "ExpectedItem.h"
#include "ItemFixture.h"
#include "Pixels.h"
#include "SensorView.h"

namespace {

// Opens the item's menus by running short text scripts against the in-process Deskbar and compares
// their written-out trees with the expected text. A test loads the item, ticks once, opens a menu
// by a click or a colour drop, and then dumps it or chooses from it. An open menu lives in the
// host and not in the script, so one script can open it and a later one can use it. Effects are
// checked in the next menu, in the pixels, in the output, or in the settings file, which is
// complete only after StopHost. Two helpers walk the process's windows to find alerts and menu
// frames.
struct RPMTextCase
{
	// Code n stands for a fan divisor of 2 to the power n: code 2 is divisor 4, listed in the menu
	// with 1328 RPM.
	int32 code;
	const char* text;
};

const RPMTextCase kRPMTextCases[] = {
    {0, "(min. RPM: 5314)"}, {1, "(min. RPM: 2647)"}, {2, "(min. RPM: 1328)"},
    {3, "(min. RPM: 664)"},  {4, "(min. RPM: 332)"},  {5, "(min. RPM: 166)"},
    {6, "(min. RPM: 83)"},   {7, "(min. RPM: 42)"},   {8, "(no data)"},
    {-1, "(no data)"},       {255, "(no data)"},
};

// Codes 0 to 7 have a text of their own. Values on either side, such as -1, 8 and 255, must give
// the fallback text.
TEST(FanRPMTextTest, EachCodeNamesTheLowestSpeedItMeasures)
{
	for (const RPMTextCase& rpm : kRPMTextCases) {
		SCOPED_TRACE(testing::Message() << "code " << rpm.code);
		EXPECT_STREQ(SensorView::GetFanRPMStringForDivisor(rpm.code), rpm.text);
	}
}

// A SensorType number is not the driver's place in the menu: LM78 is type 2 but the fourth line
// there.
constexpr int32 kLM78 = 2;

// Adds scripting to the fixture. Script runs commands, OpenMenu clicks, MenuDump reads the open
// tree as text, and Section picks one submenu out of that text.
class ItemMenuTest : public ItemCommandFixture
{
protected:
	// A menu left open would go on tracking into the next test.
	void TearDown() override
	{
		// Comes before the base teardown, because both scripts need the running host.
		if (!MenuDump().empty()) {
			EXPECT_TRUE(Script("key Escape\n"));
		}
		ItemCommandFixture::TearDown();
	}

	// Runs script lines on the fixture's host.
	testing::AssertionResult Script(const std::string& text)
	{
		// Each call makes a new runner, but host and clock are the fixture's, so pointer, menus
		// and time carry over between calls.
		BPrivate::ScriptRunner runner(host(), clock());
		std::string error;
		if (runner.Run(text, &error) != B_OK)
			return testing::AssertionFailure() << error;
		return testing::AssertionSuccess();
	}

	testing::AssertionResult OpenMenu()
	{
		// The release completes the click; the menu stays open after it, for later scripts to read
		// or choose from.
		return Script("press secondary item Calidra\nrelease\n");
	}

	// The open menu's whole tree; empty when no menu is open.
	std::string MenuDump()
	{
		const std::string path = Directory() + "/menu.txt";
		// Removes the dump of an earlier call, so that old text cannot be taken for the menu of
		// now.
		std::remove(path.c_str());
		// A failing script also counts as no menu, so callers that expect a menu compare the text
		// or check that it is not empty.
		if (!Script("menu-dump " + path))
			return "";
		std::ifstream file(path);
		return std::string(std::istreambuf_iterator<char>(file), {});
	}

	// The lines of the items right inside the submenu at path (titles from
	// the top menu down), without their indentation.
	static std::vector<std::string> Section(const std::string& dump,
	                                        const std::vector<std::string>& path)
	{
		std::istringstream stream(dump);
		std::string line;
		// Skips the first line, which is the menu's own title and not an item.
		std::getline(stream, line);
		// Number of path titles found so far, and so also the level at which the next title, or
		// the wanted items, must stand.
		size_t depth = 0;
		std::vector<std::string> items;
		while (std::getline(stream, line)) {
			const size_t indent = line.find_first_not_of(' ');
			// Top items are indented by two spaces and each level adds two more: 2 gives level 0,
			// 4 gives level 1.
			const size_t level = indent / 2 - 1;
			const std::string text = line.substr(indent);
			if (depth == path.size()) {
				// A shallower line means the submenu has ended. Without the break, items of a
				// later submenu at the same level would be added.
				if (level < depth)
					break;
				// Deeper lines belong to submenus of the section and are passed over. Separators
				// at this level are kept as "----".
				if (level == depth)
					items.push_back(text);
			} else if (level == depth && text == path[depth] + " >") {
				// A title counts only at its own level. For Temperature 1 > Position, the Position
				// line of another entry is not taken, since the search enters Temperature 1 first.
				depth++;
			}
		}
		// A path that is not found gives an empty list, which no expected list equals.
		return items;
	}
};

TEST_F(ItemMenuTest, SecondaryClickOpensTheWholeTree)
{
	BMessage settings;
	settings.AddInt32("SensorType", kLM78);
	WriteSettings(settings);
	LoadItem();
	Tick();

	// Asserted before the dump, because without a menu the long comparison below would fail with
	// no hint of the cause.
	ASSERT_TRUE(OpenMenu());
	// One temperature in whole degrees, so no precision item; two fans
	// with divisor codes up to 3 and a third whose divisor is fixed.
	EXPECT_EQ(MenuDump(), R"(CalidraMenu
  Sensor Settings >
    Sensor Driver >
      W83697HF
      W83781D
      W83782D
      LM78 [x]
      LM87
      IT8705F
      External Via82C686 (/dev/misc/Via686)
    ----
    Temperature 1 >
      Position >
        Deskbar [x]
        Popup
        Deskbar + Popup
        Hidden
      Warn Threshold >
        30°
        35°
        36°
        37°
        38°
        39° [x]
        40°
        41°
        42°
        45°
        50°
        55°
        60°
        65°
        70°
      Danger Threshold >
        30°
        35°
        38°
        39°
        40°
        41° [x]
        42°
        43°
        44°
        45°
        50°
        55°
        60°
        65°
        70°
    ----
    Fan 1 >
      Position >
        Popup [x]
        Hidden
      Fan Divisor >
        1    (min. RPM: 5314)
        2    (min. RPM: 2647)
        4    (min. RPM: 1328) [x]
        8    (min. RPM: 664)
      Correction Factor >
        / 8
        / 4
        / 2
        x 1 [x]
        x 2
        x 4
        x 8
        x 16
    Fan 2 >
      Position >
        Popup [x]
        Hidden
      Fan Divisor >
        1    (min. RPM: 5314)
        2    (min. RPM: 2647)
        4    (min. RPM: 1328) [x]
        8    (min. RPM: 664)
      Correction Factor >
        / 8
        / 4
        / 2
        x 1 [x]
        x 2
        x 4
        x 8
        x 16
    Fan 3 >
      Position >
        Popup [x]
        Hidden
      Fan Divisor >
        2    (min. RPM: 2647) [-]
      Correction Factor >
        / 8
        / 4
        / 2
        x 1 [x]
        x 2
        x 4
        x 8
        x 16
  ----
  Min./Max. Values >
    Reset Now
    Auto-Reset after Startup >
      Never [x]
      1 minute
      3 minutes
      5 minutes
      10 minutes
      15 minutes
      20 minutes
      30 minutes
  ----
  Misc. Options >
    Print Debug Messages
    Use Bus Arbitration
  ----
  About…
  ----
  Quit
)");
	EXPECT_TRUE(Script("key Escape\n"));
	EXPECT_EQ(MenuDump(), "");
}

struct SectionCase
{
	const char* name;
	const char* key;
	// The test stores numbers, flags and doubles. A value of another type would make its
	// std::get<double> throw.
	CommandValue stored;
	std::vector<std::string> path;
	// The items with their marks: " [x]" for the stored setting and " >" for a submenu.
	std::vector<std::string> items;
};

// Lets gtest print a case by its name; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const SectionCase& param, std::ostream* out)
{
	*out << param.name;
}

const std::vector<std::string> kWarnThreshold = {"Sensor Settings", "Temperature 1",
                                                 "Warn Threshold"};
const std::vector<std::string> kCorrection = {"Sensor Settings", "Fan 1", "Correction Factor"};
const std::vector<std::string> kAutoReset = {"Min./Max. Values", "Auto-Reset after Startup"};

// The steps offered for every level. The menu adds the levels up to 3 away from the stored one, as
// far as they lie between 30 and 70.
const std::vector<std::string> kStepsOfFive = {"30°", "35°", "40°", "45°", "50°",
                                               "55°", "60°", "65°", "70°"};

// Traced for thresholds: 39 adds 36 to 42 to the fixed steps, and 60 adds 57 to 63. For 72 only 69
// is new, and 72 itself is not offered, so nothing is marked. For 75 the nearest addition would be
// 72, past the end, so the plain steps remain. In the same way factor 3.0 and 7 minutes are not on
// their lists and leave them without a mark.
const SectionCase kSectionCases[] = {
    {"WarnLevel39",
     "TempWarnLevel",
     39,
     kWarnThreshold,
     {"30°", "35°", "36°", "37°", "38°", "39° [x]", "40°", "41°", "42°", "45°", "50°", "55°", "60°",
      "65°", "70°"}},
    {"WarnLevel60",
     "TempWarnLevel",
     60,
     kWarnThreshold,
     {"30°", "35°", "40°", "45°", "50°", "55°", "57°", "58°", "59°", "60° [x]", "61°", "62°", "63°",
      "65°", "70°"}},
    {"WarnLevel72",
     "TempWarnLevel",
     72,
     kWarnThreshold,
     {"30°", "35°", "40°", "45°", "50°", "55°", "60°", "65°", "69°", "70°"}},
    {"WarnLevel75", "TempWarnLevel", 75, kWarnThreshold, kStepsOfFive},
    {"WarnLevel0", "TempWarnLevel", 0, kWarnThreshold, kStepsOfFive},
    // The level is unsigned: far above every offered value, not below.
    {"WarnLevelAllBitsSet", "TempWarnLevel", -1, kWarnThreshold, kStepsOfFive},
    {"FactorNoneOffers",
     "FanDisplayModifier",
     3.0,
     kCorrection,
     {"/ 8", "/ 4", "/ 2", "x 1", "x 2", "x 4", "x 8", "x 16"}},
    {"FactorHalf",
     "FanDisplayModifier",
     0.5,
     kCorrection,
     {"/ 8", "/ 4", "/ 2 [x]", "x 1", "x 2", "x 4", "x 8", "x 16"}},
    {"AutoResetNotListed",
     "MinMaxAutoResetTime",
     7,
     kAutoReset,
     {"Never", "1 minute", "3 minutes", "5 minutes", "10 minutes", "15 minutes", "20 minutes",
      "30 minutes"}},
    {"AutoResetListed",
     "MinMaxAutoResetTime",
     20,
     kAutoReset,
     {"Never", "1 minute", "3 minutes", "5 minutes", "10 minutes", "15 minutes", "20 minutes [x]",
      "30 minutes"}},
    // One decimal for the second temperature only.
    {"PrecisionItemOff",
     "TempShowExtPrecision",
     false,
     {"Sensor Settings", "Temperature 2"},
     {"Position >", "Warn Threshold >", "Danger Threshold >", "Show 0.1° Precision in Deskbar"}},
    {"NoPrecisionItemForWholeDegrees",
     "TempShowExtPrecision",
     true,
     {"Sensor Settings", "Temperature 1"},
     {"Position >", "Warn Threshold >", "Danger Threshold >"}},
};

class ItemMenuSectionTest : public ItemMenuTest, public testing::WithParamInterface<SectionCase>
{
};

// The stored value is the first temperature's or fan's, and the second's
// where the path names it.
TEST_P(ItemMenuSectionTest, MarksTheStoredSetting)
{
	const SectionCase& section = GetParam();
	BMessage settings;
	const CommandValue& stored = section.stored;
	// Settings hold one entry per temperature or fan, in order. Writing the value twice covers the
	// first and the second, so a path may name either.
	for (int32 entry = 0; entry < 2; entry++) {
		if (const int32* number = std::get_if<int32>(&stored))
			settings.AddInt32(section.key, *number);
		else if (const bool* flag = std::get_if<bool>(&stored))
			settings.AddBool(section.key, *flag);
		else
			settings.AddDouble(section.key, std::get<double>(stored));
	}
	WriteSettings(settings);
	LoadItem();
	Tick();

	ASSERT_TRUE(OpenMenu());
	EXPECT_EQ(Section(MenuDump(), section.path), section.items);
}

INSTANTIATE_TEST_SUITE_P(Settings, ItemMenuSectionTest, testing::ValuesIn(kSectionCases),
                         [](const testing::TestParamInfo<SectionCase>& info) {
	                         return std::string(info.param.name);
                         });

struct ClickCase
{
	// Passed to the script as it stands, as a button name or a mask: 3 is primary with secondary,
	// 6 is secondary with tertiary.
	const char* buttons;
	bool opens;
};

TEST_F(ItemMenuTest, OnlyTheSecondaryButtonAloneOpensTheMenu)
{
	LoadItem();
	Tick();
	// The one click that opens a menu comes last, since an open menu would take the clicks after
	// it. TearDown closes it.
	const ClickCase kClickCases[] = {
	    {"primary", false}, {"tertiary", false}, {"3", false}, {"6", false}, {"secondary", true},
	};
	for (const ClickCase& click : kClickCases) {
		SCOPED_TRACE(click.buttons);
		ASSERT_TRUE(Script(std::string("press ") + click.buttons + " item Calidra\nrelease\n"));
		EXPECT_EQ(MenuDump().empty(), !click.opens);
	}
}

// A quick click on a busy tray: its release already waits behind the press
// when the item gets to the press.
TEST_F(ItemMenuTest, AQuickClickOnABusyTrayOpensTheMenu)
{
	LoadItem();
	Tick();
	// The button calls below carry no position, so the pointer has to be on the item first.
	MoveOntoItem();
	BWindow* tray = host().TrayWindow();
	// While this thread holds the lock, the tray cannot handle the press, so press and release are
	// both queued before it sees either.
	ASSERT_TRUE(tray->Lock());
	BPrivate::DisplayServer& server = BPrivate::DisplayServer::Default();
	// Sent without waiting, because the window can handle nothing until the unlock below.
	server.PressButtons(B_SECONDARY_MOUSE_BUTTON, BPrivate::InputWait::kNoWait);
	server.ReleaseButtons(B_SECONDARY_MOUSE_BUTTON, BPrivate::InputWait::kNoWait);
	tray->Unlock();
	Settle();
	EXPECT_FALSE(MenuDump().empty()) << "the click opened no menu";
}

// Each time from the settings of that moment.
TEST_F(ItemMenuTest, EachClickBuildsTheMenuAfresh)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Misc. Options > Use Bus Arbitration\n"));
	// Choosing an item closed the first menu, so this is a second click. Its menu must show the
	// mark that the first one did not have.
	ASSERT_TRUE(OpenMenu());
	EXPECT_EQ(Section(MenuDump(), {"Misc. Options"}),
	          (std::vector<std::string>{"Print Debug Messages", "Use Bus Arbitration [x]"}));
}

struct ChoiceCase
{
	const char* name;
	// Titles from the top menu down, joined by " > ". The last must be the item's whole text,
	// including the spaces in "8    (min. RPM: 664)".
	const char* path;
	// Key, index and value: index 1 is the second temperature or fan.
	Saved saved;
};

void PrintTo(const ChoiceCase& param, std::ostream* out)
{
	*out << param.name;
}

// The saved value is not the item's place in its menu. Hidden is stored as 2 though it comes last,
// LM87 as 3 though it is the fifth driver, and divisor 8 as code 3, since 2 to the power 3 is 8.
// The 48° item exists only because temperature 2 starts at a warn level of 50, which adds 47 to
// 53.
const ChoiceCase kChoiceCases[] = {
    {"Driver", "Sensor Settings > Sensor Driver > LM87", {"SensorType", 0, 3}},
    {"TemperaturePosition",
     "Sensor Settings > Temperature 2 > Position > Hidden",
     {"TemperaturePosition", 1, 2}},
    {"WarnLevel",
     "Sensor Settings > Temperature 2 > Warn Threshold > 48°",
     {"TempWarnLevel", 1, 48}},
    {"DangerLevel",
     "Sensor Settings > Temperature 1 > Danger Threshold > 45°",
     {"TempDangerLevel", 0, 45}},
    {"Precision",
     "Sensor Settings > Temperature 2 > Show 0.1° Precision in Deskbar",
     {"TempShowExtPrecision", 1, false}},
    {"FanPosition", "Sensor Settings > Fan 2 > Position > Hidden", {"FanPosition", 1, 2}},
    {"FanDivisor",
     "Sensor Settings > Fan 1 > Fan Divisor > 8    (min. RPM: 664)",
     {"FanDivisor", 0, 3}},
    {"FanFactor",
     "Sensor Settings > Fan 3 > Correction Factor > / 2",
     {"FanDisplayModifier", 2, 0.5}},
    {"AutoReset",
     "Min./Max. Values > Auto-Reset after Startup > 15 minutes",
     {"MinMaxAutoResetTime", 0, 15}},
    {"BusArbitration", "Misc. Options > Use Bus Arbitration", {"BusArbitration", 0, true}},
};

class ItemMenuChoiceTest : public ItemMenuTest, public testing::WithParamInterface<ChoiceCase>
{
};

TEST_P(ItemMenuChoiceTest, ChosenItemReachesTheSettingsFile)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script(std::string("choose ") + GetParam().path + "\n"));
	EXPECT_EQ(MenuDump(), "") << "the menu stayed open";
	// The file is written when the view is destroyed, so reading it any earlier would miss the
	// choice.
	StopHost();
	EXPECT_TRUE(HoldsEntry(ReadSettings(), GetParam().saved));
}

INSTANTIATE_TEST_SUITE_P(Items, ItemMenuChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const testing::TestParamInfo<ChoiceCase>& info) {
	                         return std::string(info.param.name);
                         });

TEST_F(ItemMenuTest, ChoicesSurviveARestart)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Sensor Settings > Temperature 1 > Warn Threshold > 30°\n"));
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Sensor Settings > Sensor Driver > W83782D\n"));
	StopHost();

	// Starts the host again in the same settings directory, so the new view can know the choices
	// only from the file.
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	const std::string dump = MenuDump();
	// The stored 30 adds 31, 32 and 33; nothing below 30 is offered.
	EXPECT_EQ(Section(dump, {"Sensor Settings", "Temperature 1", "Warn Threshold"}),
	          (std::vector<std::string>{"30° [x]", "31°", "32°", "33°", "35°", "40°", "45°", "50°",
	                                    "55°", "60°", "65°", "70°"}));
	// The driver is the third line of its submenu. Indexing relies on the section having been
	// found.
	EXPECT_EQ(Section(dump, {"Sensor Settings", "Sensor Driver"})[2], "W83782D [x]");
}

TEST_F(ItemMenuTest, ChosenDivisorIsTheOneTheChipReportsNextTime)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	// The tick in the same script gives the item an update cycle with the new divisor before the
	// menu is built again.
	ASSERT_TRUE(Script("choose Sensor Settings > Fan 2 > Fan Divisor > 16    (min. RPM: 332)\n"
	                   "tick\n"));
	ASSERT_TRUE(OpenMenu());
	// Divisor 16 is code 4 and reads 332 RPM. This chip's fan offers all eight divisors, up to
	// 128.
	EXPECT_EQ(Section(MenuDump(), {"Sensor Settings", "Fan 2", "Fan Divisor"}),
	          (std::vector<std::string>{"1    (min. RPM: 5314)", "2    (min. RPM: 2647)",
	                                    "4    (min. RPM: 1328)", "8    (min. RPM: 664)",
	                                    "16    (min. RPM: 332) [x]", "32    (min. RPM: 166)",
	                                    "64    (min. RPM: 83)", "128    (min. RPM: 42)"}));
}

TEST_F(ItemMenuTest, ChosenThresholdRecoloursTheDigits)
{
	// With the default levels of 39 and 50, both 35 and 47 are drawn in the normal colour at
	// first.
	chip().PinTemperature(0, 35);
	chip().PinTemperature(1, 47);
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Sensor Settings > Temperature 1 > Warn Threshold > 30°\n"));

	// 35 now reaches the warn level of 30 but not the danger level of 41. There is no tick after
	// the choice, so the choice itself must have redrawn the digits.
	ItemPicture picture(62);
	picture.Place('3', 0, 'W').Place('5', 9, 'W').Place(kDegree, 18, 'W');
	picture.Place('4', 26, 'N').Place('7', 35, 'N').Place('.', 44, 'N').Place('0', 48, 'N');
	picture.Place(kDegree, 57, 'N');
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), kLegend));
}

TEST_F(ItemMenuTest, DebugMessagesFollowTheirItem)
{
	LoadItem();
	Tick();
	// Starts after the load and the tick, so only what the four choices print is compared.
	testing::internal::CaptureStdout();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Misc. Options > Print Debug Messages\n"));
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Min./Max. Values > Reset Now\n"));
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Misc. Options > Print Debug Messages\n"));
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Min./Max. Values > Reset Now\n"));
	fflush(stdout);
	// Both lines come from messages that arrive while printing is on. The last reset adds none,
	// which shows that the switch went off.
	const std::string output = testing::internal::GetCapturedStdout();

	// Switching on is silent; the reset and the switching off say so.
	EXPECT_EQ(output, "SensorView::MessageReceived\nSensorView::MessageReceived\n");
}

TEST_F(ItemMenuTest, QuitRemovesTheItem)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	ASSERT_TRUE(Script("choose Quit\n"));
	// The host no longer finds a view of that name. The settings file exists although the host
	// still runs, because removing the item destroyed the view.
	EXPECT_EQ(Item(), nullptr);
	EXPECT_TRUE(SettingsExist());
}

// The alerts of the process, by their windows.
std::vector<BAlert*> Alerts()
{
	std::vector<BAlert*> alerts;
	for (const BMessenger& messenger : BPrivate::window_messengers()) {
		BLooper* looper = nullptr;
		// Fails for a window that has gone since the list was made; such a window is skipped.
		if (!messenger.LockTarget())
			continue;
		messenger.Target(&looper);
		if (BAlert* alert = dynamic_cast<BAlert*>(looper))
			alerts.push_back(alert);
		// Balances LockTarget for every window, whether it is an alert or not; otherwise that
		// window would stay blocked.
		looper->Unlock();
	}
	return alerts;
}

TEST_F(ItemMenuTest, AboutShowsItsAlertUntilDismissed)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(OpenMenu());
	// The escapes are the UTF-8 bytes of the ellipsis that ends the menu item's text.
	ASSERT_TRUE(Script("choose About\xE2\x80\xA6\n"));

	std::vector<BAlert*> alerts = Alerts();
	ASSERT_EQ(alerts.size(), 1u);
	ASSERT_TRUE(alerts[0]->Lock());
	EXPECT_STREQ(alerts[0]->Title(), "About Calidra");
	EXPECT_EQ(alerts[0]->Type(), B_INFO_ALERT);
	ASSERT_EQ(alerts[0]->CountButtons(), 1);
	EXPECT_STREQ(alerts[0]->ButtonLabel(0), "OK");
	alerts[0]->Unlock();
	// The tray goes on while the alert is up.
	Tick();

	EXPECT_TRUE(Script("alert-button OK\n"));
	// Searches the windows again instead of using the earlier list, whose pointer ends with the
	// dismissed alert.
	EXPECT_TRUE(Alerts().empty());
}

const char* const kColorMenu = "Color Select Menu\n"
                               "  Normal Color\n"
                               "  Warning Color\n"
                               "  Danger Color\n";

struct DropCase
{
	const char* name;
	const char* choice;
	const char* key;
	// Legend letter of the digits that must change, or 0 when no digit on show has the chosen
	// colour.
	char recoloured;
};

void PrintTo(const DropCase& param, std::ostream* out)
{
	*out << param.name;
}

// Temperature 0 at 45 is beyond its danger level, temperature 1 at 47.0
// below its warn level; no temperature is at a warn colour.
const DropCase kDropCases[] = {
    {"Normal", "Normal Color", "ColorNormal", 'N'},
    {"Warning", "Warning Color", "ColorWarn", 0},
    {"Danger", "Danger Color", "ColorDanger", 'D'},
};

class ItemColorDropTest : public ItemMenuTest, public testing::WithParamInterface<DropCase>
{
};

TEST_P(ItemColorDropTest, DroppedColourBecomesTheChosenDigitColour)
{
	const DropCase& drop = GetParam();
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 47);
	LoadItem();
	Tick();

	ASSERT_TRUE(Script("drop-color 10 200 30 255 item Calidra\n"));
	EXPECT_EQ(MenuDump(), kColorMenu);
	ASSERT_TRUE(Script(std::string("choose ") + drop.choice + "\n"));

	// Swaps the recoloured letter for G and leaves the others. In the Warning case 0 equals no
	// letter, so the expected picture is the unchanged one and only the settings file shows the
	// new colour.
	auto colorOf = [&](char color) { return color == drop.recoloured ? 'G' : color; };
	ItemPicture picture(62);
	picture.Place('4', 0, colorOf('D'))
	    .Place('5', 9, colorOf('D'))
	    .Place(kDegree, 18, colorOf('D'));
	picture.Place('4', 26, colorOf('N')).Place('7', 35, colorOf('N')).Place('.', 44, colorOf('N'));
	picture.Place('0', 48, colorOf('N')).Place(kDegree, 57, colorOf('N'));
	// A copy, since the shared legend has no entry for the dropped colour.
	std::map<char, rgb_color> legend = kLegend;
	legend['G'] = {10, 200, 30, 255};
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), legend));

	StopHost();
	// The colour is saved as four bytes in the order red, green, blue, alpha, as it was dropped.
	EXPECT_TRUE(HoldsEntry(ReadSettings(), {drop.key, 0, std::vector<uint8>{10, 200, 30, 255}}));
}

INSTANTIATE_TEST_SUITE_P(Colors, ItemColorDropTest, testing::ValuesIn(kDropCases),
                         [](const testing::TestParamInfo<DropCase>& info) {
	                         return std::string(info.param.name);
                         });

struct NoColorCase
{
	const char* name;
	BMessage dropped;
};

TEST_F(ItemMenuTest, DropWithoutAColourOpensNothing)
{
	LoadItem();
	Tick();
	// Three ways for a message to hold no usable colour: the field is missing, it has three bytes
	// instead of four, or it is a number and not a colour.
	const NoColorCase kNoColorCases[] = {
	    {"NoColor", Command('abcd', {{"SensorIndex", 1}})},
	    {"ShortColor", Command('abcd', {{"RGBColor", std::vector<uint8>{1, 2, 3}}})},
	    {"ColorOfAnotherType", Command('scln', {{"RGBColor", 0x0A141E}})},
	};
	for (const NoColorCase& drop : kNoColorCases) {
		SCOPED_TRACE(drop.name);
		// The script's drop command takes its message from a file, so each one is flattened to
		// disk first.
		const std::string path = Directory() + "/dropped";
		std::vector<char> bytes(drop.dropped.FlattenedSize());
		ASSERT_EQ(drop.dropped.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
		std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());

		ASSERT_TRUE(Script("drop " + path + " item Calidra\n"));
		EXPECT_EQ(MenuDump(), "");
	}
	StopHost();
	// After all three drops the saved normal colour is still the one the item started with.
	EXPECT_TRUE(HoldsEntry(ReadSettings(), {"ColorNormal", 0, std::vector<uint8>{0, 0, 230, 0}}));
}

// The frames of the windows with that title.
std::vector<BRect> WindowFrames(const char* title)
{
	std::vector<BRect> frames;
	for (const BMessenger& messenger : BPrivate::window_messengers()) {
		BLooper* looper = nullptr;
		if (!messenger.LockTarget())
			continue;
		messenger.Target(&looper);
		BWindow* window = dynamic_cast<BWindow*>(looper);
		if (window != nullptr && strcmp(window->Title(), title) == 0)
			frames.push_back(window->Frame());
		looper->Unlock();
	}
	return frames;
}

// The drop point is on the screen already: the menu opens there, to its
// left where there is no room on the right.
TEST_F(ItemMenuTest, ColourMenuOpensAtTheDropPoint)
{
	LoadItem();
	Tick();
	ASSERT_TRUE(host().TrayWindow()->Lock());
	const BRect item = Item()->ConvertToScreen(Item()->Bounds());
	host().TrayWindow()->Unlock();
	// Ten pixels in and five down lies inside the item, which is 62 by 17 pixels, so the drop
	// lands on it.
	const BPoint point(item.left + 10, item.top + 5);

	std::ostringstream drop;
	drop << "drop-color 1 2 3 4 " << point.x << " " << point.y << "\n";
	ASSERT_TRUE(Script(drop.str()));
	ASSERT_EQ(MenuDump(), kColorMenu);

	const std::vector<BRect> frames = WindowFrames("Color Select Menu");
	ASSERT_EQ(frames.size(), 1u);
	EXPECT_EQ(frames[0].top, point.y);
	// The menu may extend to either side of the point, depending on the room, so one of its
	// vertical edges has to meet it.
	EXPECT_TRUE(frames[0].left == point.x || frames[0].right == point.x)
	    << frames[0].left << " to " << frames[0].right << " for " << point.x;
}

// The window hands a drop to the view under its point, so a point off the
// screen reaches the view only from a made-up message handed to it the
// same way: the menu still opens on the screen.
TEST_F(ItemMenuTest, ColourMenuStaysOnTheScreen)
{
	LoadItem();
	Tick();
	BMessage dropped = Command('abcd', {{"RGBColor", std::vector<uint8>{1, 2, 3, 4}}});
	// Marks the message as dropped far to the left of the screen and far below it, so both
	// coordinates have to be brought back.
	ASSERT_EQ(BPrivate::mark_message_dropped(&dropped, BPoint(-5000, 90000), BPoint(0, 0)), B_OK);
	// The view is called directly from this thread, so the window is locked as it would be when
	// its own looper delivers the message.
	ASSERT_TRUE(host().TrayWindow()->Lock());
	Item()->MessageReceived(&dropped);
	host().TrayWindow()->Unlock();
	// The call above has returned and the menu is still open, so the view does not wait in it for
	// a choice.
	EXPECT_EQ(MenuDump(), kColorMenu);

	const BRect screen = BPrivate::DisplayServer::Default().ScreenFrame();
	const std::vector<BRect> frames = WindowFrames("Color Select Menu");
	ASSERT_EQ(frames.size(), 1u);
	// The whole frame has to be on the screen, not just the corner where the menu opens.
	EXPECT_TRUE(screen.Contains(frames[0])) << frames[0].left << ", " << frames[0].top;
}

} // namespace
