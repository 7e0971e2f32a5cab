// What the plausibility filter drops, and why: values no sensor can mean,
// values the sensor's own place and limits rule out, and jumps.
#include <PlausibilityFilter.h>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BPrivate::PlausibilityFilter;
using BPrivate::SensorKind;
using BPrivate::SensorLimits;
using BPrivate::SensorPlace;
using BPrivate::SensorReading;

// One call of Judge with what it must give back. raw is in thousandths of a degree for
// temperatures and in plain RPM for fans, and std::nullopt stands for an input that could not be
// read. A row has either a value with an empty dropped text, or no value and the reason.
struct Sample
{
	std::optional<int64> raw;
	bool fault;
	std::optional<double> value;
	const char* dropped;
};

// The samples go through one filter in the order given, so a later one is judged against what was
// accepted before it.
struct FilterCase
{
	const char* name;
	SensorKind kind;
	SensorLimits limits;
	std::vector<Sample> samples;
};

constexpr SensorLimits kBoard = {SensorPlace::kBoard, std::nullopt};
constexpr SensorLimits kBoardAt100 = {SensorPlace::kBoard, 100.0};
// Limits are in whole degrees while raw values are in thousandths. With the same critical point as
// kBoardAt100, a die still shows 110 °C, since its place sets a separate ceiling of 125 °C.
constexpr SensorLimits kDieAt100 = {SensorPlace::kDie, 100.0};
constexpr SensorLimits kAmbient = {SensorPlace::kAmbient, std::nullopt};

TEST(PlausibilityFilterTest, DropsWhatNoSensorCanMean)
{
	// In the spike case 90 is dropped against 40, and 41 is then accepted because 40 is still the
	// reference. 65 is dropped as a jump of 24, but 66 lies close to that dropped sample and so
	// confirms the step; 45 is then measured from 66. Fans may go from 0 to 20000 RPM at once.
	const FilterCase cases[] = {
	    {"open inputs and faults",
	     SensorKind::kTemperature,
	     kBoard,
	     {{127000, false, std::nullopt, "open input at +127 °C"},
	      {-55000, false, std::nullopt, "open input at -55 °C"},
	      {45000, false, 45.0, ""},
	      {std::nullopt, false, std::nullopt, "unreadable"},
	      {45000, true, std::nullopt, "the driver reports a fault"}}},
	    {"nothing inside the machine is at or below 0 °C",
	     SensorKind::kTemperature,
	     kBoard,
	     {{0, false, std::nullopt, "at or below 0 °C inside the machine"},
	      {-1000, false, std::nullopt, "at or below 0 °C inside the machine"},
	      {1000, false, 1.0, ""}}},
	    {"nor a die",
	     SensorKind::kTemperature,
	     kDieAt100,
	     {{0, false, std::nullopt, "at or below 0 °C inside the machine"}}},
	    {"but a probe of the air may be",
	     SensorKind::kTemperature,
	     kAmbient,
	     {{-40000, false, std::nullopt, "at or below -40 °C"},
	      {-39999, false, -39.999, ""},
	      {-25000, false, -25.0, ""},
	      {-15000, false, -15.0, ""},
	      {0, false, 0.0, ""}}},
	    {"a first sample above the board sensor's critical point",
	     SensorKind::kTemperature,
	     kBoardAt100,
	     {{120000, false, std::nullopt, "above its critical 100.0 °C"},
	      {100000, false, 100.0, ""}}},
	    {"a board sensor whose driver gives no critical point",
	     SensorKind::kTemperature,
	     kBoard,
	     {{110500, false, std::nullopt, "above 110 °C, hotter than a board runs"},
	      {110000, false, 110.0, ""}}},
	    {"a die past its critical point is still shown",
	     SensorKind::kTemperature,
	     kDieAt100,
	     {{110000, false, 110.0, ""},
	      {125000, false, 125.0, ""},
	      {125500, false, std::nullopt, "above 125 °C, hotter than a die runs"}}},
	    {"a spike and a real step",
	     SensorKind::kTemperature,
	     kBoard,
	     {{40000, false, 40.0, ""},
	      {90000, false, std::nullopt, "a jump of 50.0 °C"},
	      {41000, false, 41.0, ""},
	      {65000, false, std::nullopt, "a jump of 24.0 °C"},
	      {66000, false, 66.0, ""},
	      {45000, false, std::nullopt, "a jump of 21.0 °C"}}},
	    {"fans",
	     SensorKind::kFan,
	     kBoard,
	     {{0, false, 0.0, ""},
	      {20000, false, 20000.0, ""},
	      {20001, false, std::nullopt, "above 20000 RPM"},
	      {-1, false, std::nullopt, "a negative speed"},
	      {1200, true, std::nullopt, "the driver reports a fault"}}},
	};
	for (const FilterCase& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// A new filter for each case, as the last accepted value would otherwise make the next
		// case's first sample look like a jump.
		PlausibilityFilter filter(testCase.kind, testCase.limits);
		for (const Sample& sample : testCase.samples) {
			const SensorReading reading = filter.Judge(sample.raw, sample.fault);
			// The -1 merely labels an unreadable sample in the failure text.
			EXPECT_EQ(reading.value, sample.value) << sample.raw.value_or(-1);
			EXPECT_EQ(reading.dropped, sample.dropped) << sample.raw.value_or(-1);
		}
	}
}

// The largest jump the filter lets through unconfirmed is 20 °C exactly,
// up and down.
TEST(PlausibilityFilterTest, AJumpOfExactlyTwentyDegreesIsAccepted)
{
	PlausibilityFilter filter(SensorKind::kTemperature, kBoard);
	// Each accepted value becomes the next reference, so the steps are +20 and then -20.
	for (const int64 millidegrees : {40000, 60000, 40000}) {
		const SensorReading reading = filter.Judge(millidegrees, false);
		EXPECT_EQ(reading.value, millidegrees / 1000.0) << reading.dropped;
	}
	// The step from 40 to 60.001 is 20.001 °C: over the limit, though the text rounds it to 20.0.
	EXPECT_EQ(filter.Judge(60001, false).dropped, "a jump of 20.0 °C");
}

} // namespace
