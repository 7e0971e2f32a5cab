// The hwmon tree as the reader sees it: each channel's identity, where its
// attributes are found, and which slot the default choice gives it.
#include <HwmonBoard.h>
#include <HwmonTree.h>

#include <filesystem>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"

namespace {

using BPrivate::HwmonBoard;
using BPrivate::HwmonChannel;
using BPrivate::HwmonIdentity;
using BPrivate::HwmonReader;
using BPrivate::PinnedSlot;
using BPrivate::scan_hwmon_tree;
using BPrivate::SensorKind;

class HwmonTreeTest : public ClockFixture
{
protected:
	FakeSysfs sys;
};

std::vector<std::string> identities(const std::vector<HwmonChannel>& channels)
{
	std::vector<std::string> texts;
	for (const HwmonChannel& channel : channels)
		texts.push_back(channel.identity.Text());
	return texts;
}

TEST_F(HwmonTreeTest, ChannelsAreKnownByDeviceChipAndLabel)
{
	FakeChip it8688 = amd_desktop()[1];
	it8688.number = 6;
	sys.Add(intel_desktop()).Add(it8688);
	const std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
	EXPECT_EQ(identities(channels),
	          (std::vector<std::string>{
	              "nvme/Composite@pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
	              "nvme/Sensor 1@pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
	              "coretemp/Package id 0@platform/coretemp.0",
	              "coretemp/Core 0@platform/coretemp.0",
	              "coretemp/Core 1@platform/coretemp.0",
	              "nct6798/SYSTIN@platform/nct6775.656",
	              "nct6798/CPUTIN@platform/nct6775.656",
	              "nct6798/AUXTIN0@platform/nct6775.656",
	              "nct6798/PCH_CHIP_TEMP@platform/nct6775.656",
	              "nct6798/fan1@platform/nct6775.656",
	              "nct6798/fan2@platform/nct6775.656",
	              "nct6798/fan3@platform/nct6775.656",
	              // The it8688 keeps its attributes on the device.
	              "it8688/temp1@platform/it87.2624",
	              "it8688/temp2@platform/it87.2624",
	              "it8688/temp3@platform/it87.2624",
	              "it8688/fan1@platform/it87.2624",
	              "it8688/fan2@platform/it87.2624",
	          }));
	EXPECT_TRUE(channels[0].isDrive);
	EXPECT_FALSE(channels[2].isDrive);
	EXPECT_TRUE(channels[2].labelled);
	EXPECT_FALSE(channels[12].labelled);
	EXPECT_TRUE(channels[8].isPch);
	EXPECT_FALSE(channels[5].isPch);
}

TEST_F(HwmonTreeTest, IdentitiesReadBackFromTheirText)
{
	const struct
	{
		const char* text;
		std::optional<HwmonIdentity> identity;
	} cases[] = {
	    {"coretemp/Package id 0@platform/coretemp.0",
	     HwmonIdentity{"platform/coretemp.0", "coretemp", "Package id 0"}},
	    {"nct6798/fan2", HwmonIdentity{"", "nct6798", "fan2"}},
	    {"acpitz", HwmonIdentity{"", "acpitz", ""}},
	    {"nvme@pci0000:00/0000:00:1d.0", HwmonIdentity{"pci0000:00/0000:00:1d.0", "nvme", ""}},
	    {"", std::nullopt},
	    {"/Tdie", std::nullopt},
	    {"k10temp/", std::nullopt},
	    {"k10temp/Tdie@", std::nullopt},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.text);
		EXPECT_EQ(HwmonIdentity::Parse(testCase.text), testCase.identity);
	}
}

// The default choice goes by label, passes over open inputs, and leaves a
// slot empty rather than fill it by position.
TEST_F(HwmonTreeTest, DefaultChoiceForEachMachine)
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
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.machine);
		FakeSysfs machine;
		machine.Add(testCase.chips);
		HwmonBoard board(scan_hwmon_tree(machine.HwmonRoot()), {});
		EXPECT_EQ(board.Describe(), testCase.slots);
		EXPECT_TRUE(board.HasPlausibleTemperature());
	}
}

TEST_F(HwmonTreeTest, PinsHoldWhenTheKernelNumbersTheChipsAnew)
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
TEST_F(HwmonTreeTest, PinsFallBackToChipAndLabelThenToAnOnlyChannel)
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
TEST_F(HwmonTreeTest, AChannelThatIsGoneStaysMissing)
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

// Names, labels and inputs are read by the same rules: a FIFO costs one
// deadline, a device node is never read, and a directory whose name is not
// hwmon<N> is no chip.
TEST_F(HwmonTreeTest, EveryAttributeIsReadByTheSameRules)
{
	FakeChip blockedName = laptop()[0];
	blockedName.fifos = {"name"};
	FakeChip odd = laptop()[2];
	odd.fifos = {"fan1_label"};
	odd.attributes.emplace_back("fan2_input", "1100");
	odd.links = {{"fan2_label", "/dev/zero"}, {"fan3_input", "/dev/zero"}};
	sys.Add(blockedName).Add(laptop()[1]).Add(odd);
	for (int number : {-1, 70}) {
		FakeChip misnamed = intel_desktop()[0];
		misnamed.number = number;
		misnamed.device = "platform/coretemp." + std::to_string(number + 2);
		sys.Add(misnamed);
	}
	std::filesystem::rename(sys.ChipPath(70), sys.HwmonRoot() + "/hwmon7.old");

	const std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
	EXPECT_EQ(identities(channels), (std::vector<std::string>{
	                                    "coretemp/Package id 0@platform/coretemp.0",
	                                    "coretemp/Core 0@platform/coretemp.0",
	                                    "thinkpad/fan1@platform/thinkpad_hwmon",
	                                    "thinkpad/fan2@platform/thinkpad_hwmon",
	                                    "thinkpad/fan3@platform/thinkpad_hwmon",
	                                }));
	HwmonBoard board(channels, {});
	EXPECT_EQ(board.Reader().Reading(3).value, 1100.0);
	EXPECT_EQ(board.Reader().Reading(4).dropped, "unreadable");

	EXPECT_TRUE(sys.AnswerFifo(0, "name", "acpitz"));
	EXPECT_TRUE(sys.AnswerFifo(5, "fan1_label", "Fan"));
}

TEST_F(HwmonTreeTest, NoTreeNoChannels)
{
	HwmonBoard board(scan_hwmon_tree(sys.Root() + "/nowhere"), {});
	EXPECT_TRUE(board.Reader().Channels().empty());
	EXPECT_FALSE(board.HasPlausibleTemperature());
	EXPECT_EQ(board.Describe(), "");
}

} // namespace
