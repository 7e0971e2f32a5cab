// The whole program on this machine's sensors: the item in the in-process
// headless host, each driver on a simulated chip of its model whose
// registers carry a fake hwmon tree's readings, and the external driver on
// the VIA file the host publishes from the same readings.
#include <Board.h>
#include <PeriodicWorker.h>
#include <Popup.h>
#include <SensorFilePublisher.h>
#include <SimpleTableDisplay.h>

#include <Messenger.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedItem.h"
#include "FakeHwmon.h"
#include "ItemFixture.h"
#include "Pixels.h"
#include "ScopedDeviceRoot.h"

namespace {

using BPrivate::Board;
using BPrivate::BoardEnvironment;
using BPrivate::make_board;

constexpr int32 kExternalDriver = 4;
constexpr char kDegrees[] = "\xC2\xB0";
const BPoint kAwayFromItem(512, 384);

struct Glyphs
{
	std::string text;
	char color;
};

// The tray's picture of strings such as "45°" and "34.0°" side by side: a
// digit takes 9 columns, the period 4, the degree ring 8 before the next.
ItemPicture picture_of(const std::vector<Glyphs>& strings)
{
	struct Placed
	{
		char glyph;
		int32 x;
		char color;
	};
	std::vector<Placed> placed;
	int32 x = 0;
	int32 width = 0;
	for (const Glyphs& string : strings) {
		for (char glyph : string.text) {
			placed.push_back({glyph, x, string.color});
			width = x + (glyph == kDegree ? 5 : glyph == '.' ? 3 : 8);
			x += glyph == kDegree ? 8 : glyph == '.' ? 4 : 9;
		}
	}
	ItemPicture picture(width);
	for (const Placed& glyph : placed)
		picture.Place(glyph.glyph, glyph.x, glyph.color);
	return picture;
}

struct ModelCase
{
	const char* name;
	int32 sensorType;
	// The chip the driver reads; the external driver reads the file.
	const char* board;
	std::vector<Glyphs> tray;
	// Label and current value of each popup row.
	std::vector<std::vector<std::string>> rows;
};

std::string degrees(const char* number)
{
	return std::string(number) + kDegrees;
}

// The Intel desktop: CPU 45 °C, mainboard 34 °C, AUXTIN 31.5 °C; fans 1200,
// 850 and 650 RPM, asked for at divisors 8, 8 and 16: counts 140, 198 and
// 129, which read 1205, 852 and 654 RPM. A chip that cannot divide by 16
// counts the third fan as too slow.
const ModelCase kModelCases[] = {
    {"W83697HF",
     0,
     "hwmon",
     {{"45o", 'D'}, {"34.0o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Fan 1", "1.21k"},
      {"Fan 2", "0.85k"},
      {"Fan 3", "0.65k"}}},
    {"W83782D",
     1,
     "hwmon:w83782d",
     {{"45o", 'D'}, {"34.0o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Temp. 3", degrees("31.5")},
      {"Fan 1", "1.21k"},
      {"Fan 2", "0.85k"},
      {"Fan 3", "0.65k"}}},
    {"LM78",
     2,
     "hwmon:lm78",
     {{"45o", 'D'}},
     // The LM78's third fan divides by 2 whatever is asked: 650 RPM overflows.
     {{"Temp. 1", degrees("45.0")}, {"Fan 1", "1.21k"}, {"Fan 2", "0.85k"}, {"Fan 3", "0.00k"}}},
    {"LM87",
     3,
     "hwmon:lm87",
     {{"45o", 'D'}, {"34o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Fan 1", "1.21k"},
      {"Fan 2", "0.85k"}}},
    {"IT8705F",
     5,
     "hwmon:it8705f",
     {{"45o", 'D'}, {"34o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Temp. 3", degrees("32.0")},
      {"Fan 1", "1.21k"},
      {"Fan 2", "0.85k"},
      {"Fan 3", "0.00k"}}},
    {"W83781D",
     6,
     "hwmon:w83781d",
     {{"45o", 'D'}, {"34.0o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Temp. 3", degrees("31.5")},
      {"Fan 1", "1.21k"},
      {"Fan 2", "0.85k"},
      {"Fan 3", "0.00k"}}},
    // The file's fans: chassis, CPU, power.
    {"ExternalVia",
     kExternalDriver,
     "hwmon",
     {{"45.0o", 'D'}, {"34.0o", 'N'}},
     {{"Temp. 1", degrees("45.0")},
      {"Temp. 2", degrees("34.0")},
      {"Temp. 3", degrees("31.5")},
      {"Fan 1", "0.85k"},
      {"Fan 2", "1.20k"},
      {"Fan 3", "0.65k"}}},
};

class HwmonItemTest : public ItemFixture
{
protected:
	void TearDown() override
	{
		if (mPublisher != nullptr)
			mPublisher->Stop();
		if (mBoard.hwmon != nullptr)
			mBoard.hwmon->Stop();
		ItemFixture::TearDown();
	}

	// The board on the fake tree, at the ports, and the VIA file published
	// from it.
	void UseBoard(const std::string& option)
	{
		BoardEnvironment environment;
		environment.hwmonRoot = sys.HwmonRoot();
		std::string error;
		mBoard = make_board(option, environment, error);
		ASSERT_NE(mBoard.device, nullptr) << error;
		mBus.emplace(mBoard.device);
		const std::string devices = Directory() + "/dev";
		mDevices.emplace(devices);
		mPublisher =
		    std::make_unique<BPrivate::SensorFilePublisher>(mBoard.hwmon, devices + "/misc/Via686");
		ASSERT_EQ(mPublisher->PublishNow(), B_OK);
		mPublisher->Start();
	}

	FakeSysfs sys;
	Board mBoard;
	std::optional<ScopedPortDevice> mBus;
	std::optional<ScopedDeviceRoot> mDevices;
	std::unique_ptr<BPrivate::SensorFilePublisher> mPublisher;
};

class HwmonModelTest : public HwmonItemTest, public testing::WithParamInterface<ModelCase>
{
};

TEST_P(HwmonModelTest, TheTrayAndThePopupShowTheMachinesReadings)
{
	const ModelCase& model = GetParam();
	sys.Add(intel_desktop());
	BMessage settings;
	settings.AddInt32("SensorType", model.sensorType);
	for (int32 position : {3, 3, 1, 1})
		settings.AddInt32("TemperaturePosition", position);
	for (int32 divisor : {3, 3, 4, 3})
		settings.AddInt32("FanDivisor", divisor);
	WriteSettings(settings);
	UseBoard(model.board);
	BPrivate::DisplayServer::Default().MovePointer(kAwayFromItem);

	LoadItem();
	Tick();
	const ItemPicture picture = picture_of(model.tray);
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, picture.Rows(), kLegend));

	MoveOntoItem();
	KalPopup* popup = Popup();
	ASSERT_NE(popup, nullptr);
	EXPECT_EQ(PopupRows(popup, 2), model.rows);
}

INSTANTIATE_TEST_SUITE_P(Drivers, HwmonModelTest, testing::ValuesIn(kModelCases),
                         [](const testing::TestParamInfo<ModelCase>& info) {
	                         return std::string(info.param.name);
                         });

// The reader reads one round for each of the tray's refreshes: one
// wake-up of its thread a tick, never more.
TEST_F(HwmonItemTest, OneRoundForEachTick)
{
	sys.Add(intel_desktop());
	UseBoard("hwmon");
	LoadItem();
	BPrivate::sync_periodic_workers();
	const uint64 before = mBoard.hwmon->Reader().Rounds();
	constexpr int32 kTicks = 20;
	for (int32 i = 0; i < kTicks; i++) {
		Tick();
		BPrivate::sync_periodic_workers();
	}
	EXPECT_EQ(mBoard.hwmon->Reader().Rounds() - before, static_cast<uint64>(kTicks));
}

// The CPU's CPUTIN attribute blocks: the tray's ticks still come on time,
// the other readings go on changing, and the blocked one reads as an
// unconnected input, 127 °C, which the tray shows as 99.9.
TEST_F(HwmonItemTest, ABlockingAttributeNeverDelaysATick)
{
	std::vector<FakeChip> chips = intel_desktop();
	chips[1].attributes.erase(chips[1].attributes.begin() + 2);
	chips[1].fifos = {"temp2_input"};
	sys.Add(chips);
	UseBoard("hwmon,temp1=nct6798/CPUTIN");
	LoadItem();
	Tick();
	EXPECT_TRUE(pixels::PictureEquals(*ItemSnapshot(), 0, 0,
	                                  picture_of({{"45o", 'D'}, {"99.9o", 'D'}}).Rows(), kLegend));

	// The reader is between rounds (the tick's moment has been read), so
	// the next round reads the change.
	ASSERT_TRUE(mBoard.hwmon->Reader().WaitForRounds(2));
	sys.SetAttribute(2, "temp1_input", "38000");
	Tick();
	ASSERT_TRUE(mBoard.hwmon->Reader().WaitForRounds(3));
	Tick();
	EXPECT_TRUE(pixels::PictureEquals(*ItemSnapshot(), 0, 0,
	                                  picture_of({{"38o", 'N'}, {"99.9o", 'D'}}).Rows(), kLegend));

	// The stuck helper gets its answer and ends with the test.
	EXPECT_TRUE(sys.AnswerFifo(3, "temp2_input", "40000"));
}

} // namespace
