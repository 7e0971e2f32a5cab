// The tray item's control of its popup, through the in-process headless
// Deskbar: the pointer entering the item opens the popup with the rows the
// settings select and the driver's values, leaving closes it at once.
#include <Popup.h>
#include <SimpleTableDisplay.h>

#include <Messenger.h>
#include <Screen.h>

#include "ItemFixture.h"
#include "PlacementCases.h"

#include <string>
#include <vector>

using BPrivate::DisplayServer;

namespace {

constexpr char kDegrees[] = "\xC2\xB0";
constexpr int32 kW83782D = 1;
// Far from the Deskbar and the popup wherever they are.
const BPoint kAwayFromItem(512, 384);

std::string Degrees(const char* number)
{
	return std::string(number) + kDegrees;
}

class PopupControlTest : public ItemFixture
{
protected:
	void SetUp() override
	{
		ItemFixture::SetUp();
		DisplayServer::Default().MovePointer(kAwayFromItem);
	}

	void MoveAway() { DisplayServer::Default().MovePointer(kAwayFromItem); }

	// Windows on screen besides the tray.
	std::vector<int32> OtherWindows()
	{
		std::vector<int32> windows = DisplayServer::Default().VisibleWindows();
		std::erase(windows, host().TrayWindow()->_ServerToken());
		return windows;
	}

	static std::vector<std::string> Row(KalPopup* popup, uint32 row)
	{
		std::vector<std::string> texts;
		if (!popup->Lock())
			return texts;
		auto* table = dynamic_cast<SimpleTableDisplay*>(popup->FindView("TableView"));
		for (uint32 column = 0; column < 4; column++)
			texts.push_back(table->CellText(column, row).String());
		popup->Unlock();
		return texts;
	}
};

struct SelectionCase
{
	const char* name;
	int32 sensorType;
	std::vector<int32> temperaturePositions;
	std::vector<int32> fanPositions;
	std::vector<std::string> rows;
};

// Positions: 0 Deskbar, 1 Popup, 2 Hidden, 3 Deskbar + Popup. The W83697HF
// has two temperatures and three fans, the W83782D three of each.
const SelectionCase kSelectionCases[] = {
    {"PopupTemperaturesThenEveryFan",
     kW83782D,
     {0, 0, 1, 1},
     {1, 1, 1, 1},
     {"Temp. 3", "Fan 1", "Fan 2", "Fan 3"}},
    {"DeskbarAndPopupCounts", 0, {3, 1, 0, 0}, {2, 2, 2, 2}, {"Temp. 1", "Temp. 2"}},
    {"FansOnly", 0, {0, 2, 1, 1}, {1, 2, 3, 1}, {"Fan 1", "Fan 3"}},
};

class PopupSelectionTest : public PopupControlTest,
                           public testing::WithParamInterface<SelectionCase>
{
};

TEST_P(PopupSelectionTest, RowsAreTheSelectedTemperaturesThenFans)
{
	const SelectionCase& selection = GetParam();
	BMessage settings;
	settings.AddInt32("SensorType", selection.sensorType);
	for (int32 position : selection.temperaturePositions)
		settings.AddInt32("TemperaturePosition", position);
	for (int32 position : selection.fanPositions)
		settings.AddInt32("FanPosition", position);
	WriteSettings(settings);
	LoadItem();

	MoveOntoItem();
	KalPopup* popup = Popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(PopupLabels(popup), selection.rows);
	EXPECT_EQ(OtherWindows().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Positions, PopupSelectionTest, testing::ValuesIn(kSelectionCases),
                         [](const testing::TestParamInfo<SelectionCase>& info) {
	                         return std::string(info.param.name);
                         });

TEST_F(PopupControlTest, NothingSelectedOpensNothing)
{
	BMessage settings;
	for (int32 position : {0, 2, 0, 2})
		settings.AddInt32("TemperaturePosition", position);
	for (int32 position : {0, 2, 0, 2})
		settings.AddInt32("FanPosition", position);
	WriteSettings(settings);
	LoadItem();

	MoveOntoItem();
	EXPECT_EQ(Popup(), nullptr);
	EXPECT_TRUE(OtherWindows().empty());
	MoveAway();
	Tick();
	EXPECT_TRUE(OtherWindows().empty());
}

// The values of the entering transit are the driver's last update: right
// after loading, the minima and maxima are still where a driver starts them.
// Once readings count as extremes they follow the pinned values.
TEST_F(PopupControlTest, ShowsTheDriversValuesFromTheFirstMoment)
{
	BMessage settings;
	for (int32 position : {1, 1, 2, 2})
		settings.AddInt32("TemperaturePosition", position);
	for (int32 position : {2, 2, 2, 2})
		settings.AddInt32("FanPosition", position);
	WriteSettings(settings);
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 38.5f);
	LoadItem();

	MoveOntoItem();
	KalPopup* popup = Popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(Row(popup, 1), (std::vector<std::string>{"Temp. 1", Degrees("45.0"), Degrees("99.9"),
	                                                   Degrees("0.0")}));
	EXPECT_EQ(Row(popup, 2), (std::vector<std::string>{"Temp. 2", Degrees("38.5"), Degrees("99.9"),
	                                                   Degrees("0.0")}));

	chip().PinTemperature(0, 51);
	Tick(3);
	SettlePopups();
	EXPECT_EQ(Row(popup, 1), (std::vector<std::string>{"Temp. 1", Degrees("51.0"), Degrees("51.0"),
	                                                   Degrees("51.0")}));
}

// Each fan's speed times its correction factor, cut toward zero: 0.5 turns
// 4891 into 2445, which reads 2.44k where rounding would read 2.45k.
TEST_F(PopupControlTest, FanSpeedsCarryTheirCorrectionFactors)
{
	BMessage settings;
	for (int32 position : {2, 2, 2, 2})
		settings.AddInt32("TemperaturePosition", position);
	for (int32 position : {1, 1, 1, 2})
		settings.AddInt32("FanPosition", position);
	for (double factor : {0.5, 2.0, 1.0, 1.0})
		settings.AddDouble("FanDisplayModifier", factor);
	WriteSettings(settings);
	chip().PinFanRpm(0, 4891);
	chip().PinFanRpm(1, 2500);
	chip().PinFanRpm(2, 2500);
	LoadItem();
	Tick(3);

	MoveOntoItem();
	KalPopup* popup = Popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(Row(popup, 1), (std::vector<std::string>{"Fan 1", "2.44k", "2.44k", "2.44k"}));
	EXPECT_EQ(Row(popup, 2), (std::vector<std::string>{"Fan 2", "5.00k", "5.00k", "5.00k"}));
	EXPECT_EQ(Row(popup, 3), (std::vector<std::string>{"Fan 3", "2.50k", "2.50k", "2.50k"}));
}

TEST_F(PopupControlTest, LeavingClosesThePopupAtOnce)
{
	LoadItem();
	MoveOntoItem();
	ASSERT_NE(Popup(), nullptr);
	ASSERT_EQ(OtherWindows().size(), 1u);

	MoveAway();
	EXPECT_EQ(Popup(), nullptr);
	EXPECT_TRUE(OtherWindows().empty());
	// The next cycles find no popup to feed.
	Tick(2);
	EXPECT_TRUE(OtherWindows().empty());

	// A new entry opens a new popup.
	MoveOntoItem();
	EXPECT_NE(Popup(), nullptr);
	EXPECT_EQ(OtherWindows().size(), 1u);
}

// Transits are expected to alternate; a second entry without the exit
// before it replaces the open popup instead of leaving it behind.
TEST_F(PopupControlTest, AnotherEntryReplacesTheOpenPopup)
{
	LoadItem();
	MoveOntoItem();
	BWindow* tray = host().TrayWindow();
	ASSERT_TRUE(tray->Lock());
	Item()->MouseMoved(BPoint(1, 1), B_ENTERED_VIEW, nullptr);
	tray->Unlock();
	EXPECT_EQ(OtherWindows().size(), 1u);

	MoveAway();
	EXPECT_TRUE(OtherWindows().empty());
}

TEST_F(PopupControlTest, RemovingTheItemClosesItsPopup)
{
	LoadItem();
	MoveOntoItem();
	ASSERT_NE(Popup(), nullptr);
	StopHost();
	EXPECT_EQ(Popup(), nullptr);
	EXPECT_TRUE(DisplayServer::Default().VisibleWindows().empty());
}

class PopupControlPlacementTest : public PopupControlTest,
                                  public testing::WithParamInterface<PlacementCase>
{
};

TEST_P(PopupControlPlacementTest, PointerOnTheItemOpensThePopupBesideTheDeskbar)
{
	StartHost(GetParam().location);
	AddItem();
	MoveOntoItem();
	KalPopup* popup = Popup();
	ASSERT_NE(popup, nullptr);
	ASSERT_TRUE(popup->Lock());
	const BRect frame = popup->Frame();
	popup->Unlock();
	ExpectPlacedBesideDeskbar(GetParam(), frame, host().Frame(),
	                          BScreen(static_cast<BWindow*>(nullptr)).Frame());
}

INSTANTIATE_TEST_SUITE_P(Locations, PopupControlPlacementTest, testing::ValuesIn(kPlacementCases),
                         PlacementName);

} // namespace
