#include "HwmonBoard.h"

#include <cmath>

#include <OS.h>

namespace BPrivate {

namespace {

std::vector<SensorReading> first_readings(HwmonReader& reader)
{
	reader.ReadAll();
	return reader.Readings();
}

std::vector<HwmonChannel> offered_channels(RemoteSensors& remote)
{
	return remote.Fetch().channels;
}

} // namespace

HwmonBoard::HwmonBoard(std::shared_ptr<RemoteSensors> remote, const std::vector<PinnedSlot>& pins)
    : mRemote(true), mReader(offered_channels(*remote), AttributeReader::kDefaultDeadline, remote),
      mChoice(mReader.Channels(), first_readings(mReader), pins)
{
}

HwmonBoard::HwmonBoard(std::vector<HwmonChannel> channels, const std::vector<PinnedSlot>& pins,
                       std::chrono::milliseconds deadline)
    : mRemote(false), mReader(std::move(channels), deadline),
      mChoice(mReader.Channels(), first_readings(mReader), pins)
{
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
	if (!channel || (mRemote && system_time() - mReader.LastRound() > kRemoteStaleAfter))
		return std::nullopt;
	return mReader.Reading(*channel).value;
}

} // namespace BPrivate
