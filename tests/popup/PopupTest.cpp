// The popup window on the headless screen beside an in-process Deskbar: its
// kind, its rows, where it goes for each Deskbar location, the value texts
// and the colours it shows.
#include <Popup.h>
#include <SimpleTableDisplay.h>
#include <cmath>

#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <Looper.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <ClockFixture.h>

#include "PlacementCases.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using BPrivate::DeskbarHost;
using BPrivate::DeskbarHostOptions;
using BPrivate::DisplayServer;

namespace {

constexpr int32 kScreenWidth = 1024;
constexpr int32 kScreenHeight = 768;
constexpr char kDegrees[] = "\xC2\xB0";

// DejaVu Sans: bold 12 for the header, plain 10 for the data rows.
constexpr float kHeaderRowHeight = 19;
constexpr float kDataRowHeight = 17;

KalPopupLabelData Labels(std::vector<const char*> temperatures, std::vector<const char*> fans)
{
	KalPopupLabelData labels;
	labels.temperatureCount = static_cast<uint32>(temperatures.size());
	labels.fanCount = static_cast<uint32>(fans.size());
	for (size_t i = 0; i < temperatures.size(); i++)
		labels.temperatureLabels[i] = temperatures[i];
	for (size_t i = 0; i < fans.size(); i++)
		labels.fanLabels[i] = fans[i];
	return labels;
}

class PopupFixture : public ClockFixture
{
protected:
	void StartDeskbar(deskbar_location location)
	{
		ASSERT_EQ(DisplayServer::Default().SetBackend(
		              std::make_unique<BPrivate::HeadlessBackend>(kScreenWidth, kScreenHeight)),
		          B_OK);
		DeskbarHostOptions options;
		options.location = location;
		options.rememberItems = false;
		ASSERT_EQ(mHost.Start(options), B_OK);
	}

	void TearDown() override
	{
		if (mPopup != nullptr) {
			ASSERT_TRUE(mPopup->Lock());
			mPopup->Quit();
		}
		mHost.Stop();
	}

	// Opens the popup and waits until it has drawn itself.
	KalPopup* Open(const KalPopupLabelData& labels)
	{
		mPopup = new KalPopup(BPoint(0, 0), labels);
		BPrivate::wait_for_looper_idle(mPopup);
		return mPopup;
	}

	void Update(const KalPopupSensorData& values)
	{
		ASSERT_TRUE(mPopup->Lock());
		mPopup->UpdateValues(values);
		mPopup->Unlock();
		BPrivate::wait_for_looper_idle(mPopup);
	}

	SimpleTableDisplay* Table() const
	{
		return dynamic_cast<SimpleTableDisplay*>(mPopup->FindView("TableView"));
	}

	std::string Text(uint32 column, uint32 row) const
	{
		EXPECT_TRUE(mPopup->Lock());
		const std::string text = Table()->CellText(column, row).String();
		mPopup->Unlock();
		return text;
	}

	DeskbarHost mHost;
	KalPopup* mPopup = nullptr;
};

class PopupWindowTest : public PopupFixture
{
protected:
	void SetUp() override { StartDeskbar(B_DESKBAR_RIGHT_TOP); }
};

TEST_F(PopupWindowTest, IsAShownBorderlessFloatingWindowThatTheTableFills)
{
	Open(Labels({"CPU", "Board"}, {"Fan 1"}));
	ASSERT_TRUE(mPopup->Lock());
	EXPECT_STREQ(mPopup->Title(), "Calidra Popup");
	EXPECT_EQ(mPopup->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(mPopup->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
	EXPECT_EQ(mPopup->Flags(), uint32(B_NOT_CLOSABLE));
	EXPECT_FALSE(mPopup->IsHidden());
	ASSERT_NE(Table(), nullptr);
	EXPECT_EQ(Table()->Frame(), mPopup->Bounds());
	// The header and three data rows, plus the last grid line.
	EXPECT_EQ(mPopup->Bounds().Height(), kHeaderRowHeight + 3 * kDataRowHeight + 1);
	float width = 0;
	float height = 0;
	Table()->GetPreferredSize(&width, &height);
	// Windows take whole pixels: the table's text widths are rounded.
	EXPECT_EQ(BPoint(std::round(width), std::round(height)),
	          BPoint(mPopup->Bounds().Width(), mPopup->Bounds().Height()));
	mPopup->Unlock();

	const std::vector<int32> shown = DisplayServer::Default().VisibleWindows();
	ASSERT_FALSE(shown.empty());
	EXPECT_EQ(shown.front(), mPopup->_ServerToken());
}

// The header, then the temperatures, then the fans; the placeholders that
// sized the value columns are gone.
TEST_F(PopupWindowTest, RowsFollowTheLabelsTemperaturesFirst)
{
	struct Case
	{
		const char* name;
		KalPopupLabelData labels;
		std::vector<std::string> column0;
	};
	const Case cases[] = {
	    {"two temperatures and a fan",
	     Labels({"CPU", "Board"}, {"Fan 1"}),
	     {"Sensor", "CPU", "Board", "Fan 1"}},
	    {"fans only", Labels({}, {"Fan 1", "Fan 2"}), {"Sensor", "Fan 1", "Fan 2"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		Open(test.labels);
		const uint32 rows = static_cast<uint32>(test.column0.size());
		EXPECT_EQ(mPopup->Bounds().Height(), kHeaderRowHeight + (rows - 1) * kDataRowHeight + 1);
		EXPECT_EQ(Text(1, 0), "Current");
		EXPECT_EQ(Text(2, 0), "Min.");
		EXPECT_EQ(Text(3, 0), "Max.");
		for (uint32 row = 0; row < rows; row++) {
			EXPECT_EQ(Text(0, row), test.column0[row]) << "row " << row;
			for (uint32 column = 1; row > 0 && column < 4; column++)
				EXPECT_EQ(Text(column, row), "") << "column " << column << ", row " << row;
		}
		ASSERT_TRUE(mPopup->Lock());
		mPopup->Quit();
		mPopup = nullptr;
	}
}

// A label record asking for more rows than a popup has keeps four of each.
TEST_F(PopupWindowTest, KeepsAtMostFourRowsOfEachKind)
{
	KalPopupLabelData labels = Labels({"T1", "T2", "T3", "T4"}, {"F1"});
	labels.temperatureCount = 9;
	labels.fanCount = 9;
	Open(labels);
	EXPECT_EQ(mPopup->Bounds().Height(), kHeaderRowHeight + 8 * kDataRowHeight + 1);
	EXPECT_EQ(Text(0, 4), "T4");
	EXPECT_EQ(Text(0, 5), "F1");
}

TEST_F(PopupWindowTest, WritesTemperaturesInDegreesAndFansInThousands)
{
	Open(Labels({"T1", "T2"}, {"F1", "F2"}));
	KalPopupSensorData values;
	values.temperatureCount = 2;
	values.fanCount = 2;
	values.temperatureCurrent[0] = 45.46f;
	// A minimum never lowered from where the drivers start it.
	values.temperatureMin[0] = 99.9f;
	values.temperatureMax[0] = 0;
	values.temperatureCurrent[1] = 100.0f;
	values.temperatureMin[1] = -5.5f;
	values.temperatureMax[1] = 1e16f;
	values.fanCurrent[0] = 2647;
	values.fanMin[0] = 0;
	values.fanMax[0] = 99999;
	values.fanCurrent[1] = -1;
	values.fanMin[1] = 2147483647;
	values.fanMax[1] = 1000;
	Update(values);

	const std::string degrees = kDegrees;
	struct Cell
	{
		uint32 column;
		uint32 row;
		std::string text;
	};
	const Cell cells[] = {
	    {1, 1, "45.5" + degrees},
	    {2, 1, "99.9" + degrees},
	    {3, 1, "0.0" + degrees},
	    {1, 2, "100.0" + degrees},
	    {2, 2, "-5.5" + degrees},
	    // Cut to 19 bytes: no room is left for the degree sign.
	    {3, 2, std::string("10000000272564224.0\xC2", 19)},
	    {1, 3, "2.65k"},
	    {2, 3, "0.00k"},
	    {3, 3, "100.00k"},
	    {1, 4, "-0.00k"},
	    {2, 4, "2147483.65k"},
	    {3, 4, "1.00k"},
	};
	for (const Cell& cell : cells)
		EXPECT_EQ(Text(cell.column, cell.row), cell.text) << cell.column << ", " << cell.row;
}

// Rows the values leave out keep what they showed before.
TEST_F(PopupWindowTest, RowsNotWrittenKeepTheirTexts)
{
	Open(Labels({"T1", "T2"}, {"F1"}));
	KalPopupSensorData values;
	values.temperatureCount = 2;
	values.fanCount = 1;
	values.temperatureCurrent[1] = 30;
	values.fanCurrent[0] = 1500;
	Update(values);

	values.temperatureCount = 1;
	values.fanCount = 0;
	values.temperatureCurrent[0] = 41;
	values.temperatureCurrent[1] = 55;
	Update(values);
	EXPECT_EQ(Text(1, 1), std::string("41.0") + kDegrees);
	EXPECT_EQ(Text(1, 2), std::string("30.0") + kDegrees);
	EXPECT_EQ(Text(1, 3), "1.50k");
}

// Values for more rows than the popup was built with fill only its own rows:
// the fans stay in the fan rows.
TEST_F(PopupWindowTest, TakesNoMoreRowsThanItWasBuiltWith)
{
	Open(Labels({"T1"}, {"F1"}));
	KalPopupSensorData values;
	values.temperatureCount = 3;
	values.fanCount = 4;
	values.temperatureCurrent[0] = 41;
	values.temperatureCurrent[1] = 42;
	values.fanCurrent[0] = 1500;
	Update(values);
	EXPECT_EQ(Text(1, 1), std::string("41.0") + kDegrees);
	EXPECT_EQ(Text(1, 2), "1.50k");
	EXPECT_EQ(Text(0, 2), "F1");
}

// What the screen shows: each column's header and data colours, the grid
// lines, and black text after an update.
TEST_F(PopupWindowTest, ShowsTheColumnColoursAndBlackText)
{
	Open(Labels({"CPU"}, {}));
	KalPopupSensorData values;
	values.temperatureCount = 1;
	values.temperatureCurrent[0] = 88.8f;
	Update(values);

	BPrivate::Surface window;
	ASSERT_EQ(DisplayServer::Default().ReadWindow(mPopup->_ServerToken(), &window), B_OK);
	auto colour = [&window](int32 x, int32 y) {
		const uint8* pixel = window.PixelAt(x, y);
		return std::vector<int>{pixel[2], pixel[1], pixel[0]};
	};
	const std::vector<int> line = {150, 150, 150};

	// The grid lines crossing the header's second pixel row mark the
	// columns' left edges; more follow at the table's right end.
	std::vector<int32> columnLefts;
	for (int32 x = 0; x < window.Width(); x++) {
		if (colour(x, 1) == line)
			columnLefts.push_back(x);
	}
	ASSERT_GE(columnLefts.size(), 5u);

	const std::vector<std::vector<int>> header = {
	    {230, 230, 230}, {230, 230, 230}, {230, 232, 234}, {236, 232, 230}};
	const std::vector<std::vector<int>> data = {
	    {240, 240, 240}, {245, 245, 245}, {245, 247, 249}, {250, 247, 245}};
	const int32 dataTop = int32(kHeaderRowHeight);
	for (size_t column = 0; column < 4; column++) {
		SCOPED_TRACE(column);
		EXPECT_EQ(colour(columnLefts[column], 0), line);
		EXPECT_EQ(colour(columnLefts[column] + 1, 1), header[column]);
		EXPECT_EQ(colour(columnLefts[column], dataTop), line);
		EXPECT_EQ(colour(columnLefts[column] + 1, dataTop + 1), data[column]);
	}

	// The current value's text is black: anti-aliased into the cell's
	// grey, its darkest pixels come close to black.
	int darkest = 255;
	for (int32 y = dataTop + 1; y < window.Height() - 1; y++) {
		for (int32 x = columnLefts[1] + 1; x < columnLefts[2]; x++)
			darkest = std::min(darkest, colour(x, y)[0]);
	}
	EXPECT_LT(darkest, 64);
}

// A fan of 99999 RPM reads "100.00k", a digit wider than the column made for
// "99.99k": right-aligned, it runs leftwards over the Max. column's border
// and shows whole. Once narrower again, the overrun is gone.
TEST_F(PopupWindowTest, AHundredThousandRunsOverItsBorderWhole)
{
	Open(Labels({}, {"Fan"}));
	KalPopupSensorData values;
	values.fanCount = 1;
	auto showMaximum = [&](int32 rpm) {
		values.fanMax[0] = rpm;
		Update(values);
		BPrivate::Surface window;
		EXPECT_EQ(DisplayServer::Default().ReadWindow(mPopup->_ServerToken(), &window), B_OK);
		return window;
	};
	const BPrivate::Surface fits = showMaximum(9999);
	const BPrivate::Surface overruns = showMaximum(99999);
	EXPECT_EQ(Text(3, 1), "100.00k");
	const BPrivate::Surface fitsAgain = showMaximum(9999);
	ASSERT_TRUE(mPopup->Lock());
	const BRect maximum = Table()->CellFrame(3, 1);
	mPopup->Unlock();

	// The Min. column's last pixels, left of the Max. column's border.
	auto pixelsLeftOfTheText = [&](const BPrivate::Surface& window) {
		std::vector<uint8> strip;
		for (int32 y = int32(maximum.top) + 1; y < int32(maximum.bottom); y++) {
			for (int32 x = int32(maximum.left) - 6; x < int32(maximum.left); x++) {
				const uint8* pixel = window.PixelAt(x, y);
				strip.insert(strip.end(), pixel, pixel + 3);
			}
		}
		return strip;
	};
	EXPECT_NE(pixelsLeftOfTheText(overruns), pixelsLeftOfTheText(fits));
	EXPECT_EQ(pixelsLeftOfTheText(fitsAgain), pixelsLeftOfTheText(fits));
}

class PopupPlacementTest : public PopupFixture, public testing::WithParamInterface<PlacementCase>
{
protected:
	void SetUp() override { StartDeskbar(GetParam().location); }
};

TEST_P(PopupPlacementTest, GoesBesideTheDeskbarOnTheScreenSide)
{
	const BRect deskbar = mHost.Frame();
	const BRect screen = BScreen(static_cast<BWindow*>(nullptr)).Frame();
	ASSERT_EQ(screen, BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
	Open(Labels({"CPU"}, {"Fan 1"}));
	ASSERT_TRUE(mPopup->Lock());
	const BRect popup = mPopup->Frame();
	mPopup->Unlock();
	ExpectPlacedBesideDeskbar(GetParam(), popup, deskbar, screen);
}

INSTANTIATE_TEST_SUITE_P(Locations, PopupPlacementTest, testing::ValuesIn(kPlacementCases),
                         PlacementName);

} // namespace
