// Readings a board takes from outside the simulation, slot by slot (temp0
// .. temp3, fan0 .. fan3): what a simulated chip writes into its registers
// and the sensor-file publisher into its text. Nothing means the slot has no
// channel or its reading is unavailable right now. Takes no time: callers
// hold their own locks.
#ifndef _LIVE_READINGS_H
#define _LIVE_READINGS_H

#include <optional>

#include <SupportDefs.h>

namespace BPrivate {

class LiveReadings
{
public:
	virtual ~LiveReadings() = default;

	virtual std::optional<float> Temperature(int32 slot) const = 0;
	virtual std::optional<int32> FanRpm(int32 slot) const = 0;
};

} // namespace BPrivate

#endif // _LIVE_READINGS_H
