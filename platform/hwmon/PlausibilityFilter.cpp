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

PlausibilityFilter::PlausibilityFilter(SensorKind kind, bool isPch) : mKind(kind), mIsPch(isPch)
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
	if (mIsPch && millidegrees == 0)
		return SensorReading::Dropped("a chipset sensor at 0 °C");

	const std::optional<double> previous = mLastSample;
	mLastSample = celsius;
	const bool steady = !mLastGood || within(celsius, *mLastGood, kLargestJump);
	const bool confirmed = previous && within(celsius, *previous, kLargestJump);
	if (!steady && !confirmed) {
		char why[64];
		std::snprintf(why, sizeof(why), "a jump of %.1f °C", std::fabs(celsius - *mLastGood));
		return SensorReading::Dropped(why);
	}
	mLastGood = celsius;
	return SensorReading::Of(celsius);
}

SensorReading PlausibilityFilter::_JudgeFan(int64 rpm) const
{
	if (rpm > kFastestFan)
		return SensorReading::Dropped("above 20000 RPM");
	if (rpm < 0)
		return SensorReading::Dropped("a negative speed");
	return SensorReading::Of(static_cast<double>(rpm));
}

} // namespace BPrivate
