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
// and a pin may leave out the device, or the label and the device. In that
// text '\\' escapes itself and the characters that part an ID or a board
// option (',', '=', '@', and '/' in a chip name), and a control character
// reads \xHH: so an ID prints safely on a terminal, and both the escaped and
// the raw text name the same channel.
#ifndef _HWMON_CHANNEL_H
#define _HWMON_CHANNEL_H

#include <optional>
#include <string>
#include <string_view>

#include <SupportDefs.h>

namespace BPrivate {

enum class SensorKind { kTemperature, kFan };

// Where a temperature sensor sits, which bounds what it can read.
enum class SensorPlace {
	// A board, chipset or drive sensor.
	kBoard,
	// A CPU or GPU die, which runs hottest of all.
	kDie,
	// A probe of the air in or outside the case: the only one that can
	// read 0 °C and below.
	kAmbient,
};

struct SensorLimits
{
	SensorPlace place = SensorPlace::kBoard;
	// °C: the channel's own critical point (tempN_crit, else
	// tempN_emergency); nothing when the driver gives neither, or a value
	// no critical point can be.
	std::optional<double> critical;
};

// `text` with every control character as \xHH and '\\' doubled, for a line
// on a terminal.
std::string printable(std::string_view text);

// Whether a label matches a pattern, case aside (drivers spell the same
// word either way); a trailing '*' matches any rest, and a leading one as
// well any start.
bool label_matches(std::string_view pattern, std::string_view label);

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

	// CHIP[/LABEL][@DEVICE], escaped.
	std::string Text() const;
	// CHIP[/LABEL][@DEVICE], escaped or raw; nothing when the chip is empty
	// or an escape is cut short.
	static std::optional<HwmonIdentity> Parse(std::string_view text);

	bool operator==(const HwmonIdentity&) const = default;
};

// tempN_type values that name the CPU: the processor's own sensor, read by
// a board chip over AMD's SB-TSI or Intel's PECI.
constexpr int32 kTypeAmdsi = 5;
constexpr int32 kTypePeci = 6;

struct HwmonChannel
{
	SensorKind kind = SensorKind::kTemperature;
	HwmonIdentity identity;
	// Whether the label is the driver's own, not type and index.
	bool labelled = false;
	// Type and index, "temp3" or "fan2": the label when the driver gives
	// none, or when the chip gives the same label to another channel.
	std::string attribute;
	// The driver's own label where it stands in for a repeated one.
	std::string repeatedLabel;
	// tempN_type: what the sensor is (kTypeAmdsi, kTypePeci ...); 0 when
	// the driver does not say.
	int32 type = 0;
	// The value, in millidegrees Celsius or RPM; of another machine's
	// channel, the series it is read from (HwmonSeries.h).
	std::string inputPath;
	// "" when the driver has no fault attribute for the channel.
	std::string faultPath;
	// The device's runtime power state; "" when it has none.
	std::string powerPath;
	// A drive, whose sensor must not be read often enough to keep it awake.
	bool isDrive = false;
	SensorLimits limits;

	// "coretemp \"Package id 0\"" or "nct6798 fan2", for one-line notices.
	std::string ShortName() const;
	// Whether the driver says by the type that the sensor is the CPU's.
	bool TypeSaysCpu() const;
};

} // namespace BPrivate

#endif // _HWMON_CHANNEL_H
