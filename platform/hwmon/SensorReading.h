// What a hwmon channel reads now: a value, or why there is none.
#ifndef _SENSOR_READING_H
#define _SENSOR_READING_H

#include <optional>
#include <string>

namespace BPrivate {

// Why a channel of a device in a low-power state has no reading: it is
// still the channel its slot wants once the device wakes.
inline constexpr char kDeviceAsleep[] = "device asleep";

struct SensorReading
{
	// Degrees Celsius or RPM; nothing when the reading is unavailable.
	std::optional<double> value;
	// Why there is no value ("open input at +127 °C", "device asleep"); ""
	// with a value.
	std::string dropped;

	static SensorReading Of(double value) { return {value, ""}; }
	static SensorReading Dropped(std::string why) { return {std::nullopt, std::move(why)}; }
};

} // namespace BPrivate

#endif // _SENSOR_READING_H
