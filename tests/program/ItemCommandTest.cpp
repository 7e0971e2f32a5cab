// The commands the item's menus send, posted to the item in the in-process
// headless Deskbar: what each changes in the settings file the item writes
// when it goes, what the tray shows right after it, and what a command with
// missing, short or out-of-range fields leaves alone.
#include <AppDefs.h>
#include <Message.h>
#include <Messenger.h>
#include <PortRecorder.h>
#include <TypeConstants.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "CommandMessage.h"
#include "ExpectedItem.h"
#include "ItemFixture.h"
#include "Pixels.h"
#include "ScopedPortDevice.h"

namespace {

using BPrivate::installed_port_device;
using BPrivate::PortRecorder;

// Posts commands to a live item and checks the outcome from outside: through the settings file,
// the tray picture, the port accesses or the printed lines. Three tables drive parameterised
// tests, and two single tests cover the driver and quitting. Each test loads the item and ticks
// once before it sends anything, so commands meet an item that is already running. The settings
// file is read only after the item has gone, because that is when the item writes it.
struct SettingsCase
{
	const char* name;
	// Sent in this order, and the order can matter: 'tarb' three times goes from off to on, off
	// and on again, and an auto-reset of 15 followed by -5 ends as 0.
	std::vector<BMessage> commands;
	// Many cases also list an entry the command must not touch. WarnLevel expects 30 at index 0
	// and still 50 at index 1, so a value stored in the wrong record, or in all of them, fails.
	std::vector<Saved> saved;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const SettingsCase& param, std::ostream* out)
{
	*out << param.name;
}

// Differs from the three default colours in its bytes, so a colour command that stored nothing
// can't pass.
const std::vector<uint8> kGreen = {10, 200, 30, 255};
// The defaults are saved with a fourth byte of 0, although the screen shows the same colours with
// 255. HoldsEntry compares all four bytes, so these can't be swapped for the colours in
// ExpectedItem.h.
const std::vector<uint8> kDefaultNormal = {0, 0, 230, 0};
const std::vector<uint8> kDefaultWarn = {250, 250, 0, 0};
const std::vector<uint8> kDefaultDanger = {250, 0, 0, 0};

// Defaults: type 0, levels 39/41 then 50/60, positions 0 0 1 1 and 1 1 1 1,
// divisor code 2, factor 1.0, both flags off, no auto-reset.
const SettingsCase kSettingsCases[] = {
    {"DriverType", {Command('styp', {{"SensorType", 3}})}, {{"SensorType", 0, 3}}},
    {"DriverTypeMissing", {Command('styp')}, {{"SensorType", 0, 0}}},
    {"TemperaturePosition",
     {Command('tmpp', {{"SensorIndex", 1}, {"SensorPosition", 2}})},
     {{"TemperaturePosition", 1, 2}, {"TemperaturePosition", 0, 0}}},
    {"WarnLevel",
     {Command('tmpw', {{"SensorIndex", 0}, {"TempWarnLevel", 30}})},
     {{"TempWarnLevel", 0, 30}, {"TempWarnLevel", 1, 50}}},
    {"DangerLevel",
     {Command('tmpd', {{"SensorIndex", 3}, {"TempDangerLevel", 65}})},
     {{"TempDangerLevel", 3, 65}, {"TempDangerLevel", 0, 41}}},
    {"ExtPrecision",
     {Command('tmpx', {{"SensorIndex", 1}, {"TempShowExtPrecision", false}})},
     {{"TempShowExtPrecision", 1, false}, {"TempShowExtPrecision", 0, true}}},
    {"FanPosition",
     {Command('fanp', {{"SensorIndex", 2}, {"SensorPosition", 2}})},
     {{"FanPosition", 2, 2}, {"FanPosition", 1, 1}}},
    {"FanDivisor",
     {Command('fdiv', {{"SensorIndex", 1}, {"FanDivisor", 3}})},
     {{"FanDivisor", 1, 3}, {"FanDivisor", 0, 2}}},
    {"FanFactor",
     {Command('fand', {{"SensorIndex", 0}, {"FanDisplayModifier", 0.5}})},
     {{"FanDisplayModifier", 0, 0.5}, {"FanDisplayModifier", 1, 1.0}}},
    {"AutoReset",
     {Command('mmar', {{"MinMaxAutoResetTime", 15}})},
     {{"MinMaxAutoResetTime", 0, 15}}},
    {"AutoResetNegativeIsNever",
     {Command('mmar', {{"MinMaxAutoResetTime", 15}}),
      Command('mmar', {{"MinMaxAutoResetTime", -5}})},
     {{"MinMaxAutoResetTime", 0, 0}}},
    {"AutoResetMissing",
     {Command('mmar', {{"MinMaxAutoResetTime", 15}}), Command('mmar')},
     {{"MinMaxAutoResetTime", 0, 15}}},
    {"FlagsToggle",
     {Command('prdm'), Command('tarb'), Command('tarb'), Command('tarb')},
     {{"PrintDebugMessages", 0, true}, {"BusArbitration", 0, true}}},
    {"Colors",
     {Command('scln', {{"RGBColor", kGreen}}), Command('sclw', {{"RGBColor", kGreen}}),
      Command('scld', {{"RGBColor", kGreen}})},
     {{"ColorNormal", 0, kGreen}, {"ColorWarn", 0, kGreen}, {"ColorDanger", 0, kGreen}}},
    // Only the first four bytes are a colour; fewer are none.
    {"ColorLongerItem",
     {Command('scln', {{"RGBColor", std::vector<uint8>{1, 2, 3, 4, 5, 6}}})},
     {{"ColorNormal", 0, std::vector<uint8>{1, 2, 3, 4}}}},
    {"ColorShortItem",
     {Command('sclw', {{"RGBColor", std::vector<uint8>{1, 2, 3}}})},
     {{"ColorWarn", 0, kDefaultWarn}}},
    {"ColorOfAnotherType",
     {Command('scld', {{"RGBColor", 0x01020304}})},
     {{"ColorDanger", 0, kDefaultDanger}}},
    {"ColorMissing", {Command('scln')}, {{"ColorNormal", 0, kDefaultNormal}}},
    // Past the four records, a negative index included: nothing stored.
    {"IndexPastTheRecords",
     {Command('tmpp', {{"SensorIndex", 4}, {"SensorPosition", 2}}),
      Command('tmpw', {{"SensorIndex", -1}, {"TempWarnLevel", 30}}),
      Command('tmpd', {{"SensorIndex", 7}, {"TempDangerLevel", 30}}),
      Command('tmpx', {{"SensorIndex", -4}, {"TempShowExtPrecision", false}}),
      Command('fanp', {{"SensorIndex", 5}, {"SensorPosition", 2}}),
      Command('fdiv', {{"SensorIndex", 7}, {"FanDivisor", 3}}),
      Command('fand', {{"SensorIndex", -1}, {"FanDisplayModifier", 4.0}})},
     {{"TemperaturePosition", 0, 0},
      {"TemperaturePosition", 3, 1},
      {"TempWarnLevel", 0, 39},
      {"TempWarnLevel", 3, 50},
      {"TempDangerLevel", 3, 60},
      {"TempShowExtPrecision", 0, true},
      {"TempShowExtPrecision", 3, true},
      {"FanPosition", 3, 1},
      {"FanDivisor", 3, 2},
      {"FanDisplayModifier", 3, 1.0}}},
    // A field missing or of another type stores nothing.
    {"FieldsMissingOrMistyped",
     {Command('tmpp', {{"SensorIndex", 0}}), Command('tmpw', {{"TempWarnLevel", 30}}),
      Command('tmpd', {{"SensorIndex", 0}, {"TempDangerLevel", 30.0}}),
      Command('tmpx', {{"SensorIndex", 0}, {"TempShowExtPrecision", 0}}),
      Command('fanp', {{"SensorPosition", 2}}), Command('fdiv', {{"SensorIndex", 0}}),
      Command('fand', {{"SensorIndex", 0}, {"FanDisplayModifier", 4}})},
     {{"TemperaturePosition", 0, 0},
      {"TempWarnLevel", 0, 39},
      {"TempDangerLevel", 0, 41},
      {"TempShowExtPrecision", 0, true},
      {"FanPosition", 0, 1},
      {"FanDivisor", 0, 2},
      {"FanDisplayModifier", 0, 1.0}}},
};

class ItemSettingsCommandTest : public ItemCommandFixture,
                                public testing::WithParamInterface<SettingsCase>
{
};

// Send settles after each message, so a command has taken effect before the next one is posted.
TEST_P(ItemSettingsCommandTest, ReachesTheSettingsFileWhenTheItemGoes)
{
	LoadItem();
	Tick();
	for (const BMessage& command : GetParam().commands)
		Send(command);
	// Has to come before ReadSettings: until the item goes, the file does not hold the changes.
	StopHost();

	const BMessage settings = ReadSettings();
	for (const Saved& saved : GetParam().saved)
		EXPECT_TRUE(HoldsEntry(settings, saved));
}

// The generator's result becomes the last part of the test's name. GoogleTest wants it unique
// within the table and made of letters, digits and underscores, so a new case needs such a name.
INSTANTIATE_TEST_SUITE_P(Commands, ItemSettingsCommandTest, testing::ValuesIn(kSettingsCases),
                         [](const testing::TestParamInfo<SettingsCase>& info) {
	                         return std::string(info.param.name);
                         });

// One command and the whole tray picture expected after it. The glyphs are listed from scratch
// rather than as a difference from the default picture, so the parts a command should leave alone
// are checked too.
struct DisplayCase
{
	const char* name;
	BMessage command;
	// Follows from the glyphs: the second temperature starts at column 26, so hiding the first
	// moves it 26 to the left and 62 becomes 36. Dropping the period (4 columns) and the decimal
	// (9) gives 62 - 13 = 49.
	int32 width;
	std::vector<PlacedGlyph> glyphs;
};

void PrintTo(const DisplayCase& param, std::ostream* out)
{
	*out << param.name;
}

// Temperature 0 at 45 (whole degrees, beyond its danger level 41),
// temperature 1 at 47.0 (one decimal, below its warn level 50).
const DisplayCase kDisplayCases[] = {
    {"WarnLevelReached",
     Command('tmpw', {{"SensorIndex", 1}, {"TempWarnLevel", 45}}),
     62,
     {{'4', 0, 'D'},
      {'5', 9, 'D'},
      {kDegree, 18, 'D'},
      {'4', 26, 'W'},
      {'7', 35, 'W'},
      {'.', 44, 'W'},
      {'0', 48, 'W'},
      {kDegree, 57, 'W'}}},
    {"DangerLevelRaised",
     Command('tmpd', {{"SensorIndex", 0}, {"TempDangerLevel", 50}}),
     62,
     {{'4', 0, 'W'},
      {'5', 9, 'W'},
      {kDegree, 18, 'W'},
      {'4', 26, 'N'},
      {'7', 35, 'N'},
      {'.', 44, 'N'},
      {'0', 48, 'N'},
      {kDegree, 57, 'N'}}},
    {"DangerColor",
     Command('scld', {{"RGBColor", kGreen}}),
     62,
     {{'4', 0, 'G'},
      {'5', 9, 'G'},
      {kDegree, 18, 'G'},
      {'4', 26, 'N'},
      {'7', 35, 'N'},
      {'.', 44, 'N'},
      {'0', 48, 'N'},
      {kDegree, 57, 'N'}}},
    {"FirstHidden",
     Command('tmpp', {{"SensorIndex", 0}, {"SensorPosition", 2}}),
     36,
     {{'4', 0, 'N'}, {'7', 9, 'N'}, {'.', 18, 'N'}, {'0', 22, 'N'}, {kDegree, 31, 'N'}}},
    {"SecondInWholeDegrees",
     Command('tmpx', {{"SensorIndex", 1}, {"TempShowExtPrecision", false}}),
     49,
     {{'4', 0, 'D'},
      {'5', 9, 'D'},
      {kDegree, 18, 'D'},
      {'4', 26, 'N'},
      {'7', 35, 'N'},
      {kDegree, 44, 'N'}}},
    // The position arrives, but there is no fifth record to keep it.
    {"PositionPastTheRecords",
     Command('tmpp', {{"SensorIndex", 4}, {"SensorPosition", 2}}),
     62,
     {{'4', 0, 'D'},
      {'5', 9, 'D'},
      {kDegree, 18, 'D'},
      {'4', 26, 'N'},
      {'7', 35, 'N'},
      {'.', 44, 'N'},
      {'0', 48, 'N'},
      {kDegree, 57, 'N'}}},
};

class ItemDisplayCommandTest : public ItemCommandFixture,
                               public testing::WithParamInterface<DisplayCase>
{
};

// Every command redraws before the next tick: a draw pass at once, or an
// invalidation the tray window handles while it settles.
TEST_P(ItemDisplayCommandTest, TrayShowsTheChangeBeforeTheNextTick)
{
	const DisplayCase& display = GetParam();
	// With these readings one changed level changes one colour. Raising danger level 0 from 41 to
	// 50 leaves 45 above its warn level 39 only, so 'D' turns to 'W'; lowering warn level 1 from
	// 50 to 45 puts 47 past it but below its danger level 60, so 'N' turns to 'W'.
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 47);
	LoadItem();
	Tick();

	Send(display.command);

	// Checked separately from the pixels, since the picture is built from the expected width and
	// not from the item's own.
	EXPECT_EQ(ItemSize(), BPoint(display.width, kItemHeight));
	const ItemPicture picture(display.width, display.glyphs);
	// The shared legend is const, so a copy takes the extra letter; 'G' stands for the bytes of
	// kGreen, which the DangerColor case sends.
	std::map<char, rgb_color> legend = kLegend;
	legend['G'] = {10, 200, 30, 255};
	const auto snapshot = ItemSnapshot();
	// Fatal, because the next line dereferences the snapshot.
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), legend));
}

INSTANTIATE_TEST_SUITE_P(Commands, ItemDisplayCommandTest, testing::ValuesIn(kDisplayCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) {
	                         return std::string(info.param.name);
                         });

using ItemDriverCommandTest = ItemCommandFixture;

// A divisor for a fan past the settings' four still goes to the driver,
// which reads the chip again at once: one reading more than the redraw that
// follows any divisor command, with or without its fields.
TEST_F(ItemDriverCommandTest, DivisorForAnyFanReachesTheDriverWhichReadsTheChip)
{
	LoadItem();
	Tick();
	// Built around the device installed at this point, after the item has loaded and ticked, so
	// the accesses of those steps are not in the count.
	auto recorder = std::make_shared<PortRecorder>(installed_port_device());
	size_t redraw = 0;
	size_t withUpdate = 0;
	{
		ScopedPortDevice recording(recorder);
		// Without a divisor there is nothing to set, which leaves the redraw alone as the measure
		// for the second command.
		Send(Command('fdiv', {{"SensorIndex", 1}}));
		redraw = recorder->Accesses().size();
		// Clearing makes the second count start from zero instead of adding to the first.
		recorder->Clear();
		Send(Command('fdiv', {{"SensorIndex", 7}, {"FanDivisor", 3}}));
		withUpdate = recorder->Accesses().size();
	}
	// Guards the comparison below, which would also hold if nothing had been recorded, as 0 equals
	// 2 * 0.
	EXPECT_GT(redraw, 0u);
	// One reading for the driver's update and one for the redraw: if a redraw took 30 accesses,
	// this command must take exactly 60.
	EXPECT_EQ(withUpdate, 2 * redraw);
	StopHost();
	const BMessage settings = ReadSettings();
	// All four entries keep the default code 2: the first command carried no divisor, and index 7
	// lies past the last record.
	for (int32 fan = 0; fan < 4; fan++)
		EXPECT_TRUE(HoldsEntry(settings, {"FanDivisor", fan, 2}));
}

// A final newline adds no empty line, and empty text gives an empty vector, which is what the
// silent cases expect. Blank lines in the middle are kept.
std::vector<std::string> LinesOf(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}

// The flag's state at load, the commands, and the complete output they should cause. An empty list
// of lines means that nothing at all may be printed.
struct DebugCase
{
	const char* name;
	bool debugOn;
	std::vector<BMessage> commands;
	std::vector<std::string> lines;
};

void PrintTo(const DebugCase& param, std::ostream* out)
{
	*out << param.name;
}

const DebugCase kDebugCases[] = {
    {"PositionPastTheRecords",
     true,
     {Command('tmpp', {{"SensorIndex", 5}, {"SensorPosition", 1}})},
     {"SensorView::MessageReceived", "Changing position of temp sensor 5 to 1"}},
    // The chip has three fans: the driver has nothing to say of a fourth.
    {"FanDivisor",
     true,
     {Command('fdiv', {{"SensorIndex", 3}, {"FanDivisor", 1}})},
     {"SensorView::MessageReceived", "Calidra::MessageReceived - Set Fan Divisor"}},
    // The flag is read before the command changes it.
    {"SwitchedOnSaysNothing", false, {Command('prdm')}, {}},
    {"SwitchedOffSaysSo", true, {Command('prdm')}, {"SensorView::MessageReceived"}},
    {"SilentWhenOff",
     false,
     {Command('tmpp', {{"SensorIndex", 1}, {"SensorPosition", 3}}),
      Command('fdiv', {{"SensorIndex", 0}, {"FanDivisor", 1}})},
     {}},
};

class ItemDebugCommandTest : public ItemCommandFixture,
                             public testing::WithParamInterface<DebugCase>
{
};

TEST_P(ItemDebugCommandTest, PrintsExactlyTheCommandsLines)
{
	const DebugCase& debug = GetParam();
	BMessage settings;
	settings.AddBool("PrintDebugMessages", debug.debugOn);
	// Written before the item loads, so the flag is set from the start and no 'prdm' command has
	// to be sent whose own output would mix with the case's.
	WriteSettings(settings);
	LoadItem();
	Tick();

	// Capture begins after loading and the first tick, so only what is printed while the commands
	// are handled counts.
	testing::internal::CaptureStdout();
	for (const BMessage& command : debug.commands)
		Send(command);
	// The item runs in this process and shares its stdout, so text still buffered is pushed into
	// the capture before it is read.
	fflush(stdout);
	const std::string output = testing::internal::GetCapturedStdout();

	// Compares the lines as a whole list: a missing, additional or reordered line fails, and the
	// raw output is then shown.
	EXPECT_EQ(LinesOf(output), debug.lines) << output;
}

INSTANTIATE_TEST_SUITE_P(Commands, ItemDebugCommandTest, testing::ValuesIn(kDebugCases),
                         [](const testing::TestParamInfo<DebugCase>& info) {
	                         return std::string(info.param.name);
                         });

using ItemQuitTest = ItemCommandFixture;

// The item goes once the command has been handled, and writes the settings
// the commands before it changed.
TEST_F(ItemQuitTest, QuitRemovesTheItemWhichSavesItsSettings)
{
	LoadItem();
	Tick();
	Send(Command('tmpw', {{"SensorIndex", 0}, {"TempWarnLevel", 33}}));
	// StopHost is not called in this test, so the removal and the saved file are checked as
	// results of this command and not of the host's shutdown.
	Send(Command('quit'));

	EXPECT_EQ(Item(), nullptr);
	// Stops the test here if no file was written, before ReadSettings is asked for one.
	ASSERT_TRUE(SettingsExist());
	EXPECT_TRUE(HoldsEntry(ReadSettings(), {"TempWarnLevel", 0, 33}));
	// One more tick with the item gone: the host has to get through it without an item to serve.
	Tick();
}

} // namespace
