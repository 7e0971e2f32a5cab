/*
 * Turns metric samples of another machine into hwmon channels and, separately, into readings for
 * them. The two halves share no state: they meet through the text built from series name, chip and
 * sensor, which is a channel's input path on one side and the key of its value on the other.
 * Building channels takes two passes over the samples, the first gathering names, labels and
 * limits, the second making a channel of each usable reading. Ordered maps sort the result,
 * whatever order the samples came in.
 */
#include "HwmonSeries.h"

#include "HwmonTree.h"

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
constexpr std::string_view kCriticalSeries = "node_hwmon_temp_crit_celsius";
constexpr std::string_view kEmergencySeries = "node_hwmon_temp_emergency_celsius";
constexpr std::string_view kTypeSeries = "node_hwmon_temp_type";
// Beyond any tempN_type a driver writes.
constexpr double kLargestType = 1000;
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
	// What follows the prefix must be a number to its end, so "temp3" gives 3 while "temp" and
	// "temp3x" give nothing.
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

// Both the channels' input paths and the keys of the values come from here, so a change to the
// format applies to both and lookups still match. The instance label is not part of it: equal
// chips and sensors of two machines would give the same text.
std::string input_of(std::string_view name, std::string_view chip, std::string_view sensor)
{
	return std::string(name) + "{chip=\"" + std::string(chip) + "\",sensor=\"" +
	       std::string(sensor) + "\"}";
}

using ChannelKey = std::tuple<std::string, SensorKind, int32>;
// A chip's `chip` label and a sensor's `sensor` label.
using SensorKey = std::pair<std::string, std::string>;

// What the other series of a temperature tell: its critical point in °C
// (crit, else emergency) and its type.
struct SensorFacts
{
	std::optional<double> critical;
	bool criticalIsCrit = false;
	std::optional<double> type;
};

// The crit series wins over emergency in either order of arrival: it overwrites the value and sets
// the flag that keeps a later emergency out.
void note_fact(const MetricSample& sample, const SensorKey& key,
               std::map<SensorKey, SensorFacts>& facts)
{
	if (!std::isfinite(sample.value))
		return;
	SensorFacts& fact = facts[key];
	if (sample.name == kCriticalSeries) {
		fact.critical = sample.value;
		fact.criticalIsCrit = true;
	} else if (sample.name == kEmergencySeries && !fact.criticalIsCrit) {
		// The bound also keeps the later cast to int32 in range.
		fact.critical = sample.value;
	} else if (sample.name == kTypeSeries && std::fabs(sample.value) < kLargestType) {
		fact.type = sample.value;
	}
}

} // namespace

// The first pass has to finish before any channel is made, because a chip's name or a sensor's
// label may come after its reading in the samples. A reading whose chip has no name, or whose
// sensor name does not parse, gives no channel.
std::vector<HwmonChannel> hwmon_channels_of(const std::vector<MetricSample>& samples)
{
	std::map<std::string, std::string, std::less<>> chipNames;
	std::map<SensorKey, std::string> sensorLabels;
	std::map<SensorKey, SensorFacts> facts;
	for (const MetricSample& sample : samples) {
		const auto chip = sample.Label(kChipLabel);
		if (!chip)
			continue;
		if (const auto sensor = sample.Label(kSensorLabel))
			note_fact(sample, {std::string(*chip), std::string(*sensor)}, facts);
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

	// Keyed by the number rather than the sensor's text, so temp2 sorts before temp10.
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
		channel.identity.chip = name->second;
		channel.identity.device = *chip;
		channel.inputPath = input_of(series->name, *chip, *sensor);
		channel.attribute = *sensor;
		const SensorKey key{std::string(*chip), std::string(*sensor)};
		const auto label = sensorLabels.find(key);
		channel.labelled = label != sensorLabels.end();
		channel.identity.label = channel.labelled ? label->second : std::string(*sensor);
		if (channel.kind == SensorKind::kTemperature) {
			// The type, chip name and label must be set before place_of(), which judges by them.
			channel.type = static_cast<int32>(facts[key].type.value_or(0));
			channel.limits = {place_of(channel), std::nullopt};
			if (const auto critical = facts[key].critical)
				channel.limits.critical = critical_point(*critical);
		}
		// Of two samples with the same chip, kind and index, the first keeps its place; emplace()
		// ignores the second.
		found.emplace(ChannelKey(std::string(*chip), series->kind, *index), std::move(channel));
	}
	std::vector<HwmonChannel> channels;
	std::string chip;
	size_t first = 0;
	for (auto& [key, channel] : found) {
		// A chip's channels are adjacent in the map, and replace_repeated_labels() works from
		// `first` to the end of the vector. It therefore has to run before the next chip's first
		// channel is added, and once more after the loop for the last chip.
		if (std::get<0>(key) != chip) {
			replace_repeated_labels(channels, first);
			chip = std::get<0>(key);
			first = channels.size();
		}
		channels.push_back(std::move(channel));
	}
	replace_repeated_labels(channels, first);
	return channels;
}

// Chip names and indexes are not checked here, so a value may have no channel to match.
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
		// 45.5 °C becomes 45500, while 1200 RPM stays 1200.
		const double scaled = sample.value * series->scale;
		std::optional<int64> value;
		// Beyond what an attribute could read, as good as no reading.
		if (std::isfinite(scaled) && std::fabs(scaled) < 1e15)
			value = std::llround(scaled);
		// An unusable value still gets an entry, holding nothing. When a series repeats, the last
		// sample wins.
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
