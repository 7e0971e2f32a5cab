/*
 * Checks how labelled readings are picked out of a text and applied to arrays that already hold
 * values. Each table row starts from the same previous readings, runs SensorFileText over its text
 * and compares both arrays in full, so changes to other entries show as well. Three outcomes must
 * stay apart: a readable number replaces the entry, a missing label sets it to zero, and a label
 * without a readable number leaves it as it was. A last test cuts the text short by its length to
 * show that the same rules hold at that boundary.
 */
#include <SensorFileText.h>

#include <array>
#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

using Temperatures = std::array<float, SensorFileText::kTemperatureCount>;
using FanSpeeds = std::array<int32, SensorFileText::kFanCount>;

// What the previous update left, so that "kept" and "zeroed" differ.
constexpr Temperatures kPrevious = {11.5f, 22.5f, 33.5f};
// All entries are non-zero and differ from one another, so a value kept in the wrong place is
// noticed too.
constexpr FanSpeeds kPreviousFans = {1111, 2222, 3333};

struct TextCase
{
	const char* name;
	std::string text;
	// Indexed as CPU, mainboard, Systeme, whatever order the labels have in the text.
	Temperatures temperatures;
	// Indexed as chassis, CPU, power. An entry equal to kPreviousFans expects a label whose number
	// was not usable: 99999999999 does not fit in 32 bits, so the chassis fan stays at 1111.
	FanSpeeds fans;
};

const TextCase kTextCases[] = {
    {"two labels on separate lines",
     "CPU temperature: 47.5 deg\nCPU fan: 4560 rpm\n",
     {47.5f, 0, 0},
     {0, 4560, 0}},
    {"every label",
     "CPU temperature: 47.5 deg\nMainboard temperature: 31.0 deg\n"
     "Systeme temperature: 28.25 deg\nChassis fan: 1500 rpm\nCPU fan: 4560 rpm\n"
     "Power fan: 2100 rpm\n",
     {47.5f, 31.0f, 28.25f},
     {1500, 4560, 2100}},
    {"power fan first", "Power fan: 2100 rpm Chassis fan: 1500 rpm", {0, 0, 0}, {1500, 0, 2100}},
    {"chassis fan first", "Chassis fan: 1500 rpm Power fan: 2100 rpm", {0, 0, 0}, {1500, 0, 2100}},
    {"no units, no blank", "CPU temperature:47\nCPU fan:4560", {47.0f, 0, 0}, {0, 4560, 0}},
    {"blanks and line ends before the number",
     "CPU temperature: \t\n  52.5\nCPU fan:\n 800",
     {52.5f, 0, 0},
     {0, 800, 0}},
    {"labels amid other text",
     "VIA 686 monitor\nxxCPU temperature: 40 degyyPower fan: 9 rpmzz",
     {40.0f, 0, 0},
     {0, 0, 9}},
    {"signed numbers",
     "CPU temperature: -5.5 deg Mainboard temperature: +7 Chassis fan: +12",
     {-5.5f, 7.0f, 0},
     {12, 0, 0}},
    {"a fraction in a fan speed stops at the point",
     "CPU fan: 4560.9 rpm",
     {0, 0, 0},
     {0, 4560, 0}},
    {"only the first occurrence counts",
     "CPU fan: 1000 rpm\nCPU fan: 2000 rpm",
     {0, 0, 0},
     {0, 1000, 0}},
    {"no text", "", {0, 0, 0}, {0, 0, 0}},
    {"a label without its colon is absent", "CPU temperature 47.5", {0, 0, 0}, {0, 0, 0}},
    // A label whose number cannot be read keeps the previous value.
    {"mainboard temperature not numeric",
     "Mainboard temperature: n/a\nCPU fan: 4560",
     {0, 22.5f, 0},
     {0, 4560, 0}},
    {"label at the end of the text", "CPU temperature: 40 Power fan:", {40.0f, 0, 0}, {0, 0, 3333}},
    {"a lone sign", "CPU temperature: - deg Chassis fan: +-5", {11.5f, 0, 0}, {1111, 0, 0}},
    {"first occurrence not numeric", "CPU fan: ? CPU fan: 2000", {0, 0, 0}, {0, 2222, 0}},
    {"fan speed beyond 32 bits", "Chassis fan: 99999999999 rpm", {0, 0, 0}, {1111, 0, 0}},
};

// GoogleTest finds this overload by argument lookup and prints the row's name, rather than a dump
// of the whole structure, when it shows the parameter.
void PrintTo(const TextCase& testCase, std::ostream* os)
{
	*os << testCase.name;
}

class SensorFileTextTest : public testing::TestWithParam<TextCase>
{
};

TEST_P(SensorFileTextTest, AppliesLabelledReadings)
{
	const TextCase& testCase = GetParam();
	Temperatures temperatures = kPrevious;
	FanSpeeds fans = kPreviousFans;

	// ApplyTo() changes the arrays in place, which is why they are filled with the previous
	// readings first.
	SensorFileText(testCase.text.data(), testCase.text.size())
	    .ApplyTo(temperatures.data(), fans.data());

	EXPECT_EQ(temperatures, testCase.temperatures);
	EXPECT_EQ(fans, testCase.fans);
}

INSTANTIATE_TEST_SUITE_P(Texts, SensorFileTextTest, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& info) {
	                         std::string name = info.param.name;
	                         // Test names may hold only letters, digits and underscores, so "a
	                         // lone sign" becomes "a_lone_sign". Row names must still differ after
	                         // this. The cast matters because isalnum() is undefined for negative
	                         // char values.
	                         for (char& c : name)
		                         if (!isalnum(static_cast<unsigned char>(c)))
			                         c = '_';
	                         return name;
                         });

// The length bounds the text: a label past it is not seen, even when the
// bytes behind it hold one.
TEST(SensorFileTextLength, BytesBeyondTheLengthAreNotRead)
{
	const std::string text = "CPU fan: 4560 rpm";
	Temperatures temperatures = kPrevious;
	FanSpeeds fans = kPreviousFans;

	// Seven bytes end before the colon, "CPU fan", so the label counts as absent and its entry
	// becomes zero like the others.
	SensorFileText(text.data(), 7).ApplyTo(temperatures.data(), fans.data());
	EXPECT_EQ(fans, (FanSpeeds{0, 0, 0}));

	fans = kPreviousFans;
	// Nine bytes take in the colon and the blank but no digit: the label is found without a
	// number, so the previous 2222 stays.
	SensorFileText(text.data(), 9).ApplyTo(temperatures.data(), fans.data());
	EXPECT_EQ(fans[1], 2222) << "the number after the label lies beyond the text";
}

} // namespace
