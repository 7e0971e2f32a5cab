// Reading a machine's sensors: the reading thread on the virtual clock, an
// attribute that blocks, and the registers of a simulated chip that follow
// the readings.
#include <HwmonBoard.h>
#include <HwmonTree.h>
#include <OS.h>
#include <PeriodicWorker.h>
#include <SimulatedChip.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"

namespace {

using BPrivate::ChipModel;
using BPrivate::HwmonBoard;
using BPrivate::HwmonChannel;
using BPrivate::HwmonIdentity;
using BPrivate::HwmonReader;
using BPrivate::PinnedSlot;
using BPrivate::scan_hwmon_tree;
using BPrivate::SensorKind;
using BPrivate::SensorReading;
using BPrivate::SimulatedChip;

class HwmonReaderTest : public ClockFixture
{
protected:
	FakeSysfs sys;
};

TEST_F(HwmonReaderTest, TheThreadReadsOnceAPeriodOfTheClock)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	board.Start();
	ASSERT_EQ(board.Temperature(0), 45.0f);

	sys.SetAttribute(2, "temp1_input", "47000");
	sys.SetAttribute(3, "fan2_input", "1250");
	sys.SetAttribute(1, "temp1_input", "41000");
	clock().Advance(HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	EXPECT_EQ(board.Temperature(0), 47.0f);
	EXPECT_EQ(board.FanRpm(0), 1250);
	// The drive is read again only a minute after its last read.
	EXPECT_EQ(board.Temperature(3), 38.85f);

	clock().Advance(HwmonReader::kDrivePeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(3));
	EXPECT_EQ(board.Temperature(3), 41.0f);
}

TEST_F(HwmonReaderTest, ADeviceAsleepIsNotRead)
{
	sys.Add(amd_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	const size_t gpu = *board.Choice().Channel(SensorKind::kTemperature, 3);
	EXPECT_EQ(board.Reader().Reading(gpu).dropped, "device asleep");
	EXPECT_EQ(board.Temperature(3), std::nullopt);
}

// A device without runtime power management says so once and is not asked
// again; one that has it is asked each round. Attributes stay open, and a
// chip that goes and comes back at the same number is read anew.
TEST_F(HwmonReaderTest, PowerStatesAndOpenAttributesFollowTheDevice)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	board.Start();
	const std::string coretempPower =
	    sys.Root() + "/devices/platform/coretemp.0/power/runtime_status";
	const std::string nvmePower =
	    sys.Root() +
	    "/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/power/runtime_status";
	FakeSysfs::Write(coretempPower, "suspended");
	FakeSysfs::Write(nvmePower, "suspended");
	sys.Remove(3);
	FakeChip nct = intel_desktop()[1];
	nct.attributes[0].second = "36000";
	sys.Add(nct);
	clock().Advance(HwmonReader::kDrivePeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	EXPECT_EQ(board.Temperature(0), 45.0f);
	EXPECT_EQ(board.Temperature(1), 36.0f);
	const size_t drive = *board.Choice().Channel(SensorKind::kTemperature, 3);
	EXPECT_EQ(board.Reader().Reading(drive).dropped, "device asleep");
}

// The FIFO's read never returns until someone writes: the round goes on
// after the deadline, the other channels keep their readings, and the
// stuck attribute is not asked again until its read returns.
TEST_F(HwmonReaderTest, AnAttributeThatBlocksCostsOneDeadline)
{
	FakeChip nct = intel_desktop()[1];
	nct.attributes.erase(nct.attributes.begin() + 2);
	nct.fifos = {"temp2_input"};
	sys.Add(nct);
	// The rounds read the channels in slots.
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()),
	                 {{SensorKind::kTemperature, 2, *HwmonIdentity::Parse("nct6798/CPUTIN")}});
	const std::vector<HwmonChannel>& channels = board.Reader().Channels();
	ASSERT_EQ(channels[1].identity.label, "CPUTIN");
	EXPECT_EQ(board.Reader().Reading(1).dropped, "a read that missed its deadline");
	EXPECT_EQ(board.Temperature(1), 34.0f);

	board.Start();
	sys.SetAttribute(3, "temp1_input", "35000");
	clock().Advance(HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	EXPECT_EQ(board.Temperature(1), 35.0f);
	EXPECT_EQ(board.Reader().Reading(1).dropped, "a read that has not returned");

	// The read returns once the FIFO is written; the next round asks again.
	const int fifo = open((sys.ChipPath(3) + "/temp2_input").c_str(), O_WRONLY | O_NONBLOCK);
	ASSERT_GE(fifo, 0);
	ASSERT_EQ(write(fifo, "39000\n", 6), 6);
	close(fifo);
}

// A driver reloaded: the nct6798 goes, and comes back as hwmon7. The board
// looks again once a slotted channel has been gone kRescanAfter, then at
// most every kRescanEvery, and the pins find the chip under its new number.
TEST_F(HwmonReaderTest, AChipThatComesBackUnderANewNumberIsFoundAgain)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()),
	                 {{SensorKind::kFan, 0, *HwmonIdentity::Parse("nct6798/fan1")}});
	board.RescanFrom(sys.HwmonRoot());
	board.Start();
	ASSERT_EQ(board.FanRpm(0), 850);
	sys.Remove(3);

	const struct
	{
		bigtime_t at;
		uint64 rescans;
	} steps[] = {
	    {HwmonReader::kPeriod, 0},
	    {HwmonBoard::kRescanAfter, 0},
	    {HwmonBoard::kRescanAfter + HwmonReader::kPeriod, 1},
	    {HwmonBoard::kRescanAfter + HwmonBoard::kRescanEvery, 1},
	    {HwmonBoard::kRescanAfter + HwmonBoard::kRescanEvery + HwmonReader::kPeriod, 2},
	};
	const bigtime_t start = system_time();
	for (const auto& step : steps) {
		SCOPED_TRACE(step.at);
		clock().AdvanceTo(start + step.at);
		BPrivate::sync_periodic_workers();
		EXPECT_EQ(board.Rescans(), step.rescans);
		EXPECT_EQ(board.FanRpm(0), std::nullopt);
	}

	FakeChip reloaded = intel_desktop()[1];
	reloaded.number = 7;
	sys.Add(reloaded);
	sys.SetAttribute(7, "fan1_input", "870");
	clock().AdvanceTo(start + HwmonBoard::kRescanAfter + 2 * HwmonBoard::kRescanEvery +
	                  HwmonReader::kPeriod);
	BPrivate::sync_periodic_workers();
	EXPECT_EQ(board.Rescans(), 3u);
	EXPECT_EQ(board.FanRpm(0), 870);
	EXPECT_EQ(board.Temperature(1), 34.0f);
	EXPECT_EQ(board.Reader().Channels()[5].inputPath, sys.ChipPath(7) + "/temp1_input");
}

// An attribute that starts to block while the thread reads: its round is
// given up once the next is due, the channel reads unavailable from then
// on, and the others keep their new readings.
TEST_F(HwmonReaderTest, AnAttributeThatBlocksLaterCostsOnlyItsChannel)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	board.Start();
	ASSERT_EQ(board.Temperature(1), 34.0f);
	const std::string systin = sys.ChipPath(3) + "/temp1_input";
	std::filesystem::remove(systin);
	ASSERT_EQ(mkfifo(systin.c_str(), 0600), 0);
	sys.SetAttribute(2, "temp1_input", "47000");

	clock().Advance(HwmonReader::kPeriod);
	clock().Advance(HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	EXPECT_EQ(board.Temperature(0), 47.0f);
	EXPECT_EQ(board.Temperature(1), std::nullopt);
	EXPECT_EQ(board.Reader().Reading(*board.Choice().Channel(SensorKind::kTemperature, 1)).dropped,
	          "a read that has not returned");
	EXPECT_TRUE(sys.AnswerFifo(3, "temp1_input", "35000"));
}

// Left behind in a read that blocks, the reading thread costs the tick
// nothing: the board answers at once from the last round while the fresh
// thread goes on. Once the read returns, the channel is read again.
TEST_F(HwmonReaderTest, AChannelWhoseReadReturnsIsReadAgain)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	board.Start();
	const std::string systin = sys.ChipPath(3) + "/temp1_input";
	std::filesystem::remove(systin);
	ASSERT_EQ(mkfifo(systin.c_str(), 0600), 0);
	sys.SetAttribute(2, "temp1_input", "47000");
	clock().Advance(HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	EXPECT_EQ(board.Temperature(1), std::nullopt);
	sys.SetAttribute(2, "temp1_input", "48000");
	clock().Advance(HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(3));
	EXPECT_EQ(board.Temperature(0), 48.0f);

	ASSERT_TRUE(sys.AnswerFifo(3, "temp1_input", "35000"));
	std::filesystem::remove(systin);
	FakeSysfs::Write(systin, "36000");
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (board.Temperature(1) != 36.0f && std::chrono::steady_clock::now() < giveUp) {
		clock().Advance(HwmonReader::kPeriod);
		BPrivate::sync_periodic_workers();
	}
	EXPECT_EQ(board.Temperature(1), 36.0f);
}

// The rounds follow the tick: once the readings have been asked for at
// some moment, the rounds come kTickLead before a period on from it, so
// each tick takes a round that young.
TEST_F(HwmonReaderTest, TheRoundsComeJustBeforeTheTick)
{
	sys.Add(intel_desktop());
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), {});
	board.Start();
	const bigtime_t start = system_time();
	constexpr bigtime_t kTickPhase = 400000;
	clock().AdvanceTo(start + kTickPhase);
	ASSERT_EQ(board.Temperature(0), 45.0f);

	// The round due on the old grid moves the next.
	clock().AdvanceTo(start + HwmonReader::kPeriod);
	ASSERT_TRUE(board.Reader().WaitForRounds(2));
	const bigtime_t round = start + kTickPhase + HwmonReader::kPeriod - HwmonBoard::kTickLead;
	sys.SetAttribute(2, "temp1_input", "47000");
	const struct
	{
		bigtime_t at;
		uint64 rounds;
	} steps[] = {
	    {round - 1, 2},
	    {round, 3},
	    {round + HwmonReader::kPeriod - 1, 3},
	    {round + HwmonReader::kPeriod, 4},
	};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.at - start);
		clock().AdvanceTo(step.at);
		BPrivate::sync_periodic_workers();
		EXPECT_EQ(board.Reader().Rounds(), step.rounds);
	}
	EXPECT_EQ(board.Temperature(0), 47.0f);
}

struct RegisterCase
{
	const char* name;
	ChipModel model;
	// Bank, register, value, as the driver reads them.
	std::vector<std::array<uint8, 3>> registers;
};

// Intel desktop: temp0 45 °C, temp1 34 °C, temp2 31.5 °C; fan0 1200 RPM,
// fan1 850, fan2 650, at each chip's power-on divisors.
const RegisterCase kRegisterCases[] = {
    {"w83697hf",
     ChipModel::W83697HF,
     {{0, 0x27, 45}, {1, 0x50, 34}, {1, 0x51, 0x00}, {0, 0x28, 255}, {0, 0x29, 255}}},
    {"w83782d",
     ChipModel::W83782D,
     {{0, 0x27, 45}, {1, 0x50, 34}, {2, 0x50, 31}, {2, 0x51, 0x80}, {0, 0x2A, 255}}},
    {"lm78", ChipModel::LM78, {{0, 0x27, 45}, {0, 0x28, 255}, {0, 0x2A, 255}}},
    {"lm87", ChipModel::LM87, {{0, 0x27, 45}, {0, 0x26, 34}}},
    {"it8705f",
     ChipModel::IT8705F,
     // Fans divide by 2, 2 and 2: counts 562, 794 and 1038 saturate.
     {{0, 0x29, 45}, {0, 0x2A, 34}, {0, 0x2B, 32}, {0, 0x0D, 255}}},
};

class HwmonChipTest : public HwmonReaderTest, public testing::WithParamInterface<RegisterCase>
{
};

TEST_P(HwmonChipTest, TheRegistersCarryTheReadings)
{
	sys.Add(intel_desktop());
	auto board =
	    std::make_shared<HwmonBoard>(scan_hwmon_tree(sys.HwmonRoot()), std::vector<PinnedSlot>());
	SimulatedChip chip(GetParam().model);
	chip.SetLiveReadings(board);
	for (const auto& [bank, reg, value] : GetParam().registers)
		EXPECT_EQ(chip.RegisterValue(bank, reg), value)
		    << "bank " << int(bank) << " register 0x" << std::hex << int(reg);
}

INSTANTIATE_TEST_SUITE_P(Models, HwmonChipTest, testing::ValuesIn(kRegisterCases),
                         [](const testing::TestParamInfo<RegisterCase>& info) {
	                         return std::string(info.param.name);
                         });

// Fan counts follow the divisor the driver programmed, as on the chip: a
// divisor too small for the fan saturates at 255.
TEST_F(HwmonReaderTest, FanCountsFollowTheProgrammedDivisor)
{
	sys.Add(intel_desktop());
	auto board =
	    std::make_shared<HwmonBoard>(scan_hwmon_tree(sys.HwmonRoot()), std::vector<PinnedSlot>());
	SimulatedChip chip(ChipModel::W83697HF);
	chip.SetLiveReadings(board);
	const struct
	{
		uint8 reg47;
		uint8 reg5d;
		uint8 fan0Count;
		uint8 fan1Count;
	} cases[] = {
	    // fan0 1200 RPM, fan1 850 RPM
	    {0x00, 0x00, 255, 255}, // divide by 1
	    {0xF0, 0x00, 140, 198}, // divide by 8
	    {0x00, 0x60, 70, 99},   // divide by 16
	    {0xF0, 0x60, 8, 12},    // divide by 128
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(int(testCase.reg47));
		chip.SetRegisterValue(0, 0x47, testCase.reg47);
		chip.SetRegisterValue(0, 0x5D, testCase.reg5d);
		EXPECT_EQ(chip.RegisterValue(0, 0x28), testCase.fan0Count);
		EXPECT_EQ(chip.RegisterValue(0, 0x29), testCase.fan1Count);
	}
}

// A slot without a reading reads as an unconnected input does.
TEST_F(HwmonReaderTest, AMissingSlotReadsAsAnUnconnectedInput)
{
	sys.Add(laptop());
	auto board = std::make_shared<HwmonBoard>(
	    scan_hwmon_tree(sys.HwmonRoot()),
	    std::vector<PinnedSlot>{{SensorKind::kTemperature, 1, {"", "nct6798", "SYSTIN"}}});
	SimulatedChip chip(ChipModel::W83782D);
	chip.SetLiveReadings(board);
	EXPECT_EQ(chip.RegisterValue(0, 0x27), 52);
	EXPECT_EQ(chip.RegisterValue(1, 0x50), 127);
	EXPECT_EQ(chip.RegisterValue(1, 0x51), 0);
	EXPECT_EQ(chip.RegisterValue(2, 0x50), 127);
	// The thinkpad fan at 2900 RPM, divided by 2.
	EXPECT_EQ(chip.RegisterValue(0, 0x28), 232);
	EXPECT_EQ(chip.RegisterValue(0, 0x29), 255);
}

} // namespace
