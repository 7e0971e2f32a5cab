// Commands that arrive while the hover popup is open: one that changes
// which temperatures and fans it lists opens it again with the new rows, and
// a correction factor no menu offers still gives numbers the table can show.
#include <Popup.h>
#include <SimpleTableDisplay.h>

#include <Window.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CommandMessage.h"

using BPrivate::DisplayServer;

namespace {

// Far from the Deskbar and the popup wherever they are.
const BPoint kAwayFromItem(512, 384);

class ItemPopupCommandTest : public ItemCommandFixture
{
protected:
	void SetUp() override
	{
		ItemCommandFixture::SetUp();
		DisplayServer::Default().MovePointer(kAwayFromItem);
	}
};

struct RowsCase
{
	const char* name;
	BMessage command;
	std::vector<std::string> labels;
};

void PrintTo(const RowsCase& param, std::ostream* out)
{
	*out << param.name;
}

// The W83697HF has two temperatures, both in the Deskbar by default, and
// three fans in the popup; the W83782D has a third temperature, placed in
// the popup by default.
const RowsCase kRowsCases[] = {
    {"TemperatureJoins",
     Command('tmpp', {{"SensorIndex", 0}, {"SensorPosition", 3}}),
     {"Temp. 1", "Fan 1", "Fan 2", "Fan 3"}},
    {"FanLeaves", Command('fanp', {{"SensorIndex", 0}, {"SensorPosition", 2}}), {"Fan 2", "Fan 3"}},
    {"DriverWithMoreTemperatures",
     Command('styp', {{"SensorType", 1}}),
     {"Temp. 3", "Fan 1", "Fan 2", "Fan 3"}},
    {"SecondTemperatureJoins",
     Command('tmpp', {{"SensorIndex", 1}, {"SensorPosition", 3}}),
     {"Temp. 2", "Fan 1", "Fan 2", "Fan 3"}},
    {"NothingChanges",
     Command('fanp', {{"SensorIndex", 2}, {"SensorPosition", 1}}),
     {"Fan 1", "Fan 2", "Fan 3"}},
};

class ItemPopupRowsTest : public ItemPopupCommandTest, public testing::WithParamInterface<RowsCase>
{
};

TEST_P(ItemPopupRowsTest, OpenPopupListsTheRowsTheCommandSelects)
{
	chip().PinTemperature(0, 45);
	LoadItem();
	Tick();
	MoveOntoItem();
	ASSERT_EQ(Popups().size(), 1u);

	Send(GetParam().command);
	SettlePopups();

	const std::vector<KalPopup*> popups = Popups();
	ASSERT_EQ(popups.size(), 1u);
	EXPECT_EQ(PopupLabels(popups[0]), GetParam().labels);
}

INSTANTIATE_TEST_SUITE_P(Commands, ItemPopupRowsTest, testing::ValuesIn(kRowsCases),
                         [](const testing::TestParamInfo<RowsCase>& info) {
	                         return std::string(info.param.name);
                         });

TEST_F(ItemPopupCommandTest, ReopenedRowShowsItsOwnSensor)
{
	chip().PinTemperature(0, 45);
	LoadItem();
	Tick();
	MoveOntoItem();

	Send(Command('tmpp', {{"SensorIndex", 0}, {"SensorPosition", 1}}));
	SettlePopups();

	const std::vector<KalPopup*> popups = Popups();
	ASSERT_EQ(popups.size(), 1u);
	const std::vector<std::vector<std::string>> rows = PopupRows(popups[0], 4);
	ASSERT_FALSE(rows.empty());
	EXPECT_EQ(rows[0][0], "Temp. 1");
	EXPECT_EQ(rows[0][1], "45.0\xC2\xB0");
}

// The extremes start again from the next reading.
TEST_F(ItemPopupCommandTest, ResetNowForgetsTheExtremes)
{
	BMessage settings;
	for (int32 position : {0, 1, 1, 1})
		settings.AddInt32("TemperaturePosition", position);
	WriteSettings(settings);
	chip().PinTemperature(1, 60);
	LoadItem();
	Tick(3);
	chip().PinTemperature(1, 40);
	Tick();
	MoveOntoItem();
	std::vector<KalPopup*> popups = Popups();
	ASSERT_EQ(popups.size(), 1u);
	ASSERT_FALSE(PopupRows(popups[0], 4).empty());
	EXPECT_EQ(
	    PopupRows(popups[0], 4)[0],
	    (std::vector<std::string>{"Temp. 2", "40.0\xC2\xB0", "40.0\xC2\xB0", "60.0\xC2\xB0"}));

	Send(Command('mmrs'));
	Tick();
	SettlePopups();

	popups = Popups();
	ASSERT_EQ(popups.size(), 1u);
	ASSERT_FALSE(PopupRows(popups[0], 4).empty());
	EXPECT_EQ(
	    PopupRows(popups[0], 4)[0],
	    (std::vector<std::string>{"Temp. 2", "40.0\xC2\xB0", "40.0\xC2\xB0", "40.0\xC2\xB0"}));
}

struct FactorCase
{
	const char* name;
	double factor;
	const char* shown;
};

void PrintTo(const FactorCase& param, std::ostream* out)
{
	*out << param.name;
}

// A factor from an edited settings file or a made-up command: the speeds
// stop at the ends of int32, and a factor that is no number shows 0.
const FactorCase kFactorCases[] = {
    {"Infinite", std::numeric_limits<double>::infinity(), "2147483.65k"},
    {"NegativeInfinite", -std::numeric_limits<double>::infinity(), "-2147483.65k"},
    {"Huge", 1e300, "2147483.65k"},
    {"NotANumber", std::nan(""), "0.00k"},
};

class ItemPopupFactorTest : public ItemPopupCommandTest,
                            public testing::WithParamInterface<FactorCase>
{
};

TEST_P(ItemPopupFactorTest, SpeedsStayWithinWhatTheTableShows)
{
	chip().PinFanRpm(0, 2500);
	LoadItem();
	// Until readings count as extremes the maximum stays 0, which no
	// factor moves.
	Tick(3);
	MoveOntoItem();

	Send(Command('fand', {{"SensorIndex", 0}, {"FanDisplayModifier", GetParam().factor}}));
	SettlePopups();

	const std::vector<KalPopup*> popups = Popups();
	ASSERT_EQ(popups.size(), 1u);
	const std::vector<std::vector<std::string>> rows = PopupRows(popups[0], 4);
	ASSERT_FALSE(rows.empty());
	const std::string shown = GetParam().shown;
	EXPECT_EQ(rows[0], (std::vector<std::string>{"Fan 1", shown, shown, shown}));
}

INSTANTIATE_TEST_SUITE_P(Factors, ItemPopupFactorTest, testing::ValuesIn(kFactorCases),
                         [](const testing::TestParamInfo<FactorCase>& info) {
	                         return std::string(info.param.name);
                         });

} // namespace
