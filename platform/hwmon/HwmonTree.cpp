#include "HwmonTree.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <string_view>

#include "AttributeReader.h"

namespace BPrivate {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kChipPrefix = "hwmon";
constexpr std::string_view kInputSuffix = "_input";
constexpr const char* kDeviceLink = "device";
constexpr const char* kNameFile = "name";
constexpr const char* kRuntimeStatus = "power/runtime_status";
constexpr std::string_view kDevicesDirectory = "/devices/";
constexpr double kMillidegreesPerDegree = 1000;
// A critical point below this is a driver's placeholder (many give 0), not
// a limit any sensor inside a running machine stays under.
constexpr double kLowestCritical = 50;

// Chips of drives: reading them spins a sleeping disk up or keeps it awake.
constexpr std::string_view kDriveChips[] = {"nvme", "drivetemp"};

// Chips that measure a CPU or GPU die and nothing else.
constexpr std::string_view kDieChips[] = {
    "coretemp", "k10temp", "k8temp", "zenpower", "cpu_thermal", "amdgpu", "radeon", "nouveau",
};

// Labels of a die's temperature on the chips that also measure the board;
// a trailing '*' matches any rest, case aside.
constexpr std::string_view kDieLabels[] = {
    "CPU",   "CPU Temperature", "CPU Package",   "GPU",    "GPU Temperature", "Tdie", "Tctl",
    "Tccd*", "Package id *",    "Physical id *", "Core *", "PECI Agent *",    "edge", "junction",
};

// Labels of a probe of the air.
constexpr std::string_view kAmbientLabels[] = {"*ambient*", "*outside*"};

struct ChannelType
{
	std::string_view prefix;
	SensorKind kind;
};

constexpr ChannelType kChannelTypes[] = {
    {"temp", SensorKind::kTemperature},
    {"fan", SensorKind::kFan},
};

bool parse_number(std::string_view text, int32& value)
{
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, value);
	return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// "hwmon3" is the chip 3; "hwmon-1", "hwmon+3" or "hwmon3.old" are no chip.
bool parse_chip_name(std::string_view name, int32& number)
{
	constexpr std::string_view kDigits = "0123456789";
	if (!name.starts_with(kChipPrefix))
		return false;
	name.remove_prefix(kChipPrefix.size());
	return !name.empty() && name.find_first_not_of(kDigits) == std::string_view::npos &&
	       parse_number(name, number);
}

// "temp3_input" is the temperature 3.
bool parse_input_name(std::string_view name, const ChannelType*& type, int32& index)
{
	if (!name.ends_with(kInputSuffix))
		return false;
	name.remove_suffix(kInputSuffix.size());
	for (const ChannelType& known : kChannelTypes) {
		if (name.starts_with(known.prefix) &&
		    parse_number(name.substr(known.prefix.size()), index)) {
			type = &known;
			return true;
		}
	}
	return false;
}

// The chip's device below /sys/devices: the hwmonN directory resolved,
// without its "hwmonN" tail and the "hwmon" directory the kernel groups
// class devices in.
std::string device_of(const fs::path& chip, const fs::path& devices)
{
	std::error_code error;
	fs::path resolved = fs::canonical(chip, error);
	if (error)
		return "";
	resolved = resolved.parent_path();
	if (resolved.filename() == kChipPrefix)
		resolved = resolved.parent_path();
	const std::string text = resolved.string();
	const std::string base = devices.string() + "/";
	if (!devices.empty() && text.starts_with(base))
		return text.substr(base.size());
	const size_t at = text.find(kDevicesDirectory);
	return at == std::string::npos ? "" : text.substr(at + kDevicesDirectory.size());
}

bool is_drive_chip(std::string_view chip)
{
	return std::find(std::begin(kDriveChips), std::end(kDriveChips), chip) != std::end(kDriveChips);
}

} // namespace

SensorPlace place_of(const HwmonChannel& channel)
{
	for (std::string_view pattern : kAmbientLabels) {
		if (channel.labelled && label_matches(pattern, channel.identity.label))
			return SensorPlace::kAmbient;
	}
	const bool dieChip = std::find(std::begin(kDieChips), std::end(kDieChips),
	                               channel.identity.chip) != std::end(kDieChips);
	const bool dieLabel =
	    channel.labelled &&
	    std::any_of(std::begin(kDieLabels), std::end(kDieLabels), [&](std::string_view pattern) {
		    return label_matches(pattern, channel.identity.label);
	    });
	if (dieChip || dieLabel || channel.TypeSaysCpu())
		return SensorPlace::kDie;
	return SensorPlace::kBoard;
}

std::optional<double> critical_point(double celsius)
{
	return celsius >= kLowestCritical ? std::optional(celsius) : std::nullopt;
}

namespace {

// From the texts of tempN_crit and tempN_emergency, the first that says.
std::optional<double> critical_of(const std::string& critical, const std::string& emergency)
{
	for (const std::string* text : {&critical, &emergency}) {
		int32 millidegrees = 0;
		if (parse_number(*text, millidegrees))
			return critical_point(millidegrees / kMillidegreesPerDegree);
	}
	return std::nullopt;
}

// The texts of attributes, read as one round; "" for any that cannot be
// read.
std::vector<std::string> read_texts(AttributeReader& reader, const std::vector<fs::path>& paths)
{
	std::vector<AttributeReader::Request> round;
	for (const fs::path& path : paths)
		round.push_back({AttributeReader::Open(path.string())});
	std::vector<std::string> texts;
	for (const AttributeRead& read : reader.ReadRound(round))
		texts.push_back(read.outcome == ReadOutcome::kRead ? read.text : "");
	return texts;
}

} // namespace

void replace_repeated_labels(std::vector<HwmonChannel>& channels, size_t first)
{
	for (size_t i = first; i < channels.size(); i++) {
		if (!channels[i].labelled)
			continue;
		bool repeated = false;
		for (size_t j = first; j < channels.size(); j++) {
			repeated |= j != i && channels[j].kind == channels[i].kind && channels[j].labelled &&
			            channels[j].identity.label == channels[i].identity.label;
		}
		if (repeated)
			channels[i].repeatedLabel = channels[i].identity.label;
	}
	for (size_t i = first; i < channels.size(); i++) {
		if (!channels[i].repeatedLabel.empty())
			channels[i].identity.label = channels[i].attribute;
	}
}

namespace {

// The channels of one chip, from the attribute directories in order; the
// first directory to offer a channel wins.
void scan_chip(const fs::path& chip, const fs::path& devices, AttributeReader& reader,
               std::vector<HwmonChannel>& channels)
{
	const fs::path attributeDirectories[] = {chip, chip / kDeviceLink};
	std::string name;
	for (const std::string& text :
	     read_texts(reader, {chip / kNameFile, chip / kDeviceLink / kNameFile})) {
		if (name.empty())
			name = text;
	}
	if (name.empty())
		return;

	HwmonChannel common;
	common.identity.chip = name;
	common.identity.device = device_of(chip, devices);
	common.isDrive = is_drive_chip(name);
	std::error_code error;
	const fs::path power = chip / kDeviceLink / kRuntimeStatus;
	if (fs::exists(power, error))
		common.powerPath = power.string();

	// Each channel with where its other attributes are, until they are read,
	// all in one round: the label, and a temperature's type and limits.
	struct Found
	{
		HwmonChannel channel;
		fs::path directory;
	};
	std::map<std::pair<SensorKind, int32>, Found> found;
	for (const fs::path& directory : attributeDirectories) {
		for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
			const std::string file = entry.path().filename().string();
			const ChannelType* type = nullptr;
			int32 index = 0;
			if (!parse_input_name(file, type, index) || found.contains({type->kind, index}))
				continue;
			const std::string stem = std::string(type->prefix) + std::to_string(index);
			HwmonChannel channel = common;
			channel.kind = type->kind;
			channel.inputPath = entry.path().string();
			channel.attribute = stem;
			if (fs::exists(directory / (stem + "_fault"), error))
				channel.faultPath = (directory / (stem + "_fault")).string();
			found.emplace(std::pair(type->kind, index), Found{std::move(channel), directory});
		}
	}

	constexpr const char* kTemperatureSuffixes[] = {"_label", "_type", "_crit", "_emergency"};
	std::vector<fs::path> paths;
	for (const auto& [key, entry] : found) {
		const size_t count = entry.channel.kind == SensorKind::kTemperature ? 4 : 1;
		for (size_t i = 0; i < count; i++)
			paths.push_back(entry.directory / (entry.channel.attribute + kTemperatureSuffixes[i]));
	}
	const std::vector<std::string> texts = read_texts(reader, paths);
	size_t next = 0;
	std::vector<HwmonChannel> chipChannels;
	for (auto& [key, entry] : found) {
		HwmonChannel& channel = entry.channel;
		channel.identity.label = texts[next++];
		channel.labelled = !channel.identity.label.empty();
		if (!channel.labelled)
			channel.identity.label = channel.attribute;
		if (channel.kind == SensorKind::kTemperature) {
			parse_number(texts[next], channel.type);
			channel.limits = {place_of(channel), critical_of(texts[next + 1], texts[next + 2])};
			next += 3;
		}
		chipChannels.push_back(std::move(channel));
	}
	const size_t first = channels.size();
	for (HwmonChannel& channel : chipChannels)
		channels.push_back(std::move(channel));
	replace_repeated_labels(channels, first);
}

// Chips whose device the tree does not tell apart are told apart by their
// hwmonN, which at least holds until the next boot.
void tell_chips_apart(std::vector<HwmonChannel>& channels, const std::vector<std::string>& chipOf)
{
	std::vector<bool> alike(channels.size(), false);
	for (size_t i = 0; i < channels.size(); i++) {
		for (size_t j = i + 1; j < channels.size(); j++) {
			if (chipOf[i] != chipOf[j] && channels[i].kind == channels[j].kind &&
			    channels[i].identity == channels[j].identity)
				alike[i] = alike[j] = true;
		}
	}
	for (size_t i = 0; i < channels.size(); i++) {
		if (alike[i]) {
			std::string& device = channels[i].identity.device;
			device += (device.empty() ? "" : "/") + chipOf[i];
		}
	}
}

} // namespace

std::vector<HwmonChannel> scan_hwmon_tree(const std::string& root,
                                          std::chrono::milliseconds deadline)
{
	std::vector<std::pair<int32, fs::path>> chips;
	std::error_code error;
	for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
		const std::string name = entry.path().filename().string();
		int32 number = 0;
		if (parse_chip_name(name, number))
			chips.emplace_back(number, entry.path());
	}
	std::sort(chips.begin(), chips.end());

	// /sys/class/hwmon lies two levels below the tree's top, beside
	// /sys/devices.
	fs::path devices = fs::weakly_canonical(fs::path(root) / ".." / ".." / "devices", error);
	if (error)
		devices.clear();
	AttributeReader reader(deadline);
	std::vector<HwmonChannel> channels;
	std::vector<std::string> chipOf;
	for (const auto& [number, chip] : chips) {
		scan_chip(chip, devices, reader, channels);
		chipOf.resize(channels.size(), chip.filename().string());
	}
	tell_chips_apart(channels, chipOf);
	return channels;
}

} // namespace BPrivate
