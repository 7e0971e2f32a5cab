#include "SlotChoice.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace BPrivate {

namespace {

// A chip name or a label; a trailing '*' matches any rest.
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
};

// Best first. The Super-I/O drivers of the it87 and w83627 families give no
// labels: their numbers follow the common board wiring.
constexpr Rank kCpuTemperature[] = {
    {"coretemp", "Package id *"},
    {"coretemp", "Physical id *"},
    {"k10temp", "Tdie"},
    {"zenpower", "Tdie"},
    {"k10temp", "Tctl"},
    {"zenpower", "Tctl"},
    {"nct6*", "PECI Agent 0"},
    {"nct6*", "CPUTIN"},
    {"via686a", "temp2"},
    {"it8*", "temp2"},
    {"w83*", "temp2"},
    {"cpu_thermal", "temp1"},
    {"coretemp", "Core *"},
};
constexpr Rank kBoardTemperature[] = {
    {"nct6*", "SYSTIN"}, {"via686a", "temp1"}, {"it8*", "temp1"},
    {"w83*", "temp1"},   {"acpitz", "temp1"},
};
constexpr Rank kSystemTemperature[] = {
    {"via686a", "temp3"}, {"nct6*", "AUXTIN*"}, {"nct6*", "PCH_CHIP_TEMP"},
    {"pch_*", "temp1"},   {"it8*", "temp3"},    {"w83*", "temp3"},
};
constexpr Rank kOtherTemperature[] = {
    {"nvme", "Composite"},
    {"drivetemp", "temp1"},
    {"amdgpu", "edge"},
};
constexpr Rank kCpuFan[] = {
    {"nct6*", "fan2"},    {"via686a", "fan1"},           {"it8*", "fan1"},    {"w83*", "fan1"},
    {"thinkpad", "fan1"}, {"dell_smm", "Processor Fan"}, {"asus", "cpu_fan"},
};
constexpr Rank kChassisFan[] = {
    {"nct6*", "fan1"},
    {"it8*", "fan2"},
    {"w83*", "fan2"},
};
constexpr Rank kPowerFan[] = {
    {"via686a", "fan2"},
    {"nct6*", "fan3"},
    {"it8*", "fan3"},
    {"w83*", "fan3"},
};
constexpr Rank kOtherFan[] = {
    {"nct6*", "fan4"},
    {"thinkpad", "fan2"},
};

constexpr std::span<const Rank> kTemperatureRanks[] = {kCpuTemperature, kBoardTemperature,
                                                       kSystemTemperature, kOtherTemperature};
constexpr std::span<const Rank> kFanRanks[] = {kCpuFan, kChassisFan, kPowerFan, kOtherFan};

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

	auto choose = [&](SensorKind kind, int32 index, std::span<const Rank> ranks) {
		Slot& slot = _Slot(kind, index);
		if (slot.channel || slot.missing)
			return;
		for (const Rank& rank : ranks) {
			for (size_t i = 0; i < channels.size(); i++) {
				const HwmonChannel& channel = channels[i];
				const bool usable = i >= readings.size() || readings[i].value ||
				                    readings[i].dropped == kDeviceAsleep;
				if (taken[i] || channel.kind != kind || !usable ||
				    !matches(rank.chip, channel.identity.chip) ||
				    !matches(rank.label, channel.identity.label))
					continue;
				slot.channel = i;
				taken[i] = true;
				return;
			}
		}
	};
	for (int32 i = 0; i < kSlots; i++) {
		choose(SensorKind::kTemperature, i, kTemperatureRanks[i]);
		choose(SensorKind::kFan, i, kFanRanks[i]);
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
