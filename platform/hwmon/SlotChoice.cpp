#include "SlotChoice.h"

#include <algorithm>
#include <set>
#include <span>
#include <string_view>

namespace BPrivate {

namespace {

constexpr int32 kAnyType = 0;

// A chip name; a trailing '*' matches any rest.
bool matches(std::string_view pattern, std::string_view text)
{
	if (pattern.ends_with('*'))
		return text.starts_with(pattern.substr(0, pattern.size() - 1));
	return pattern == text;
}

struct Rank
{
	std::string_view chip;
	std::string_view label;
	// A tempN_type the channel must have, or kAnyType.
	int32 type = kAnyType;
	// Only on a chip none of whose inputs says by its type that it is the
	// CPU: a guess by index gives way to the chip's own word.
	bool untypedChip = false;
};

// Best first: the chips whose channels are known by name, the dedicated CPU
// sensors before any board chip's guess; then any driver by its label; then
// the chips of one channel that give no label. The Super-I/O drivers of the
// it87 and w83627 families give no labels: their numbers follow the common
// board wiring.
constexpr Rank kCpuTemperature[] = {
    {"coretemp", "Package id *"},
    {"coretemp", "Physical id *"},
    {"k10temp", "Tdie"},
    {"zenpower", "Tdie"},
    {"k10temp", "Tctl"},
    {"zenpower", "Tctl"},
    // Before Zen, k10temp's one temperature has no label.
    {"k10temp", "temp1"},
    {"cpu_thermal", "temp1"},
    {"coretemp", "Core *"},
    {"*", "*", kTypeAmdsi},
    {"*", "*", kTypePeci},
    {"nct6*", "PECI Agent 0"},
    {"nct6*", "CPUTIN"},
    {"via686a", "temp2"},
    {"it8*", "temp2", kAnyType, true},
    {"w83*", "temp2", kAnyType, true},
    {"*", "CPU"},
    {"*", "CPU Temperature"},
    {"*", "Tdie"},
    {"*", "Tctl"},
    {"*", "Package id *"},
};
constexpr Rank kBoardTemperature[] = {
    {"nct6*", "SYSTIN"},   {"via686a", "temp1"}, {"it8*", "temp1"},
    {"w83*", "temp1"},     {"acpitz", "temp1"},  {"*", "System"},
    {"*", "Motherboard*"}, {"*", "SYSTIN"},      {"*", "Mainboard*"},
};
constexpr Rank kSystemTemperature[] = {
    {"via686a", "temp3"}, {"nct6*", "AUXTIN*"}, {"nct6*", "PCH_CHIP_TEMP"}, {"pch_*", "temp1"},
    {"it8*", "temp3"},    {"w83*", "temp3"},    {"*", "Chipset*"},          {"*", "PCH*"},
    {"*", "VRM*"},        {"*", "AUXTIN*"},
};
constexpr Rank kOtherTemperature[] = {
    {"nvme", "Composite"}, {"nvme", "temp1"}, {"drivetemp", "temp1"}, {"amdgpu", "edge"},
    {"*", "Composite"},    {"*", "edge"},     {"radeon", "temp1"},    {"nouveau", "temp1"},
};
constexpr Rank kCpuFan[] = {
    {"nct6*", "fan2"},    {"via686a", "fan1"},           {"it8*", "fan1"},     {"w83*", "fan1"},
    {"thinkpad", "fan1"}, {"dell_smm", "Processor Fan"}, {"asus", "cpu_fan"},  {"*", "CPU Fan*"},
    {"*", "cpu_fan"},     {"*", "Processor Fan*"},       {"dell_smm", "fan1"}, {"gpio_fan", "fan1"},
    {"pwmfan", "fan1"},
};
constexpr Rank kChassisFan[] = {
    {"nct6*", "fan1"},    {"it8*", "fan2"},      {"w83*", "fan2"},
    {"*", "System Fan*"}, {"*", "Chassis Fan*"}, {"*", "Motherboard Fan*"},
};
constexpr Rank kPowerFan[] = {
    {"via686a", "fan2"}, {"nct6*", "fan3"},          {"it8*", "fan3"},
    {"w83*", "fan3"},    {"*", "Power Supply Fan*"}, {"*", "PSU*"},
};
constexpr Rank kOtherFan[] = {
    {"nct6*", "fan4"},
    {"thinkpad", "fan2"},
    {"*", "System Fan*"},
    {"*", "Chassis Fan*"},
};

constexpr std::span<const Rank> kTemperatureRanks[] = {kCpuTemperature, kBoardTemperature,
                                                       kSystemTemperature, kOtherTemperature};
constexpr std::span<const Rank> kFanRanks[] = {kCpuFan, kChassisFan, kPowerFan, kOtherFan};

constexpr int32 kCpuSlot = 0;

// The fan slots after the CPU's take a fan that turns before an empty
// header of the same rank.
constexpr int32 kFirstSlotPreferringSpeed = 1;

// A chip as one device's chip of one name.
std::string chip_key(const HwmonChannel& channel)
{
	return channel.identity.chip + '@' + channel.identity.device;
}

const char* kind_prefix(SensorKind kind)
{
	return kind == SensorKind::kTemperature ? "temp" : "fan";
}

// A pin's channel, by the strictest match that finds one.
std::optional<size_t> find_pinned(const std::vector<HwmonChannel>& channels, const PinnedSlot& pin)
{
	const HwmonIdentity& wanted = pin.identity;
	auto find_one = [&](auto&& accepts) -> std::optional<size_t> {
		std::optional<size_t> found;
		for (size_t i = 0; i < channels.size(); i++) {
			if (channels[i].kind != pin.kind || !accepts(channels[i].identity))
				continue;
			if (found)
				return std::nullopt;
			found = i;
		}
		return found;
	};
	if (!wanted.device.empty() && !wanted.label.empty()) {
		if (auto found = find_one([&](const HwmonIdentity& id) { return id == wanted; }))
			return found;
	}
	if (!wanted.label.empty()) {
		if (auto found = find_one([&](const HwmonIdentity& id) {
			    return id.chip == wanted.chip && id.label == wanted.label;
		    }))
			return found;
	}
	return find_one([&](const HwmonIdentity& id) { return id.chip == wanted.chip; });
}

} // namespace

SlotChoice::SlotChoice(const std::vector<HwmonChannel>& channels,
                       const std::vector<SensorReading>& readings,
                       const std::vector<PinnedSlot>& pins)
{
	std::vector<bool> taken(channels.size(), false);
	for (const PinnedSlot& pin : pins) {
		Slot& slot = _Slot(pin.kind, pin.slot);
		slot.channel = find_pinned(channels, pin);
		if (slot.channel)
			taken[*slot.channel] = true;
		else
			slot.missing = pin.identity;
	}

	std::set<std::string> typedChips;
	for (const HwmonChannel& channel : channels) {
		if (channel.TypeSaysCpu())
			typedChips.insert(chip_key(channel));
	}
	auto accepts = [&](const Rank& rank, const HwmonChannel& channel) {
		return matches(rank.chip, channel.identity.chip) &&
		       label_matches(rank.label, channel.identity.label) &&
		       (rank.type == kAnyType || channel.type == rank.type) &&
		       !(rank.untypedChip && typedChips.contains(chip_key(channel)));
	};
	auto reading_of = [&](size_t i) {
		return i < readings.size() ? readings[i] : SensorReading::Of(0);
	};
	auto choose = [&](SensorKind kind, int32 index, std::span<const Rank> ranks, bool turning) {
		Slot& slot = _Slot(kind, index);
		if (slot.channel || slot.missing)
			return;
		for (const Rank& rank : ranks) {
			for (size_t i = 0; i < channels.size(); i++) {
				const SensorReading reading = reading_of(i);
				const bool usable = reading.value || reading.dropped == kDeviceAsleep;
				// An input whose type says it is the CPU is no other slot's.
				const bool cpuElsewhere = kind == SensorKind::kTemperature && index != kCpuSlot &&
				                          channels[i].TypeSaysCpu();
				if (taken[i] || channels[i].kind != kind || !usable || cpuElsewhere ||
				    (turning && reading.value.value_or(0) <= 0) || !accepts(rank, channels[i]))
					continue;
				slot.channel = i;
				taken[i] = true;
				return;
			}
		}
	};
	for (int32 i = 0; i < kSlots; i++) {
		choose(SensorKind::kTemperature, i, kTemperatureRanks[i], false);
		if (i >= kFirstSlotPreferringSpeed)
			choose(SensorKind::kFan, i, kFanRanks[i], true);
		choose(SensorKind::kFan, i, kFanRanks[i], false);
	}
}

std::optional<size_t> SlotChoice::Channel(SensorKind kind, int32 slot) const
{
	if (slot < 0 || slot >= kSlots)
		return std::nullopt;
	return _Slot(kind, slot).channel;
}

std::optional<HwmonIdentity> SlotChoice::MissingPin(SensorKind kind, int32 slot) const
{
	if (slot < 0 || slot >= kSlots)
		return std::nullopt;
	return _Slot(kind, slot).missing;
}

std::string SlotChoice::SlotOf(size_t channel) const
{
	for (SensorKind kind : {SensorKind::kTemperature, SensorKind::kFan}) {
		for (int32 i = 0; i < kSlots; i++) {
			if (_Slot(kind, i).channel == channel)
				return kind_prefix(kind) + std::to_string(i);
		}
	}
	return "";
}

std::string SlotChoice::Describe(const std::vector<HwmonChannel>& channels) const
{
	std::string text;
	for (SensorKind kind : {SensorKind::kTemperature, SensorKind::kFan}) {
		for (int32 i = 0; i < kSlots; i++) {
			const Slot& slot = _Slot(kind, i);
			std::string part;
			if (slot.channel)
				part = " = " + channels[*slot.channel].ShortName();
			else if (slot.missing)
				part = " missing (" + slot.missing->Text() + ")";
			else
				continue;
			text += (text.empty() ? "" : ", ") + (kind_prefix(kind) + std::to_string(i)) + part;
		}
	}
	return text;
}

SlotChoice::Slot& SlotChoice::_Slot(SensorKind kind, int32 slot)
{
	return kind == SensorKind::kTemperature ? mTemperatures[slot] : mFans[slot];
}

const SlotChoice::Slot& SlotChoice::_Slot(SensorKind kind, int32 slot) const
{
	return kind == SensorKind::kTemperature ? mTemperatures[slot] : mFans[slot];
}

} // namespace BPrivate
