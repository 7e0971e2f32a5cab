// Keeps the readings no sensor can mean from reaching anyone: a driver's
// fault flag, the values open inputs read (exactly +127 °C and -55 °C),
// anything at or below -40 °C, 0 °C from a chipset sensor, fans above
// 20000 RPM, and a temperature that jumps more than 20 °C from the last good
// one. A real step that large shows at the next sample, which confirms it:
// a jump stays dropped only while it is not repeated.
//
// One filter per channel: it remembers that channel's samples.
#ifndef _PLAUSIBILITY_FILTER_H
#define _PLAUSIBILITY_FILTER_H

#include <optional>

#include <SupportDefs.h>

#include "HwmonChannel.h"
#include "SensorReading.h"

namespace BPrivate {

class PlausibilityFilter
{
public:
	static constexpr int64 kOpenHigh = 127000;
	static constexpr int64 kOpenLow = -55000;
	static constexpr double kColdest = -40;
	static constexpr double kLargestJump = 20;
	static constexpr double kFastestFan = 20000;

	PlausibilityFilter(SensorKind kind, bool isPch);

	// `raw` is the attribute's number (millidegrees or RPM), nothing when it
	// could not be read; `fault` the driver's fault flag.
	SensorReading Judge(std::optional<int64> raw, bool fault);

private:
	SensorReading _JudgeTemperature(int64 millidegrees);
	SensorReading _JudgeFan(int64 rpm) const;

	const SensorKind mKind;
	const bool mIsPch;
	std::optional<double> mLastGood;
	std::optional<double> mLastSample;
};

} // namespace BPrivate

#endif // _PLAUSIBILITY_FILTER_H
