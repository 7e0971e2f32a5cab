// The readings every driver shares: accessors, the fan-count conversion and
// the minimum/maximum tracking with its settling period and resets.
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "SensorProbe.h"

namespace {

// Checks the Sensor base class through SensorProbe, which supplies readings without a chip. The
// accessor and conversion tests need no clock. The tracking tests share a fixture that ties one
// probe to a virtual clock: UpdateAt moves the clock, stores a pair of readings and calls Update,
// then ExpectExtremes compares what the probe has gathered. Offsets are microseconds since the
// probe's creation and rise within each test.
constexpr bigtime_t kSecond = 1000000;

TEST(SensorAccessors, OutOfRangeIndicesGiveFixedResults)
{
	// With two of each in use, index 2 is the first one out of range, and the count has to reject
	// it. The largest uint32 would become -1 in a signed comparison and slip through as below the
	// count.
	SensorProbe sensor(2, 2);
	for (uint32 index : {2u, 3u, 4u, std::numeric_limits<uint32>::max()}) {
		SCOPED_TRACE(index);
		EXPECT_EQ(sensor.Temperature(index), -1.0f);
		EXPECT_EQ(sensor.TemperatureMin(index), -1.0f);
		EXPECT_EQ(sensor.TemperatureMax(index), -1.0f);
		EXPECT_EQ(sensor.TemperaturePrecision(index), 0);
		EXPECT_EQ(sensor.FanSpeed(index), -1);
		EXPECT_EQ(sensor.FanSpeedMin(index), -1);
		EXPECT_EQ(sensor.FanSpeedMax(index), -1);
		EXPECT_EQ(sensor.FanDivisor(index), -1);
		EXPECT_EQ(sensor.FanDivisorMax(index), -1);
		EXPECT_FALSE(sensor.IsFanDivisorSettable(index));
	}
}

struct RpmCase
{
	uint8 count;
	int32 code;
	int32 rpm;
};

// The expected speed is 1350000 / count / 2^code, cut to a whole number: 1350000 / 200 / 8 is
// 843.75, so 843. Count 0 gives 99999 and count 255 gives 0 whatever the code.
const RpmCase kRpmCases[] = {
    {0, 0, 99999},
    {0, 3, 99999},
    {0, 7, 99999},
    {255, 0, 0},
    {255, 3, 0},
    {255, 7, 0},
    {1, 0, 1350000},
    {150, 1, 4500},
    {200, 3, 843},
    {143, 1, 4720},
    {254, 7, 41},
    // Codes no chip holds: no overflow, no undefined shift.
    {1, 40, 0},
    {1, -40, std::numeric_limits<int32>::max()},
};

TEST(SensorConvertRpm, CountsAndCodes)
{
	for (const RpmCase& testCase : kRpmCases) {
		// Without the cast a uint8 would print as a character.
		SCOPED_TRACE(testing::Message()
		             << "count " << int(testCase.count) << " code " << testCase.code);
		EXPECT_EQ(Sensor::ConvertRPM_LM78(testCase.count, testCase.code), testCase.rpm);
	}
}

// A probe with one temperature and one fan on a virtual clock; the probe is
// created at the clock's start.
class SensorMinMaxTest : public ClockFixture
{
protected:
	void SetUp() override
	{
		// Read just before the probe is built, so both share one moment and the offsets in
		// UpdateAt match the age of the probe.
		mCreated = clock().Now();
		mSensor = std::make_unique<SensorProbe>(1, 1);
	}

	void UpdateAt(bigtime_t sinceCreation, float temperature, int32 fanSpeed)
	{
		// The clock moves first because Update judges settling and automatic resets by the current
		// time.
		clock().AdvanceTo(mCreated + sinceCreation);
		mSensor->SetReadings({temperature}, {fanSpeed});
		mSensor->Update();
	}

	void ExpectExtremes(float temperatureMin, float temperatureMax, int32 fanMin, int32 fanMax)
	{
		EXPECT_EQ(mSensor->TemperatureMin(0), temperatureMin);
		EXPECT_EQ(mSensor->TemperatureMax(0), temperatureMax);
		EXPECT_EQ(mSensor->FanSpeedMin(0), fanMin);
		EXPECT_EQ(mSensor->FanSpeedMax(0), fanMax);
	}

	bigtime_t mCreated = 0;
	std::unique_ptr<SensorProbe> mSensor;
};

TEST_F(SensorMinMaxTest, SettlingPeriodKeepsResetValues)
{
	// Built before the clock has moved, so mCreated is its creation time too. Three of each show
	// that every slot is tracked, not just the first.
	SensorProbe wide(3, 3);
	wide.SetReadings({40, 50, 60}, {1000, 2000, 3000});
	// The last time is one microsecond short of three seconds, which still counts as settling.
	for (bigtime_t at : {bigtime_t(0), kSecond, 3 * kSecond - 1}) {
		clock().AdvanceTo(mCreated + at);
		wide.Update();
		for (uint32 i = 0; i < 3; i++) {
			SCOPED_TRACE(testing::Message() << "at " << at << " index " << i);
			EXPECT_EQ(wide.TemperatureMin(i), 99.9f);
			EXPECT_EQ(wide.TemperatureMax(i), 0.0f);
			EXPECT_EQ(wide.FanSpeedMin(i), 99999);
			EXPECT_EQ(wide.FanSpeedMax(i), 0);
		}
	}

	// The limit is inclusive: at exactly three seconds a single update makes each reading both
	// minimum and maximum.
	clock().AdvanceTo(mCreated + 3 * kSecond);
	wide.Update();
	for (uint32 i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(wide.TemperatureMin(i), wide.Temperature(i));
		EXPECT_EQ(wide.TemperatureMax(i), wide.Temperature(i));
		EXPECT_EQ(wide.FanSpeedMin(i), wide.FanSpeed(i));
		EXPECT_EQ(wide.FanSpeedMax(i), wide.FanSpeed(i));
	}
}

TEST_F(SensorMinMaxTest, TracksExtremesAndTakesEveryReadingAtFaceValue)
{
	UpdateAt(4 * kSecond, 40, 3000);
	UpdateAt(5 * kSecond, 35, 0); // a stopped fan is a minimum like any other
	UpdateAt(6 * kSecond, 45, 99999);
	UpdateAt(7 * kSecond, 41, 2500);
	ExpectExtremes(35, 45, 0, 99999);
}

TEST_F(SensorMinMaxTest, TemperatureAboveResetMinimumNeverBecomesMinimum)
{
	// The minimum starts at 99.9 and only a lower reading replaces it. 120 is not lower, but it
	// does beat the starting maximum of 0.
	UpdateAt(4 * kSecond, 120, 1000);
	ExpectExtremes(99.9f, 120, 1000, 1000);
}

TEST_F(SensorMinMaxTest, NotANumberReplacesTheMinimumOnly)
{
	const float nan = std::numeric_limits<float>::quiet_NaN();
	UpdateAt(4 * kSecond, 40, 1000);
	UpdateAt(5 * kSecond, nan, 1000);
	// Not a number is unequal even to itself, so EXPECT_EQ could not check this.
	EXPECT_TRUE(std::isnan(mSensor->TemperatureMin(0)));
	EXPECT_EQ(mSensor->TemperatureMax(0), 40.0f);

	// Any number replaces a minimum that is not one.
	UpdateAt(6 * kSecond, 50, 1000);
	// The earlier minimum of 40 is gone for good: tracking starts over from 50.
	EXPECT_EQ(mSensor->TemperatureMin(0), 50.0f);
	EXPECT_EQ(mSensor->TemperatureMax(0), 50.0f);
}

TEST_F(SensorMinMaxTest, ManualResetActsAtOnceAndDoesNotRestartSettling)
{
	UpdateAt(4 * kSecond, 40, 1000);
	UpdateAt(5 * kSecond, 30, 2000);
	mSensor->ResetMinMax();
	ExpectExtremes(99.9f, 0, 99999, 0);

	// One microsecond after the reset the reading already counts. A new settling period would have
	// kept the reset values.
	UpdateAt(5 * kSecond + 1, 35, 1500);
	ExpectExtremes(35, 35, 1500, 1500);
}

TEST_F(SensorMinMaxTest, AutoResetFiresOnceAtTheFirstUpdateAtOrAfterItsTime)
{
	mSensor->SetMinMaxAutoResetTime(mCreated + 6 * kSecond);
	UpdateAt(4 * kSecond, 40, 1000);
	UpdateAt(6 * kSecond - 1, 30, 2000);
	ExpectExtremes(30, 40, 1000, 2000);

	// The reset comes before the reading is counted, so 35 becomes both extremes and the earlier
	// 30 and 40 are dropped.
	UpdateAt(6 * kSecond, 35, 1500);
	ExpectExtremes(35, 35, 1500, 1500);

	// This update is past the set time as well. A second reset would have raised the minimum to
	// 50.
	UpdateAt(7 * kSecond, 50, 500);
	ExpectExtremes(35, 50, 500, 1500);
}

TEST_F(SensorMinMaxTest, AutoResetTimeInThePastResetsAtTheNextUpdate)
{
	UpdateAt(4 * kSecond, 40, 1000);
	UpdateAt(5 * kSecond, 30, 2000);
	// Zero is taken as a time long gone, not as a way to switch the reset off.
	mSensor->SetMinMaxAutoResetTime(0);
	UpdateAt(5 * kSecond + 1, 35, 1500);
	ExpectExtremes(35, 35, 1500, 1500);
}

TEST_F(SensorMinMaxTest, AutoResetWithinSettlingLeavesResetValuesUntilSettled)
{
	mSensor->SetMinMaxAutoResetTime(0);
	UpdateAt(1 * kSecond, 40, 1000);
	ExpectExtremes(99.9f, 0, 99999, 0);

	// Disarmed by the update above: nothing resets the extremes gathered since.
	UpdateAt(4 * kSecond, 30, 2000);
	// A reset still armed here would have lost the 30 and left 35 as the minimum.
	UpdateAt(5 * kSecond, 35, 1500);
	ExpectExtremes(30, 35, 1500, 2000);
}

TEST_F(SensorMinMaxTest, ArmingAgainReplacesTheTime)
{
	mSensor->SetMinMaxAutoResetTime(mCreated + 5 * kSecond);
	mSensor->SetMinMaxAutoResetTime(mCreated + 7 * kSecond);
	UpdateAt(4 * kSecond, 40, 1000);
	// Had the first time stayed armed, this update would have left 30 as both extremes.
	UpdateAt(5 * kSecond, 30, 2000);
	ExpectExtremes(30, 40, 1000, 2000);

	UpdateAt(7 * kSecond, 35, 1500);
	ExpectExtremes(35, 35, 1500, 1500);
}

} // namespace
