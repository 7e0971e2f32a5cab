// Keeps the readings no sensor can mean from reaching anyone: a driver's
// fault flag, the values open inputs read (exactly +127 °C and -55 °C),
// anything at or below -40 °C, fans above 20000 RPM, and a temperature that
// jumps more than 20 °C from the last good one. A real step that large
// shows at the next sample, which confirms it: a jump stays dropped only
// while it is not repeated.
//
// A temperature is also held to where its sensor sits. Nothing inside a
// running machine is at or below 0 °C, so only a probe of the air may read
// that. A board, chipset or drive sensor above its own critical point (or
// 110 °C where the driver gives none) is an unconnected input, not the
// board; a CPU or GPU die is dropped only above 125 °C, since a die at its
// critical point is exactly what the user must see. The first sample is
// held to all of it but the jump.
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
	static constexpr double kColdestInside = 0;
	static constexpr double kHottestBoard = 110;
	static constexpr double kHottestDie = 125;
	static constexpr double kLargestJump = 20;
	static constexpr double kFastestFan = 20000;

	PlausibilityFilter(SensorKind kind, const SensorLimits& limits);

	// `raw` is the attribute's number (millidegrees or RPM), nothing when it
	// could not be read; `fault` the driver's fault flag.
	SensorReading Judge(std::optional<int64> raw, bool fault);

private:
	SensorReading _JudgeTemperature(int64 millidegrees);
	std::optional<SensorReading> _OutOfRange(double celsius) const;
	SensorReading _JudgeFan(int64 rpm) const;

	const SensorKind mKind;
	const SensorLimits mLimits;
	std::optional<double> mLastGood;
	std::optional<double> mLastSample;
};

} // namespace BPrivate

#endif // _PLAUSIBILITY_FILTER_H
