// The hwmon tree as the reader sees it: each channel's identity, where its
// attributes are found, and which slot the default choice gives it.
#include <HwmonBoard.h>
#include <HwmonTree.h>
#include <SlotChoice.h>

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
using BPrivate::SensorPlace;
using BPrivate::SlotChoice;

// Each test gets a fixture object of its own, and with it an empty tree to add chips to.
class HwmonTreeTest : public ClockFixture
{
protected:
	FakeSysfs sys;
};

// Keeps the order of the channels, so a comparison checks the order of the scan as well as the
// names, and a failure prints readable IDs.
std::vector<std::string> identities(const std::vector<HwmonChannel>& channels)
{
	std::vector<std::string> texts;
	for (const HwmonChannel& channel : channels)
		texts.push_back(channel.identity.Text());
	return texts;
}

TEST_F(HwmonTreeTest, ChannelsAreKnownByDeviceChipAndLabel)
{
	// Under number 6 the chip comes after the Intel desktop's. The scan goes by hwmon number and
	// not by chip name, which is why nvme precedes coretemp below.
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
	// Indices count through the list above: 0 is the drive's Composite, 2 the coretemp package, 5
	// SYSTIN, 8 PCH_CHIP_TEMP and 12 the it8688's temp1, which has no label and so goes by its
	// attribute.
	EXPECT_TRUE(channels[0].isDrive);
	EXPECT_FALSE(channels[2].isDrive);
	EXPECT_TRUE(channels[2].labelled);
	EXPECT_FALSE(channels[12].labelled);
	EXPECT_EQ(channels[2].limits.place, SensorPlace::kDie);
	EXPECT_EQ(channels[5].limits.place, SensorPlace::kBoard);
	EXPECT_EQ(channels[8].limits.place, SensorPlace::kBoard);
}

// The sensor's type and its own critical point, and where it sits: by its
// chip, its label or its type.
TEST_F(HwmonTreeTest, ChannelsKnowTheirPlaceAndLimits)
{
	// The four sensors differ in one thing at a time: temp1 has a critical point, temp2 only an
	// emergency one, temp3 a type that moves it to the die, and temp4 a critical point of 0. None
	// has a label, so the place can come only from chip and type.
	sys.Add({.number = 1,
	         .device = "platform/it87.2624",
	         .name = "it8686",
	         .attributes = {{"temp1_input", "30000"},
	                        {"temp1_type", "4"},
	                        {"temp1_crit", "100000"},
	                        {"temp2_input", "45000"},
	                        {"temp2_emergency", "105000"},
	                        {"temp3_input", "46000"},
	                        {"temp3_type", "5"},
	                        {"temp4_input", "30000"},
	                        {"temp4_crit", "0"}}});
	// Here the label alone decides: the same chip yields a die sensor for CPU and an ambient one
	// for Ambient.
	sys.Add({.number = 2,
	         .device = "platform/dell_smm_hwmon",
	         .name = "dell_smm",
	         .attributes = {{"temp1_input", "38000"},
	                        {"temp1_label", "CPU"},
	                        {"temp2_input", "35000"},
	                        {"temp2_label", "Ambient"}}});
	const std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
	ASSERT_EQ(channels.size(), 6u);
	// Limits are in degrees, so the attribute's 100000 becomes 100.0, and the emergency value
	// 105000 serves as 105.0 where there is no critical one. The type is 0 where the chip has no
	// type attribute.
	const struct
	{
		int32 type;
		SensorPlace place;
		std::optional<double> critical;
	} expected[] = {
	    {4, SensorPlace::kBoard, 100.0},
	    {0, SensorPlace::kBoard, 105.0},
	    {5, SensorPlace::kDie, std::nullopt},
	    // A critical point of 0 °C is a placeholder.
	    {0, SensorPlace::kBoard, std::nullopt},
	    {0, SensorPlace::kDie, std::nullopt},
	    {0, SensorPlace::kAmbient, std::nullopt},
	};
	for (size_t i = 0; i < channels.size(); i++) {
		SCOPED_TRACE(channels[i].identity.Text());
		EXPECT_EQ(channels[i].type, expected[i].type);
		EXPECT_EQ(channels[i].limits.place, expected[i].place);
		EXPECT_EQ(channels[i].limits.critical, expected[i].critical);
	}
}

// A label the chip repeats names no channel: those channels are known by
// their attribute, and each printed ID pins exactly one. Two chips that
// nothing else tells apart are told apart by their hwmonN.
TEST_F(HwmonTreeTest, EveryIdentityNamesOneChannel)
{
	// Repeats are counted within one kind of sensor. The two fans share a label and lose it, while
	// temp1 carries the same text but is the only temperature with it, so it keeps it.
	// Temperatures also come before fans here, though the fans are listed first.
	sys.Add({.number = 3,
	         .device = "platform/dell_smm_hwmon",
	         .name = "dell_smm",
	         .attributes = {{"fan1_input", "2400"},
	                        {"fan1_label", "Processor Fan"},
	                        {"fan2_input", "2600"},
	                        {"fan2_label", "Processor Fan"},
	                        {"temp1_input", "40000"},
	                        {"temp1_label", "Processor Fan"}}});
	// The twins agree in device, chip name and attribute, so the device part of each ID gains its
	// hwmon number.
	sys.Add({.number = 4,
	         .device = "platform/twin",
	         .name = "twin",
	         .attributes = {{"temp1_input", "30000"}}});
	sys.Add({.number = 5,
	         .device = "platform/twin",
	         .name = "twin",
	         .attributes = {{"temp1_input", "31000"}}});
	const std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
	EXPECT_EQ(identities(channels), (std::vector<std::string>{
	                                    "dell_smm/Processor Fan@platform/dell_smm_hwmon",
	                                    "dell_smm/fan1@platform/dell_smm_hwmon",
	                                    "dell_smm/fan2@platform/dell_smm_hwmon",
	                                    "twin/temp1@platform/twin/hwmon4",
	                                    "twin/temp1@platform/twin/hwmon5",
	                                }));
	EXPECT_EQ(channels[1].repeatedLabel, "Processor Fan");
	EXPECT_EQ(channels[0].repeatedLabel, "");
	for (size_t i = 0; i < channels.size(); i++) {
		SCOPED_TRACE(channels[i].identity.Text());
		// Each ID goes the whole way from text to parsed identity to a pin on slot 0 of its kind,
		// and the slot must then hold that very channel. Three temperatures take turns in the same
		// slot, so a default choice that ignored the pin could satisfy at most one of them.
		const PinnedSlot pin = {channels[i].kind, 0,
		                        *HwmonIdentity::Parse(channels[i].identity.Text())};
		const SlotChoice choice(channels, {}, {pin});
		EXPECT_EQ(choice.Channel(channels[i].kind, 0), i);
	}
}

TEST_F(HwmonTreeTest, IdentitiesReadBackFromTheirText)
{
	// The form is chip, then an optional /label, then an optional @device, and a part left out
	// reads as empty. A separator with nothing after it, a missing chip name and a lone backslash
	// at the end are refused. In the asusec case \@ belongs to the label, while the double
	// backslash is one literal backslash, so the @ after it starts the device.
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
	    // Escaped: the separators of an ID and of a board option, and a
	    // control character; raw, the same label.
	    {"asusec/CPU\\, VRM \\= 1\\@2\\\\@platform/asus-ec-sensors",
	     HwmonIdentity{"platform/asus-ec-sensors", "asusec", "CPU, VRM = 1@2\\"}},
	    {"x/\\x1b]0;t\\x07", HwmonIdentity{"", "x", "\x1b]0;t\x07"}},
	    {"x/\x1b]0;t\x07", HwmonIdentity{"", "x", "\x1b]0;t\x07"}},
	    {"x/a\\", std::nullopt},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.text);
		const std::optional<HwmonIdentity> parsed = HwmonIdentity::Parse(testCase.text);
		EXPECT_EQ(parsed, testCase.identity);
		if (parsed) {
			// Text() may differ from what was parsed, as for the raw control characters, but it
			// must name the same identity and never print a raw escape character.
			EXPECT_EQ(HwmonIdentity::Parse(parsed->Text()), parsed);
			EXPECT_EQ(parsed->Text().find('\x1b'), std::string::npos);
		}
	}
}

// Names, labels and inputs are read by the same rules: a FIFO costs one
// deadline, a device node is never read, and a directory whose name is not
// hwmon<N> is no chip.
TEST_F(HwmonTreeTest, EveryAttributeIsReadByTheSameRules)
{
	// Without a name the chip gives no channels at all, whereas a label that cannot be read costs
	// only the label: fan1 and fan2 stay and go by their attributes.
	FakeChip blockedName = laptop()[0];
	blockedName.fifos = {"name"};
	FakeChip odd = laptop()[2];
	odd.fifos = {"fan1_label"};
	odd.attributes.emplace_back("fan2_input", "1100");
	// Reading /dev/zero never reaches an end. Behind an input it still leaves a channel, since the
	// file exists, but one without a reading.
	odd.links = {{"fan2_label", "/dev/zero"}, {"fan3_input", "/dev/zero"}};
	sys.Add(blockedName).Add(laptop()[1]).Add(odd);
	for (int number : {-1, 70}) {
		FakeChip misnamed = intel_desktop()[0];
		misnamed.number = number;
		// Devices coretemp.1 and coretemp.72 differ from the laptop's coretemp.0, so a directory
		// wrongly taken for a chip would show up in the list below.
		misnamed.device = "platform/coretemp." + std::to_string(number + 2);
		sys.Add(misnamed);
	}
	// The name starts like a valid one, so the scan must match it to its end and not stop after
	// the 7.
	std::filesystem::rename(sys.ChipPath(70), sys.HwmonRoot() + "/hwmon7.old");

	const std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
	EXPECT_EQ(identities(channels), (std::vector<std::string>{
	                                    "coretemp/Package id 0@platform/coretemp.0",
	                                    "coretemp/Core 0@platform/coretemp.0",
	                                    "thinkpad/fan1@platform/thinkpad_hwmon",
	                                    "thinkpad/fan2@platform/thinkpad_hwmon",
	                                    "thinkpad/fan3@platform/thinkpad_hwmon",
	                                }));
	// The board is not started: building it already takes a first round of readings. Channel 3 is
	// fan2 and channel 4 is fan3.
	HwmonBoard board(channels, {});
	EXPECT_EQ(board.Reader().Reading(3).value, 1100.0);
	EXPECT_EQ(board.Reader().Reading(4).dropped, "unreadable");

	// The scan gave up waiting on these two reads, but they are still blocked. Writing to the
	// FIFOs lets them return before the test ends, too late to change the channels compared above.
	EXPECT_TRUE(sys.AnswerFifo(0, "name", "acpitz"));
	EXPECT_TRUE(sys.AnswerFifo(5, "fan1_label", "Fan"));
}

TEST_F(HwmonTreeTest, NoTreeNoChannels)
{
	// A missing root is no error: the scan gives an empty list, and the board built on it answers
	// each question with nothing.
	HwmonBoard board(scan_hwmon_tree(sys.Root() + "/nowhere"), {});
	EXPECT_TRUE(board.Reader().Channels().empty());
	EXPECT_EQ(board.Temperature(0), std::nullopt);
	EXPECT_EQ(board.Describe(), "");
}

} // namespace
