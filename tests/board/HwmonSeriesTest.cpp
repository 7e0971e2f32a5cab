// Another machine's hwmon series as channels: names, labels, devices, order
// and readings, as the local tree would give them.
#include <ExpositionText.h>
#include <HwmonSeries.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BPrivate::HwmonChannel;
using BPrivate::MetricSample;
using BPrivate::SensorKind;

// A function that returns a value cannot hold a fatal gtest assertion, so text that fails to parse
// marks the test failed with the parser's message, and the caller goes on with whatever samples
// holds.
std::vector<MetricSample> samples_of(const std::string& text)
{
	std::vector<MetricSample> samples;
	std::string error;
	EXPECT_TRUE(BPrivate::parse_exposition_text(text, samples, error)) << error;
	return samples;
}

// The lines stand in another order than the channels they give: nct6775 before coretemp, temp10
// before temp2, and the chip names after the readings that need them. The last line pairs the fan
// metric with a temperature's sensor name and gives no channel either.
const char kTwoChips[] =
    "node_hwmon_temp_celsius{chip=\"platform_nct6775_656\",sensor=\"temp10\"} 30\n"
    "node_hwmon_temp_celsius{chip=\"platform_nct6775_656\",sensor=\"temp2\"} 40.5\n"
    "node_hwmon_fan_rpm{chip=\"platform_nct6775_656\",sensor=\"fan1\"} 850\n"
    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 45.25\n"
    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp2\"} NaN\n"
    "node_hwmon_temp_max_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 90\n"
    "node_hwmon_temp_crit_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 100\n"
    "node_hwmon_temp_emergency_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 110\n"
    "node_hwmon_temp_emergency_celsius{chip=\"platform_coretemp_0\",sensor=\"temp2\"} 105\n"
    "node_hwmon_temp_crit_celsius{chip=\"platform_nct6775_656\",sensor=\"temp2\"} 0\n"
    "node_hwmon_temp_type{chip=\"platform_nct6775_656\",sensor=\"temp2\"} 6\n"
    "node_hwmon_chip_names{chip=\"platform_coretemp_0\",chip_name=\"coretemp\"} 1\n"
    "node_hwmon_chip_names{chip=\"platform_nct6775_656\",chip_name=\"nct6798\"} 1\n"
    "node_hwmon_sensor_label{chip=\"platform_coretemp_0\",label=\"Package id 0\","
    "sensor=\"temp1\"} 1\n"
    "node_hwmon_sensor_label{chip=\"platform_nct6775_656\",label=\"PCH_CHIP_TEMP\","
    "sensor=\"temp10\"} 1\n"
    // No chip name: not a channel.
    "node_hwmon_temp_celsius{chip=\"unnamed\",sensor=\"temp1\"} 20\n"
    "node_hwmon_fan_rpm{chip=\"platform_nct6775_656\",sensor=\"temp9\"} 20\n";

TEST(HwmonSeriesTest, ChannelsAsTheLocalTreeGivesThem)
{
	const std::vector<HwmonChannel> channels = BPrivate::hwmon_channels_of(samples_of(kTwoChips));
	// Rows are in the order the channels must come: coretemp before nct6798, temperatures before
	// fans, and temp2 before temp10, by number and not by text. A critical limit wins over an
	// emergency one (100, not 110), which stands in only where no critical one is given (105). A
	// sensor without a label is named by its sensor name.
	const struct
	{
		SensorKind kind;
		const char* identity;
		bool labelled;
		BPrivate::SensorPlace place;
		std::optional<double> critical;
		int32 type;
	} expected[] = {
	    {SensorKind::kTemperature, "coretemp/Package id 0@platform_coretemp_0", true,
	     BPrivate::SensorPlace::kDie, 100, 0},
	    {SensorKind::kTemperature, "coretemp/temp2@platform_coretemp_0", false,
	     BPrivate::SensorPlace::kDie, 105, 0},
	    // A critical point of 0 is a placeholder.
	    {SensorKind::kTemperature, "nct6798/temp2@platform_nct6775_656", false,
	     BPrivate::SensorPlace::kDie, std::nullopt, 6},
	    {SensorKind::kTemperature, "nct6798/PCH_CHIP_TEMP@platform_nct6775_656", true,
	     BPrivate::SensorPlace::kBoard, std::nullopt, 0},
	    {SensorKind::kFan, "nct6798/fan1@platform_nct6775_656", false,
	     BPrivate::SensorPlace::kBoard, std::nullopt, 0},
	};
	// Seven samples carry a temperature or a speed; the unnamed chip and the fan called temp9 drop
	// out, which leaves five. The check is fatal because the loop indexes expected by channel.
	ASSERT_EQ(channels.size(), std::size(expected));
	for (size_t i = 0; i < channels.size(); i++) {
		SCOPED_TRACE(expected[i].identity);
		EXPECT_EQ(channels[i].kind, expected[i].kind);
		EXPECT_EQ(channels[i].identity.Text(), expected[i].identity);
		EXPECT_EQ(channels[i].labelled, expected[i].labelled);
		EXPECT_EQ(channels[i].limits.place, expected[i].place);
		EXPECT_EQ(channels[i].limits.critical, expected[i].critical);
		EXPECT_EQ(channels[i].type, expected[i].type);
		EXPECT_FALSE(channels[i].isDrive);
		// The samples say nothing of a device's power state, so there is no path to ask.
		EXPECT_EQ(channels[i].powerPath, "");
	}
}

TEST(HwmonSeriesTest, ALabelTheChipRepeatsGivesWayToTypeAndIndex)
{
	// Both sensors claim AUXTIN, so the label could not tell them apart. Each identity falls back
	// to the sensor name, and the label is kept in repeatedLabel.
	const std::vector<HwmonChannel> channels = BPrivate::hwmon_channels_of(
	    samples_of("node_hwmon_chip_names{chip=\"c\",chip_name=\"nct6798\"} 1\n"
	               "node_hwmon_sensor_label{chip=\"c\",label=\"AUXTIN\",sensor=\"temp3\"} 1\n"
	               "node_hwmon_sensor_label{chip=\"c\",label=\"AUXTIN\",sensor=\"temp4\"} 1\n"
	               "node_hwmon_temp_celsius{chip=\"c\",sensor=\"temp3\"} 30\n"
	               "node_hwmon_temp_celsius{chip=\"c\",sensor=\"temp4\"} 31\n"));
	ASSERT_EQ(channels.size(), 2u);
	EXPECT_EQ(channels[0].identity.Text(), "nct6798/temp3@c");
	EXPECT_EQ(channels[0].repeatedLabel, "AUXTIN");
	EXPECT_EQ(channels[1].identity.Text(), "nct6798/temp4@c");
}

// What a far side names a chip, a device or a label prints escaped, as a
// local driver's names do, and reads back as the same identity.
TEST(HwmonSeriesTest, AFarSidesNamesPrintEscapedAndReadBack)
{
	// The doubled backslash leaves \n for the exposition parser, which turns it into a newline,
	// while \x1b puts a raw escape character in the text. The second chip has a name sample, but
	// an empty name counts as none.
	const std::vector<HwmonChannel> channels = BPrivate::hwmon_channels_of(samples_of(
	    "node_hwmon_chip_names{chip=\"a@b\",chip_name=\"evil/chip@x\\n\"} 1\n"
	    "node_hwmon_sensor_label{chip=\"a@b\",label=\"line\\none\x1b[2J\",sensor=\"temp1\"} 1\n"
	    "node_hwmon_temp_celsius{chip=\"a@b\",sensor=\"temp1\"} 40\n"
	    "node_hwmon_chip_names{chip=\"nameless\",chip_name=\"\"} 1\n"
	    "node_hwmon_temp_celsius{chip=\"nameless\",sensor=\"temp1\"} 40\n"));
	ASSERT_EQ(channels.size(), 1u);
	EXPECT_EQ(channels[0].identity.Text(), "evil\\/chip\\@x\\x0a/line\\x0aone\\x1b[2J@a\\@b");
	// The short name is for reading, not for parsing: / and @ stay as they are, and only the
	// control characters are escaped.
	EXPECT_EQ(channels[0].ShortName(), "evil/chip@x\\x0a \"line\\x0aone\\x1b[2J\"");
	EXPECT_EQ(BPrivate::HwmonIdentity::Parse(channels[0].identity.Text()), channels[0].identity);
}

TEST(HwmonSeriesTest, ReadingsInTheAttributesUnits)
{
	const std::vector<MetricSample> samples = samples_of(kTwoChips);
	const std::vector<HwmonChannel> channels = BPrivate::hwmon_channels_of(samples);
	const auto values = BPrivate::hwmon_values_of(samples);
	// Temperatures are in thousandths of a degree, so 45.25 becomes 45250, and fan speeds stay in
	// RPM. NaN keeps its entry in the map but without a value, which sets a sensor that has no
	// reading apart from one that is absent.
	const std::optional<int64> expected[] = {45250, std::nullopt, 40500, 30000, 850};
	ASSERT_EQ(channels.size(), std::size(expected));
	for (size_t i = 0; i < channels.size(); i++) {
		SCOPED_TRACE(channels[i].inputPath);
		// inputPath is the key that joins the two results, so both functions must build it alike.
		// The check is fatal because at() throws on a missing key.
		ASSERT_TRUE(values.contains(channels[i].inputPath));
		EXPECT_EQ(values.at(channels[i].inputPath), expected[i]);
	}
}

TEST(HwmonSeriesTest, InstancesEachOnceInOrder)
{
	// The instance seen twice is listed once, the sample without the label adds nothing, and the
	// result is sorted, not in order of appearance.
	EXPECT_EQ(BPrivate::instances_of(samples_of("a{instance=\"nas:9100\"} 1\n"
	                                            "b{instance=\"desk:9100\"} 1\n"
	                                            "c{instance=\"nas:9100\"} 1\nd 1\n")),
	          (std::vector<std::string>{"desk:9100", "nas:9100"}));
}

} // namespace
