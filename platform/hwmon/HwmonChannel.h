// One temperature or fan that Linux's hwmon tree offers, and who it is.
//
// The kernel numbers its hwmonN directories anew at each boot, so a channel
// is known by what does not change: the device the chip belongs to (its path
// below /sys/devices, without the hwmonN tail), the chip's `name`, and the
// channel's label, or its type and index ("temp3", "fan2") when the driver
// gives none. Written out, an identity reads
//
//	CHIP/LABEL@DEVICE      coretemp/Package id 0@platform/coretemp.0
//
// and a pin may leave out the device, or the label and the device.
#ifndef _HWMON_CHANNEL_H
#define _HWMON_CHANNEL_H

#include <optional>
#include <string>
#include <string_view>

#include <SupportDefs.h>

namespace BPrivate {

enum class SensorKind { kTemperature, kFan };

struct HwmonIdentity
{
	static constexpr char kLabelSeparator = '/';
	static constexpr char kDeviceSeparator = '@';

	// "" when the tree does not say (a pin that leaves it out, or a chip
	// outside /sys/devices).
	std::string device;
	std::string chip;
	// "" only in a pin that names the chip alone.
	std::string label;

	std::string Text() const;
	// CHIP[/LABEL][@DEVICE]; nothing when the chip is empty.
	static std::optional<HwmonIdentity> Parse(std::string_view text);

	bool operator==(const HwmonIdentity&) const = default;
};

struct HwmonChannel
{
	SensorKind kind = SensorKind::kTemperature;
	HwmonIdentity identity;
	// Whether the label is the driver's own, not type and index.
	bool labelled = false;
	// The value, in millidegrees Celsius or RPM; of another machine's
	// channel, the series it is read from (HwmonSeries.h).
	std::string inputPath;
	// "" when the driver has no fault attribute for the channel.
	std::string faultPath;
	// The device's runtime power state; "" when it has none.
	std::string powerPath;
	// A drive, whose sensor must not be read often enough to keep it awake.
	bool isDrive = false;
	// A chipset sensor, which reads 0 °C when it has nothing to say.
	bool isPch = false;

	// "coretemp \"Package id 0\"" or "nct6798 fan2", for one-line notices.
	std::string ShortName() const;
};

} // namespace BPrivate

#endif // _HWMON_CHANNEL_H
