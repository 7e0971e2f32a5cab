#include "HwmonSeries.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string_view>
#include <tuple>

namespace BPrivate {

namespace {

constexpr std::string_view kChipNames = "node_hwmon_chip_names";
constexpr std::string_view kSensorLabels = "node_hwmon_sensor_label";
constexpr std::string_view kChipLabel = "chip";
constexpr std::string_view kChipNameLabel = "chip_name";
constexpr std::string_view kSensorLabel = "sensor";
constexpr std::string_view kLabelLabel = "label";
constexpr std::string_view kInstanceLabel = "instance";
constexpr std::string_view kPchLabel = "PCH";
constexpr std::string_view kPchChipPrefix = "pch_";
constexpr double kMillidegreesPerDegree = 1000;

struct ReadingSeries
{
	std::string_view name;
	std::string_view prefix;
	SensorKind kind;
	// From the series' unit to the attribute's.
	double scale;
};

constexpr ReadingSeries kReadingSeries[] = {
    {"node_hwmon_temp_celsius", "temp", SensorKind::kTemperature, kMillidegreesPerDegree},
    {"node_hwmon_fan_rpm", "fan", SensorKind::kFan, 1},
};

const ReadingSeries* reading_series(std::string_view name)
{
	for (const ReadingSeries& series : kReadingSeries) {
		if (series.name == name)
			return &series;
	}
	return nullptr;
}

// "temp3" of a temperature series is 3; nothing for any other sensor name.
std::optional<int32> sensor_index(const ReadingSeries& series, std::string_view sensor)
{
	if (!sensor.starts_with(series.prefix))
		return std::nullopt;
	sensor.remove_prefix(series.prefix.size());
	int32 index = 0;
	const char* end = sensor.data() + sensor.size();
	const auto result = std::from_chars(sensor.data(), end, index);
	if (sensor.empty() || result.ec != std::errc() || result.ptr != end)
		return std::nullopt;
	return index;
}

std::string input_of(std::string_view name, std::string_view chip, std::string_view sensor)
{
	return std::string(name) + "{chip=\"" + std::string(chip) + "\",sensor=\"" +
	       std::string(sensor) + "\"}";
}

using ChannelKey = std::tuple<std::string, SensorKind, int32>;

// A far side's text as it may stand in an identity and a one-line notice:
// control characters become spaces, and the identity's own separators,
// where they would split it, underscores.
std::string identity_part(std::string_view text, std::string_view separators)
{
	std::string part(text);
	for (char& c : part) {
		if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
			c = ' ';
		else if (separators.find(c) != std::string_view::npos)
			c = '_';
	}
	return part;
}

constexpr char kChipSeparators[] = {HwmonIdentity::kLabelSeparator, HwmonIdentity::kDeviceSeparator,
                                    '\0'};
constexpr char kDeviceSeparators[] = {HwmonIdentity::kDeviceSeparator, '\0'};

} // namespace

std::vector<HwmonChannel> hwmon_channels_of(const std::vector<MetricSample>& samples)
{
	std::map<std::string, std::string, std::less<>> chipNames;
	std::map<std::pair<std::string, std::string>, std::string> sensorLabels;
	for (const MetricSample& sample : samples) {
		const auto chip = sample.Label(kChipLabel);
		if (!chip)
			continue;
		if (sample.name == kChipNames) {
			// A chip without a name has no identity.
			const auto name = sample.Label(kChipNameLabel);
			if (name && !name->empty())
				chipNames[std::string(*chip)] = *name;
		} else if (sample.name == kSensorLabels) {
			const auto sensor = sample.Label(kSensorLabel);
			const auto label = sample.Label(kLabelLabel);
			if (sensor && label && !label->empty())
				sensorLabels[{std::string(*chip), std::string(*sensor)}] = *label;
		}
	}

	std::map<ChannelKey, HwmonChannel> found;
	for (const MetricSample& sample : samples) {
		const ReadingSeries* series = reading_series(sample.name);
		const auto chip = sample.Label(kChipLabel);
		const auto sensor = sample.Label(kSensorLabel);
		if (series == nullptr || !chip || !sensor)
			continue;
		const std::optional<int32> index = sensor_index(*series, *sensor);
		const auto name = chipNames.find(*chip);
		if (!index || name == chipNames.end())
			continue;
		HwmonChannel channel;
		channel.kind = series->kind;
		channel.identity.chip = identity_part(name->second, kChipSeparators);
		channel.identity.device = identity_part(*chip, kDeviceSeparators);
		channel.inputPath = input_of(series->name, *chip, *sensor);
		const auto label = sensorLabels.find({std::string(*chip), std::string(*sensor)});
		channel.labelled = label != sensorLabels.end();
		channel.identity.label = identity_part(channel.labelled ? label->second : *sensor, "");
		channel.isPch =
		    name->second.starts_with(kPchChipPrefix) ||
		    (channel.labelled && channel.identity.label.find(kPchLabel) != std::string::npos);
		found.emplace(ChannelKey(std::string(*chip), series->kind, *index), std::move(channel));
	}
	std::vector<HwmonChannel> channels;
	for (auto& [key, channel] : found)
		channels.push_back(std::move(channel));
	return channels;
}

std::map<std::string, std::optional<int64>>
hwmon_values_of(const std::vector<MetricSample>& samples)
{
	std::map<std::string, std::optional<int64>> values;
	for (const MetricSample& sample : samples) {
		const ReadingSeries* series = reading_series(sample.name);
		const auto chip = sample.Label(kChipLabel);
		const auto sensor = sample.Label(kSensorLabel);
		if (series == nullptr || !chip || !sensor)
			continue;
		const double scaled = sample.value * series->scale;
		std::optional<int64> value;
		// Beyond what an attribute could read, as good as no reading.
		if (std::isfinite(scaled) && std::fabs(scaled) < 1e15)
			value = std::llround(scaled);
		values[input_of(series->name, *chip, *sensor)] = value;
	}
	return values;
}

std::vector<std::string> instances_of(const std::vector<MetricSample>& samples)
{
	std::set<std::string> instances;
	for (const MetricSample& sample : samples) {
		if (const auto instance = sample.Label(kInstanceLabel))
			instances.emplace(*instance);
	}
	return {instances.begin(), instances.end()};
}

} // namespace BPrivate
