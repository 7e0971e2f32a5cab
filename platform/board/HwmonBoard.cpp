#include "HwmonBoard.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

std::vector<SensorReading> first_readings(HwmonReader& reader)
{
	reader.ReadAll();
	return reader.Readings();
}

// What the rounds read: the channels behind a slot, each once.
std::vector<size_t> slotted_channels(const SlotChoice& choice)
{
	std::vector<size_t> channels;
	for (SensorKind kind : {SensorKind::kTemperature, SensorKind::kFan}) {
		for (int32 slot = 0; slot < SlotChoice::kSlots; slot++) {
			const std::optional<size_t> channel = choice.Channel(kind, slot);
			if (channel && std::find(channels.begin(), channels.end(), *channel) == channels.end())
				channels.push_back(*channel);
		}
	}
	return channels;
}

} // namespace

HwmonBoard::HwmonBoard(std::vector<HwmonChannel> channels, const std::vector<PinnedSlot>& pins,
                       std::chrono::milliseconds deadline)
    : mReader(std::move(channels), deadline),
      mChoice(mReader.Channels(), first_readings(mReader), pins)
{
	mReader.Watch(slotted_channels(mChoice));
}

void HwmonBoard::Start()
{
	mReader.Start();
}

void HwmonBoard::Stop()
{
	mReader.Stop();
}

std::optional<float> HwmonBoard::Temperature(int32 slot) const
{
	const std::optional<double> value = _Value(SensorKind::kTemperature, slot);
	if (!value)
		return std::nullopt;
	return static_cast<float>(*value);
}

std::optional<int32> HwmonBoard::FanRpm(int32 slot) const
{
	const std::optional<double> value = _Value(SensorKind::kFan, slot);
	if (!value)
		return std::nullopt;
	return static_cast<int32>(std::lround(*value));
}

bool HwmonBoard::HasPlausibleTemperature() const
{
	for (int32 slot = 0; slot < SlotChoice::kSlots; slot++) {
		if (Temperature(slot))
			return true;
	}
	return false;
}

const HwmonReader& HwmonBoard::Reader() const
{
	return mReader;
}

HwmonReader& HwmonBoard::Reader()
{
	return mReader;
}

const SlotChoice& HwmonBoard::Choice() const
{
	return mChoice;
}

std::string HwmonBoard::Describe() const
{
	return mChoice.Describe(mReader.Channels());
}

std::optional<double> HwmonBoard::_Value(SensorKind kind, int32 slot) const
{
	const std::optional<size_t> channel = mChoice.Channel(kind, slot);
	if (!channel)
		return std::nullopt;
	return mReader.Reading(*channel).value;
}

} // namespace BPrivate
