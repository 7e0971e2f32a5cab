#include "HwmonReader.h"

#include <charconv>
#include <string_view>

#include <Clock.h>
#include <OS.h>

namespace BPrivate {

namespace {

// The power states in which reading a device cannot wake it: running, or
// without runtime power management at all.
constexpr std::string_view kAwakeStates[] = {"active", "unsupported"};

std::optional<int64> parse_integer(const std::optional<std::string>& text)
{
	if (!text)
		return std::nullopt;
	int64 value = 0;
	const char* end = text->data() + text->size();
	const auto result = std::from_chars(text->data(), end, value);
	if (text->empty() || result.ec != std::errc() || result.ptr != end)
		return std::nullopt;
	return value;
}

} // namespace

HwmonReader::HwmonReader(std::vector<HwmonChannel> channels, std::chrono::milliseconds deadline,
                         std::shared_ptr<RemoteSensors> remote)
    : mChannels(std::move(channels)), mAttributes(deadline), mRemote(std::move(remote))
{
	for (const HwmonChannel& channel : mChannels)
		mStates.push_back({PlausibilityFilter(channel.kind, channel.limits),
		                   SensorReading::Dropped("not read yet")});
	mReadings.resize(mChannels.size(), SensorReading::Dropped("not read yet"));
}

HwmonReader::~HwmonReader()
{
	Stop();
}

void HwmonReader::ReadAll()
{
	const bigtime_t start = system_time();
	if (mRemote != nullptr)
		mRound = mRemote->Fetch();
	for (size_t i = 0; i < mChannels.size(); i++) {
		SensorReading reading = _ReadChannel(mChannels[i], mStates[i]);
		std::lock_guard guard(mLock);
		mReadings[i] = std::move(reading);
	}
	std::lock_guard guard(mLock);
	mLastRound = start;
	mRounds++;
	mChanged.notify_all();
}

void HwmonReader::Start()
{
	std::lock_guard guard(mLock);
	if (mThread.joinable())
		return;
	mStopping = false;
	mThread = std::thread(&HwmonReader::_Run, this);
}

void HwmonReader::Stop()
{
	{
		std::lock_guard guard(mLock);
		mStopping = true;
		mChanged.notify_all();
	}
	if (mThread.joinable())
		mThread.join();
}

const std::vector<HwmonChannel>& HwmonReader::Channels() const
{
	return mChannels;
}

std::vector<SensorReading> HwmonReader::Readings() const
{
	std::lock_guard guard(mLock);
	return mReadings;
}

SensorReading HwmonReader::Reading(size_t channel) const
{
	std::lock_guard guard(mLock);
	if (channel >= mReadings.size())
		return SensorReading::Dropped("no such channel");
	return mReadings[channel];
}

bigtime_t HwmonReader::LastRound() const
{
	std::lock_guard guard(mLock);
	return mLastRound;
}

uint64 HwmonReader::Rounds() const
{
	std::lock_guard guard(mLock);
	return mRounds;
}

bool HwmonReader::WaitForRounds(uint64 rounds, std::chrono::milliseconds limit) const
{
	std::unique_lock lock(mLock);
	return mChanged.wait_for(lock, limit, [&] { return mRounds >= rounds; });
}

void HwmonReader::_Run()
{
	while (true) {
		{
			std::unique_lock lock(mLock);
			const bigtime_t next = mRounds == 0 ? system_time() : mLastRound + kPeriod;
			while (!mStopping && system_time() < next) {
				if (process_clock_wait_until(mChanged, lock, next) == B_TIMED_OUT)
					break;
			}
			if (mStopping)
				return;
		}
		ReadAll();
	}
}

SensorReading HwmonReader::_ReadChannel(const HwmonChannel& channel, ChannelState& state)
{
	if (mRemote != nullptr)
		return _ReadRemote(channel, state);
	const bigtime_t now = system_time();
	if (channel.isDrive && state.everRead && now - state.lastRead < kDrivePeriod)
		return state.reading;
	if (_IsAsleep(channel))
		return SensorReading::Dropped(kDeviceAsleep);
	if (mAttributes.IsStuck(channel.inputPath))
		return SensorReading::Dropped("a read that has not returned");

	const std::optional<std::string> text = mAttributes.Read(channel.inputPath);
	bool fault = false;
	if (!channel.faultPath.empty())
		fault = parse_integer(mAttributes.Read(channel.faultPath)).value_or(0) == 1;
	state.lastRead = now;
	state.everRead = true;
	if (!text && mAttributes.IsStuck(channel.inputPath))
		state.reading = SensorReading::Dropped("a read that missed its deadline");
	else
		state.reading = state.filter.Judge(parse_integer(text), fault);
	return state.reading;
}

SensorReading HwmonReader::_ReadRemote(const HwmonChannel& channel, ChannelState& state) const
{
	if (!mRound.failure.empty())
		return SensorReading::Dropped(mRound.failure);
	const std::optional<int64> value = mRound.Value(channel);
	if (!value)
		return SensorReading::Dropped("not in the last answer");
	return state.filter.Judge(value, false);
}

bool HwmonReader::_IsAsleep(const HwmonChannel& channel)
{
	if (channel.powerPath.empty())
		return false;
	const std::optional<std::string> state = mAttributes.Read(channel.powerPath);
	if (!state)
		return false;
	for (std::string_view awake : kAwakeStates) {
		if (*state == awake)
			return false;
	}
	return true;
}

} // namespace BPrivate
