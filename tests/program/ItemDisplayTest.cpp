// What the tray shows: the temperatures as LED digits at their columns, in
// the colours their thresholds choose, as the screen has them after a tick.
#include <Message.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedItem.h"
#include "ItemFixture.h"
#include "Pixels.h"
#include "ScopedDeviceRoot.h"

namespace {

constexpr int32 kChipDriver = 0;
constexpr int32 kSensorFileDriver = 4;

struct DisplayCase
{
	const char* name;
	// The W83697HF reads the chip; the VIA driver reads its sensor file.
	int32 sensorType;
	bool firstShowsDecimal;
	float temperature0;
	float temperature1;
	int32 width;
	std::vector<PlacedGlyph> glyphs;
};

// Temperature 0 of the W83697HF comes in whole degrees, temperature 1 with
// one decimal; the sensor file's come with one decimal. Default levels: 39
// and 41 for temperature 0, 50 and 60 for temperature 1.
const DisplayCase kDisplayCases[] = {
    {"WholeThenDecimal",
     kChipDriver,
     true,
     45,
     45.5f,
     62,
     {{'4', 0, 'D'},
      {'5', 9, 'D'},
      {kDegree, 18, 'D'},
      {'4', 26, 'N'},
      {'5', 35, 'N'},
      {'.', 44, 'N'},
      {'5', 48, 'N'},
      {kDegree, 57, 'N'}}},
    {"ZeroPadded",
     kChipDriver,
     true,
     5,
     5.0f,
     62,
     {{'0', 0, 'N'},
      {'5', 9, 'N'},
      {kDegree, 18, 'N'},
      {'0', 26, 'N'},
      {'5', 35, 'N'},
      {'.', 44, 'N'},
      {'0', 48, 'N'},
      {kDegree, 57, 'N'}}},
    {"NinetyNineStays",
     kChipDriver,
     true,
     99,
     99.0f,
     62,
     {{'9', 0, 'D'},
      {'9', 9, 'D'},
      {kDegree, 18, 'D'},
      {'9', 26, 'D'},
      {'9', 35, 'D'},
      {'.', 44, 'D'},
      {'0', 48, 'D'},
      {kDegree, 57, 'D'}}},
    // 100° overruns its 22 columns; the second string moves right and is cut
    // at the item's edge.
    {"AboveNinetyNineClamps",
     kChipDriver,
     true,
     120,
     99.5f,
     62,
     {{'1', 0, 'D'},
      {'0', 9, 'D'},
      {'0', 18, 'D'},
      {kDegree, 27, 'D'},
      {'9', 35, 'D'},
      {'9', 44, 'D'},
      {'.', 53, 'D'},
      {'9', 57, 'D'},
      {kDegree, 66, 'D'}}},
    {"DecimalRoundsAndPads",
     kSensorFileDriver,
     true,
     45.46f,
     5.0f,
     75,
     {{'4', 0, 'D'},
      {'5', 9, 'D'},
      {'.', 18, 'D'},
      {'5', 22, 'D'},
      {kDegree, 31, 'D'},
      {'0', 39, 'N'},
      {'5', 48, 'N'},
      {'.', 57, 'N'},
      {'0', 61, 'N'},
      {kDegree, 70, 'N'}}},
    // The minus sign has no glyph and takes no room.
    {"MinusDroppedAndDecimalClamped",
     kSensorFileDriver,
     true,
     -5.5f,
     150,
     75,
     {{'5', 0, 'N'},
      {'.', 9, 'N'},
      {'5', 13, 'N'},
      {kDegree, 22, 'N'},
      {'9', 30, 'D'},
      {'9', 39, 'D'},
      {'.', 48, 'D'},
      {'9', 52, 'D'},
      {kDegree, 61, 'D'}}},
    {"DecimalSwitchedOffRounds",
     kSensorFileDriver,
     false,
     45.6f,
     5.0f,
     62,
     {{'4', 0, 'D'},
      {'6', 9, 'D'},
      {kDegree, 18, 'D'},
      {'0', 26, 'N'},
      {'5', 35, 'N'},
      {'.', 44, 'N'},
      {'0', 48, 'N'},
      {kDegree, 57, 'N'}}},
};

class ItemDisplayTest : public ItemFixture, public testing::WithParamInterface<DisplayCase>
{
protected:
	void PublishSensorFile(float cpu, float mainboard)
	{
		const std::string devices = Directory() + "/dev";
		std::filesystem::create_directories(devices + "/misc");
		char text[128];
		snprintf(text, sizeof(text), "CPU temperature: %.2f deg\nMainboard temperature: %.2f deg\n",
		         cpu, mainboard);
		std::ofstream(devices + "/misc/Via686") << text;
		mDevices.emplace(devices);
	}

	std::optional<ScopedDeviceRoot> mDevices;
};

TEST_P(ItemDisplayTest, ShowsTemperaturesAtTheirColumnsInTheirColours)
{
	const DisplayCase& display = GetParam();
	BMessage settings;
	settings.AddInt32("SensorType", display.sensorType);
	settings.AddBool("TempShowExtPrecision", display.firstShowsDecimal);
	WriteSettings(settings);
	if (display.sensorType == kChipDriver) {
		chip().PinTemperature(0, display.temperature0);
		chip().PinTemperature(1, display.temperature1);
	} else {
		PublishSensorFile(display.temperature0, display.temperature1);
	}

	LoadItem();
	Tick();

	EXPECT_EQ(ItemSize(), BPoint(display.width, kItemHeight));
	const ItemPicture picture(display.width, display.glyphs);
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), kLegend));
}

INSTANTIATE_TEST_SUITE_P(Temperatures, ItemDisplayTest, testing::ValuesIn(kDisplayCases),
                         [](const testing::TestParamInfo<DisplayCase>& info) {
	                         return std::string(info.param.name);
                         });

struct ThresholdCase
{
	uint32 warnLevel;
	uint32 dangerLevel;
	float temperature;
	rgb_color expected;
};

// A level reached is a level passed; with the danger level below the warning
// level the warning colour never shows.
const ThresholdCase kThresholdCases[] = {
    {39, 41, 38, kNormalColor}, {39, 41, 39, kWarnColor},   {39, 41, 40, kWarnColor},
    {39, 41, 41, kDangerColor}, {45, 40, 44, kNormalColor}, {45, 40, 45, kDangerColor},
    {45, 40, 46, kDangerColor}, {45, 40, 39, kNormalColor},
};

class ItemThresholdTest : public ItemFixture, public testing::WithParamInterface<ThresholdCase>
{
};

TEST_P(ItemThresholdTest, ColourFollowsTheLevels)
{
	const ThresholdCase& threshold = GetParam();
	BMessage settings;
	settings.AddInt32("TempWarnLevel", static_cast<int32>(threshold.warnLevel));
	settings.AddInt32("TempDangerLevel", static_cast<int32>(threshold.dangerLevel));
	WriteSettings(settings);
	chip().PinTemperature(0, threshold.temperature);
	chip().PinTemperature(1, 20);

	LoadItem();
	Tick();

	// Column 6, row 3 is lit in every 3 and 4 (segment b of the first digit).
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_EQ(pixels::PixelAt(*snapshot, 6, 3), threshold.expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, ItemThresholdTest, testing::ValuesIn(kThresholdCases));

using ItemEmptyFieldTest = ItemFixture;

TEST_F(ItemEmptyFieldTest, NothingPlacedInTheDeskbarShowsOnlyTheTray)
{
	BMessage settings;
	settings.AddInt32("TemperaturePosition", 2);
	settings.AddInt32("TemperaturePosition", 1);
	WriteSettings(settings);
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 45.5f);

	LoadItem();
	Tick();

	EXPECT_EQ(ItemSize(), BPoint(1, kItemHeight));
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, ItemPicture(1).Rows(), kLegend));
}

} // namespace
