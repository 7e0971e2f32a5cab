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
constexpr std::string_view kUnsupported = "unsupported";
constexpr char kNotReadYet[] = "not read yet";

std::optional<int64> parse_integer(const std::string& text)
{
	int64 value = 0;
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, value);
	if (text.empty() || result.ec != std::errc() || result.ptr != end)
		return std::nullopt;
	return value;
}

bool is_awake(const std::string& state)
{
	for (std::string_view awake : kAwakeStates) {
		if (state == awake)
			return true;
	}
	return false;
}

} // namespace

HwmonReader::HwmonReader(std::vector<HwmonChannel> channels, std::chrono::milliseconds deadline)
    : mChannels(std::move(channels)), mAttributes(deadline),
      mWorker(kPeriod, [this] { _ReadWatched(); })
{
	std::map<std::string, std::shared_ptr<DevicePower>> devices;
	for (size_t i = 0; i < mChannels.size(); i++) {
		const HwmonChannel& channel = mChannels[i];
		ChannelState state{.filter = PlausibilityFilter(channel.kind, channel.isPch),
		                   .reading = SensorReading::Dropped(kNotReadYet),
		                   .input = AttributeReader::Open(channel.inputPath)};
		if (!channel.faultPath.empty())
			state.fault = AttributeReader::Open(channel.faultPath);
		if (!channel.powerPath.empty()) {
			std::shared_ptr<DevicePower>& power = devices[channel.powerPath];
			if (power == nullptr)
				power = std::make_shared<DevicePower>(AttributeReader::Open(channel.powerPath));
			state.power = power;
		}
		mStates.push_back(std::move(state));
		mWatched.push_back(i);
	}
	mReadings.resize(mChannels.size(), SensorReading::Dropped(kNotReadYet));
}

HwmonReader::~HwmonReader()
{
	Stop();
}

void HwmonReader::ReadAll()
{
	std::vector<size_t> every(mChannels.size());
	for (size_t i = 0; i < every.size(); i++)
		every[i] = i;
	_ReadRound(every);
}

void HwmonReader::Watch(std::vector<size_t> channels)
{
	std::lock_guard guard(mLock);
	std::erase_if(channels, [&](size_t channel) { return channel >= mChannels.size(); });
	mWatched = std::move(channels);
}

void HwmonReader::SetAfterRound(std::function<void()> afterRound)
{
	mAfterRound = std::move(afterRound);
}

void HwmonReader::Adopt(HwmonReader&& fresh)
{
	mStates = std::move(fresh.mStates);
	std::lock_guard guard(mLock);
	std::lock_guard freshGuard(fresh.mLock);
	mChannels = std::move(fresh.mChannels);
	mReadings = std::move(fresh.mReadings);
	mWatched = std::move(fresh.mWatched);
}

void HwmonReader::Start()
{
	bigtime_t first = 0;
	{
		std::lock_guard guard(mLock);
		first = mRounds == 0 ? system_time() : mLastRound + kPeriod;
	}
	mWorker.Start(first);
}

void HwmonReader::Stop()
{
	mWorker.Stop();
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

std::optional<double> HwmonReader::Value(size_t channel) const
{
	std::lock_guard guard(mLock);
	if (channel >= mReadings.size())
		return std::nullopt;
	return mReadings[channel].value;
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

void HwmonReader::_ReadWatched()
{
	std::vector<size_t> watched;
	{
		std::lock_guard guard(mLock);
		watched = mWatched;
	}
	_ReadRound(watched);
	if (mAfterRound)
		mAfterRound();
}

// One hand-off for the whole round: the power states first, then each
// channel's input and fault, read only when its device is awake.
void HwmonReader::_ReadRound(const std::vector<size_t>& channels)
{
	const bigtime_t start = system_time();
	std::vector<AttributeReader::Request> round;
	std::map<const DevicePower*, int32_t> powerReads;
	struct Planned
	{
		size_t channel;
		size_t input;
		std::optional<size_t> fault;
	};
	std::vector<Planned> planned;
	for (size_t channel : channels) {
		ChannelState& state = mStates[channel];
		if (mChannels[channel].isDrive && state.everRead && start - state.lastRead < kDrivePeriod)
			continue;
		int32_t gate = -1;
		if (state.power != nullptr && !state.power->unsupported) {
			auto [at, added] =
			    powerReads.emplace(state.power.get(), static_cast<int32_t>(round.size()));
			if (added)
				round.push_back({state.power->attribute});
			gate = at->second;
		}
		Planned plan{channel, round.size(), std::nullopt};
		round.push_back({state.input, gate});
		if (state.fault != nullptr) {
			plan.fault = round.size();
			round.push_back({state.fault, gate});
		}
		planned.push_back(plan);
	}

	const std::vector<AttributeRead> reads = mAttributes.ReadRound(round, is_awake);
	for (size_t i = 0; i < channels.size(); i++) {
		ChannelState& state = mStates[channels[i]];
		if (state.power == nullptr || state.power->unsupported)
			continue;
		const auto at = powerReads.find(state.power.get());
		if (at != powerReads.end() && reads[at->second].outcome == ReadOutcome::kRead &&
		    reads[at->second].text == kUnsupported)
			state.power->unsupported = true;
	}
	std::vector<std::pair<size_t, SensorReading>> judged;
	for (const Planned& plan : planned) {
		ChannelState& state = mStates[plan.channel];
		const AttributeRead* fault = plan.fault ? &reads[*plan.fault] : nullptr;
		judged.emplace_back(plan.channel, _Judge(state, reads[plan.input], fault));
		const ReadOutcome outcome = reads[plan.input].outcome;
		if (outcome != ReadOutcome::kSkipped && outcome != ReadOutcome::kStuck) {
			state.lastRead = start;
			state.everRead = true;
		}
	}

	std::lock_guard guard(mLock);
	for (auto& [channel, reading] : judged)
		mReadings[channel] = std::move(reading);
	mLastRound = start;
	mRounds++;
	mChanged.notify_all();
}

SensorReading HwmonReader::_Judge(ChannelState& state, const AttributeRead& input,
                                  const AttributeRead* fault)
{
	switch (input.outcome) {
	case ReadOutcome::kSkipped:
		return SensorReading::Dropped(kDeviceAsleep);
	case ReadOutcome::kStuck:
		return SensorReading::Dropped("a read that has not returned");
	case ReadOutcome::kMissedDeadline:
		state.reading = SensorReading::Dropped("a read that missed its deadline");
		return state.reading;
	case ReadOutcome::kUnreadable:
	case ReadOutcome::kRead:
		break;
	}
	const bool faulty = fault != nullptr && fault->outcome == ReadOutcome::kRead &&
	                    parse_integer(fault->text).value_or(0) == 1;
	const std::optional<int64> raw =
	    input.outcome == ReadOutcome::kRead ? parse_integer(input.text) : std::nullopt;
	state.reading = state.filter.Judge(raw, faulty);
	return state.reading;
}

} // namespace BPrivate
