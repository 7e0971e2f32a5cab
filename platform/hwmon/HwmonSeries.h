// Another machine's hwmon channels, from the series node_exporter makes of
// its /sys/class/hwmon:
//
//	node_hwmon_chip_names{chip="platform_coretemp_0",chip_name="coretemp"} 1
//	node_hwmon_sensor_label{chip="platform_coretemp_0",label="Package id 0",sensor="temp1"} 1
//	node_hwmon_temp_celsius{chip="platform_coretemp_0",sensor="temp1"} 45
//	node_hwmon_fan_rpm{chip="platform_nct6775_656",sensor="fan2"} 1200
//
// Each temperature and fan series becomes the channel the local tree would
// give: the chip's name from the chip-names series, the label from the
// sensor-label series (else type and index, as for a label the chip
// repeats), the `chip` label as the device, and a temperature's critical
// point and type from their series. A channel's input is its series, written out as above without
// the value.
#ifndef _HWMON_SERIES_H
#define _HWMON_SERIES_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "HwmonChannel.h"
#include "MetricSample.h"

namespace BPrivate {

// The metric names a query asks for, as one regular expression.
constexpr char kHwmonSeriesPattern[] = "node_hwmon_(temp_celsius|fan_rpm|chip_names|sensor_label"
                                       "|temp_crit_celsius|temp_emergency_celsius|temp_type)";
// The two that carry readings.
constexpr char kHwmonReadingsPattern[] = "node_hwmon_(temp_celsius|fan_rpm)";

// By chip, then temperatures before fans, each by index, as the local tree
// orders them.
std::vector<HwmonChannel> hwmon_channels_of(const std::vector<MetricSample>& samples);

// Each reading by its channel's input, as the local attribute would read
// (millidegrees Celsius or RPM); nothing for NaN or an infinity.
std::map<std::string, std::optional<int64>>
hwmon_values_of(const std::vector<MetricSample>& samples);

// The `instance` labels of the samples, sorted, each once.
std::vector<std::string> instances_of(const std::vector<MetricSample>& samples);

} // namespace BPrivate

#endif // _HWMON_SERIES_H
