/*
 * Decides whether a raw hwmon value is believable, giving either a reading or a drop with its
 * reason. Temperatures pass fixed bounds, then limits that depend on the sensor's place, then a
 * comparison with earlier samples; fans have only a range. The history makes the order of calls
 * matter, so each channel needs a filter of its own.
 */
#include "PlausibilityFilter.h"

#include <cmath>
#include <cstdio>

namespace BPrivate {

namespace {

constexpr double kMillidegreesPerDegree = 1000;

bool within(double a, double b, double limit)
{
	return std::fabs(a - b) <= limit;
}

} // namespace

PlausibilityFilter::PlausibilityFilter(SensorKind kind, const SensorLimits& limits)
    : mKind(kind), mLimits(limits)
{
}

SensorReading PlausibilityFilter::Judge(std::optional<int64> raw, bool fault)
{
	if (!raw)
		return SensorReading::Dropped("unreadable");
	if (fault)
		return SensorReading::Dropped("the driver reports a fault");
	return mKind == SensorKind::kTemperature ? _JudgeTemperature(*raw) : _JudgeFan(*raw);
}

SensorReading PlausibilityFilter::_JudgeTemperature(int64 millidegrees)
{
	if (millidegrees == kOpenHigh)
		return SensorReading::Dropped("open input at +127 °C");
	if (millidegrees == kOpenLow)
		return SensorReading::Dropped("open input at -55 °C");
	const double celsius = millidegrees / kMillidegreesPerDegree;
	if (celsius <= kColdest)
		return SensorReading::Dropped("at or below -40 °C");
	if (std::optional<SensorReading> dropped = _OutOfRange(celsius))
		return *dropped;

	// The sample is remembered even if it is then dropped, so a real change gets through on its
	// second sample. With 40, 90, 91 and a limit between 1 and 50, 90 is dropped and 91 accepted
	// for agreeing with 90. Samples dropped earlier never reach this history.
	const std::optional<double> previous = mLastSample;
	mLastSample = celsius;
	const bool steady = !mLastGood || within(celsius, *mLastGood, kLargestJump);
	const bool confirmed = previous && within(celsius, *previous, kLargestJump);
	if (!steady && !confirmed) {
		char why[64];
		// mLastGood is set here, since without it the sample counts as steady.
		std::snprintf(why, sizeof(why), "a jump of %.1f °C", std::fabs(celsius - *mLastGood));
		return SensorReading::Dropped(why);
	}
	mLastGood = celsius;
	return SensorReading::Of(celsius);
}

std::optional<SensorReading> PlausibilityFilter::_OutOfRange(double celsius) const
{
	char why[64];
	if (celsius <= kColdestInside && mLimits.place != SensorPlace::kAmbient)
		return SensorReading::Dropped("at or below 0 °C inside the machine");
	if (mLimits.place == SensorPlace::kDie) {
		if (celsius > kHottestDie)
			return SensorReading::Dropped("above 125 °C, hotter than a die runs");
		return std::nullopt;
	}
	// A known critical point replaces the general board ceiling, even when it is higher.
	if (mLimits.critical) {
		if (celsius > *mLimits.critical) {
			std::snprintf(why, sizeof(why), "above its critical %.1f °C", *mLimits.critical);
			return SensorReading::Dropped(why);
		}
		return std::nullopt;
	}
	if (celsius > kHottestBoard)
		return SensorReading::Dropped("above 110 °C, hotter than a board runs");
	return std::nullopt;
}

SensorReading PlausibilityFilter::_JudgeFan(int64 rpm) const
{
	// Zero passes as a good reading: a stopped fan.
	if (rpm > kFastestFan)
		return SensorReading::Dropped("above 20000 RPM");
	if (rpm < 0)
		return SensorReading::Dropped("a negative speed");
	return SensorReading::Of(static_cast<double>(rpm));
}

} // namespace BPrivate
