// Which channel the default choice and the pins give each slot.
#include <HwmonBoard.h>
#include <HwmonTree.h>
#include <SlotChoice.h>

#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"

namespace {

using BPrivate::HwmonBoard;
using BPrivate::HwmonIdentity;
using BPrivate::HwmonReader;
using BPrivate::PinnedSlot;
using BPrivate::scan_hwmon_tree;
using BPrivate::SensorKind;

class SlotChoiceTest : public ClockFixture
{
protected:
	FakeSysfs sys;
};

// An it87 whose third input says by its type that it is the CPU.
const FakeChip kGigabyteBoard = {.number = 4,
                                 .device = "platform/it87.2624",
                                 .name = "it8686",
                                 .attributes = {{"temp1_input", "30000"},
                                                {"temp1_type", "4"},
                                                {"temp2_input", "45000"},
                                                {"temp2_type", "4"},
                                                {"temp3_input", "46000"},
                                                {"temp3_type", "5"},
                                                {"fan1_input", "1200"},
                                                {"fan2_input", "800"}}};

// A board chip that labels everything: its PCH reads 0 °C, two of its
// system fans are empty headers.
const FakeChip kLabelledBoard = {.number = 2,
                                 .device = "platform/nct6687.2592",
                                 .name = "nct6687",
                                 .attributes = {{"temp1_input", "34000"},
                                                {"temp1_label", "CPU"},
                                                {"temp2_input", "40000"},
                                                {"temp2_label", "System"},
                                                {"temp3_input", "0"},
                                                {"temp3_label", "PCH"},
                                                {"temp4_input", "36000"},
                                                {"temp4_label", "VRM MOS"},
                                                {"fan1_input", "0"},
                                                {"fan1_label", "CPU Fan"},
                                                {"fan2_input", "0"},
                                                {"fan2_label", "System Fan #1"},
                                                {"fan3_input", "0"},
                                                {"fan3_label", "System Fan #2"},
                                                {"fan4_input", "600"},
                                                {"fan4_label", "System Fan #3"},
                                                {"fan5_input", "900"},
                                                {"fan5_label", "Power Supply Fan"}}};

// The default choice goes by label, passes over open inputs, and leaves a
// slot empty rather than fill it by position.
TEST_F(SlotChoiceTest, DefaultChoiceForEachMachine)
{
	const struct
	{
		const char* machine;
		std::vector<FakeChip> chips;
		const char* slots;
	} cases[] = {
	    {"intel", intel_desktop(),
	     "temp0 = coretemp \"Package id 0\", temp1 = nct6798 \"SYSTIN\", temp2 = nct6798 "
	     "\"AUXTIN0\", temp3 = nvme \"Composite\", fan0 = nct6798 fan2, fan1 = nct6798 fan1, "
	     "fan2 = nct6798 fan3"},
	    {"amd", amd_desktop(),
	     "temp0 = k10temp \"Tdie\", temp1 = it8688 temp1, temp3 = amdgpu \"edge\", fan0 = it8688 "
	     "fan1, fan1 = it8688 fan2"},
	    {"laptop", laptop(),
	     "temp0 = coretemp \"Package id 0\", temp1 = acpitz temp1, fan0 = thinkpad fan1"},
	    // A dedicated CPU sensor wins over the board chip's own word, and
	    // that word (an input of type AMD SB-TSI) over a guess by index.
	    {"typed",
	     {kGigabyteBoard},
	     "temp0 = it8686 temp3, temp1 = it8686 temp1, fan0 = it8686 fan1, fan1 = it8686 fan2"},
	    {"typed beside coretemp",
	     {kGigabyteBoard, intel_desktop()[0]},
	     "temp0 = coretemp \"Package id 0\", temp1 = it8686 temp1, fan0 = it8686 fan1, fan1 = "
	     "it8686 fan2"},
	    // Labels of drivers the chip ranks do not name; after the CPU's,
	    // the fan slots take a fan that turns before an empty header.
	    {"labelled",
	     {kLabelledBoard},
	     "temp0 = nct6687 \"CPU\", temp1 = nct6687 \"System\", temp2 = nct6687 \"VRM MOS\", "
	     "fan0 = nct6687 \"CPU Fan\", fan1 = nct6687 \"System Fan #3\", fan2 = nct6687 \"Power "
	     "Supply Fan\", fan3 = nct6687 \"System Fan #1\""},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.machine);
		FakeSysfs machine;
		machine.Add(testCase.chips);
		HwmonBoard board(scan_hwmon_tree(machine.HwmonRoot()), {});
		EXPECT_EQ(board.Describe(), testCase.slots);
		EXPECT_NE(board.Temperature(0), std::nullopt);
	}
}

TEST_F(SlotChoiceTest, PinsHoldWhenTheKernelNumbersTheChipsAnew)
{
	const std::vector<PinnedSlot> pins = {
	    {SensorKind::kTemperature, 0, *HwmonIdentity::Parse("nct6798/CPUTIN@platform/nct6775.656")},
	    {SensorKind::kTemperature, 1, *HwmonIdentity::Parse("coretemp/Core 1")},
	    {SensorKind::kFan, 0, *HwmonIdentity::Parse("nct6798/fan1")},
	};
	const std::vector<std::vector<FakeChip>> boots = {intel_desktop(2, 3, 1),
	                                                  intel_desktop(0, 5, 4)};
	for (const std::vector<FakeChip>& boot : boots) {
		FakeSysfs machine;
		machine.Add(boot);
		HwmonBoard board(scan_hwmon_tree(machine.HwmonRoot()), pins);
		EXPECT_EQ(board.Describe(),
		          "temp0 = nct6798 \"CPUTIN\", temp1 = coretemp \"Core 1\", temp2 = nct6798 "
		          "\"AUXTIN0\", temp3 = nvme \"Composite\", fan0 = nct6798 fan1, fan2 = nct6798 "
		          "fan3");
		EXPECT_EQ(board.Temperature(0), 40.5f);
		EXPECT_EQ(board.Temperature(1), 44.0f);
		EXPECT_EQ(board.FanRpm(0), 850);
	}
}

// A pin names a device on another machine: the chip and label still find
// it, and a chip with a single channel is found by its name alone.
TEST_F(SlotChoiceTest, PinsFallBackToChipAndLabelThenToAnOnlyChannel)
{
	sys.Add(laptop());
	const std::vector<PinnedSlot> pins = {
	    {SensorKind::kTemperature, 0, *HwmonIdentity::Parse("coretemp/Core 0@platform/coretemp.1")},
	    {SensorKind::kTemperature, 1, *HwmonIdentity::Parse("acpitz/temp9@virtual/thermal/tz9")},
	    {SensorKind::kFan, 1, *HwmonIdentity::Parse("thinkpad")},
	};
	HwmonBoard board(scan_hwmon_tree(sys.HwmonRoot()), pins);
	EXPECT_EQ(board.Describe(),
	          "temp0 = coretemp \"Core 0\", temp1 = acpitz temp1, fan1 = thinkpad fan1");
}

// A pinned channel that is gone stays missing; no other sensor stands in.
TEST_F(SlotChoiceTest, AChannelThatIsGoneStaysMissing)
{
	sys.Add(intel_desktop());
	const std::vector<PinnedSlot> pins = {
	    {SensorKind::kTemperature, 3, *HwmonIdentity::Parse("nvme/Composite")},
	    {SensorKind::kTemperature, 0, *HwmonIdentity::Parse("coretemp/Package id 1")},
	};
	HwmonBoard running(scan_hwmon_tree(sys.HwmonRoot()), pins);
	EXPECT_EQ(running.Temperature(3), 38.85f);

	// A drive's sensor is read once a minute.
	sys.Remove(1);
	running.Reader().ReadAll();
	EXPECT_EQ(running.Temperature(3), 38.85f);
	clock().Advance(HwmonReader::kDrivePeriod);
	running.Reader().ReadAll();
	EXPECT_EQ(running.Temperature(3), std::nullopt);
	EXPECT_EQ(
	    running.Reader().Reading(*running.Choice().Channel(SensorKind::kTemperature, 3)).dropped,
	    "unreadable");

	HwmonBoard restarted(scan_hwmon_tree(sys.HwmonRoot()), pins);
	EXPECT_EQ(restarted.Describe(),
	          "temp0 missing (coretemp/Package id 1), temp1 = nct6798 \"SYSTIN\", temp2 = nct6798 "
	          "\"AUXTIN0\", temp3 missing (nvme/Composite), fan0 = nct6798 fan2, fan1 = nct6798 "
	          "fan1, fan2 = nct6798 fan3");
	EXPECT_EQ(restarted.Temperature(0), std::nullopt);
	EXPECT_EQ(restarted.Temperature(3), std::nullopt);
}

} // namespace
