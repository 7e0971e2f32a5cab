/*
 * Reads temperature and fan channels in rounds and publishes the judged readings for other threads
 * to take. A local round goes from _Plan(), which lists the attribute reads, through the
 * AttributeReader to _Keep(), which judges the results; a remote round makes one fetch instead,
 * and both end in _Publish(). Rounds run on the worker after Start(), or for the caller in
 * ReadAll(). mLock guards the readings, the watched list and the round count, but not mStates or
 * mJudged, so two rounds must not overlap, and ReadAll() and Adopt() need the worker stopped.
 */
#include "HwmonReader.h"

#include <algorithm>
#include <charconv>
#include <map>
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

// The whole text has to be one number that fits: "45000" gives 45000, while "", "+5", "45 C" and
// an overflowing number give nothing.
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

// Until Watch() says otherwise, the worker reads every channel, and each reads as dropped until
// its first round.
HwmonReader::HwmonReader(std::vector<HwmonChannel> channels, std::chrono::milliseconds deadline,
                         std::shared_ptr<RemoteSensors> remote)
    : mChannels(std::move(channels)), mAttributes(deadline), mRemote(std::move(remote)),
      // Another machine's fetch keeps its own deadline and makes no
      // blocking call to watch.
      mWorker(
          kPeriod, [this] { _ReadWatched(); },
          mRemote == nullptr ? deadline : std::chrono::milliseconds::zero())
{
	std::map<std::string, std::shared_ptr<DevicePower>> devices;
	for (size_t i = 0; i < mChannels.size(); i++) {
		const HwmonChannel& channel = mChannels[i];
		ChannelState state{.filter = PlausibilityFilter(channel.kind, channel.limits),
		                   .reading = SensorReading::Dropped(kNotReadYet),
		                   // Another machine's input is a series, not a file.
		                   .input = mRemote == nullptr ? AttributeReader::Open(channel.inputPath)
		                                               : nullptr};
		if (!channel.faultPath.empty())
			state.fault = AttributeReader::Open(channel.faultPath);
		if (!channel.powerPath.empty()) {
			// Channels with the same power path share one DevicePower, so a round reads its state
			// once and what is learned about it holds for them all.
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
	// The worker's function uses this object's members, so it is stopped before they go.
	Stop();
}

// Leaves the watched list alone and does not call mAfterRound, but counts as a round for
// WaitForRounds().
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
	// The rounds index mChannels and mStates unchecked, so an index past the end has to go here. A
	// channel no longer watched keeps its last reading.
	std::erase_if(channels, [&](size_t channel) { return channel >= mChannels.size(); });
	mWatched = std::move(channels);
	mWatchedChanged = true;
}

// Set without the lock, so it belongs before Start().
void HwmonReader::SetAfterRound(std::function<void()> afterRound)
{
	mAfterRound = std::move(afterRound);
}

// Takes over the channels with their states and readings, which have to move together because they
// share indices. The round count and last round time stay this reader's own, so Rounds() keeps
// counting up and Start() keeps the pace; mRemote stays too, so both readers must have the same
// source.
void HwmonReader::Adopt(HwmonReader&& fresh)
{
	mStates = std::move(fresh.mStates);
	std::lock_guard guard(mLock);
	std::lock_guard freshGuard(fresh.mLock);
	mChannels = std::move(fresh.mChannels);
	mReadings = std::move(fresh.mReadings);
	mWatched = std::move(fresh.mWatched);
	mWatchedChanged = true;
}

void HwmonReader::Start()
{
	bigtime_t first = 0;
	{
		std::lock_guard guard(mLock);
		// Stopping and starting again does not bring the next round forward: it stays due one
		// period after the start of the last.
		first = mRounds == 0 ? system_time() : mLastRound + kPeriod;
	}
	mWorker.Start(first);
}

void HwmonReader::NextRoundAt(bigtime_t when)
{
	mWorker.RunNextAt(when);
}

void HwmonReader::Stop()
{
	mWorker.Stop();
}

// Refers to the reader's own list, which Adopt() replaces, so no element may be held across that
// call.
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

// The count runs over the reader's whole life: to wait for a fresh round, pass Rounds() + 1. False
// means the limit passed first.
bool HwmonReader::WaitForRounds(uint64 rounds, std::chrono::milliseconds limit) const
{
	std::unique_lock lock(mLock);
	return mChanged.wait_for(lock, limit, [&] { return mRounds >= rounds; });
}

// On the worker's thread. Left behind in a read, the round returns at
// once: a fresh thread has the reader, which may be gone by then.
void HwmonReader::_ReadWatched()
{
	{
		std::lock_guard guard(mLock);
		// The round works on its own copy, taken only after a change, so Watch() can be called
		// while a read is under way.
		if (mWatchedChanged)
			mRoundChannels = mWatched;
		mWatchedChanged = false;
	}
	if (mRemote != nullptr) {
		_ReadRemoteRound(mRoundChannels);
	} else {
		_Plan(mRoundChannels, mPlan);
		if (!AttributeReader::ReadHere(mPlan.requests, is_awake, mReads))
			return;
		_Keep(mPlan, mReads);
	}
	// Runs after the readings are published and with mLock free, so it can call Readings() itself.
	if (mAfterRound)
		mAfterRound();
}

void HwmonReader::_ReadRound(const std::vector<size_t>& channels)
{
	if (mRemote != nullptr) {
		_ReadRemoteRound(channels);
		return;
	}
	RoundPlan plan;
	_Plan(channels, plan);
	_Keep(plan, mAttributes.ReadRound(plan.requests, is_awake));
}

// The power states first, then each channel's input and fault, read only
// when its device is awake.
void HwmonReader::_Plan(const std::vector<size_t>& channels, RoundPlan& plan)
{
	plan.start = system_time();
	plan.requests.clear();
	plan.channels.clear();
	plan.powerReads.clear();
	for (size_t channel : channels) {
		ChannelState& state = mStates[channel];
		// A drive read too recently stays out of the plan and its published reading stands;
		// everRead lets the very first read through.
		if (mChannels[channel].isDrive && state.everRead &&
		    plan.start - state.lastRead < kDrivePeriod)
			continue;
		// Index of the power state request that decides whether the reads below happen, or -1 for
		// no condition. Two channels of one device, both with a fault file, give request 0 for the
		// power state, 1 and 2 for the first channel and 3 and 4 for the second, the last four
		// with gate 0.
		int32_t gate = -1;
		if (state.power != nullptr && !state.power->unsupported) {
			auto read =
			    std::find_if(plan.powerReads.begin(), plan.powerReads.end(),
			                 [&](const auto& power) { return power.first == state.power.get(); });
			if (read == plan.powerReads.end()) {
				plan.powerReads.emplace_back(state.power.get(), plan.requests.size());
				plan.requests.push_back({state.power->attribute});
				read = plan.powerReads.end() - 1;
			}
			gate = static_cast<int32_t>(read->second);
		}
		RoundPlan::Channel planned{channel, plan.requests.size(), std::nullopt};
		plan.requests.push_back({state.input, gate});
		if (state.fault != nullptr) {
			planned.fault = plan.requests.size();
			plan.requests.push_back({state.fault, gate});
		}
		plan.channels.push_back(planned);
	}
}

// `reads` must answer plan.requests index for index, since the plan refers to its results by
// position.
void HwmonReader::_Keep(const RoundPlan& plan, const std::vector<AttributeRead>& reads)
{
	for (const auto& [power, read] : plan.powerReads) {
		// A device without runtime power management cannot fall asleep, so later plans neither ask
		// for its state nor gate its reads.
		if (reads[read].outcome == ReadOutcome::kRead && reads[read].text == kUnsupported)
			power->unsupported = true;
	}
	mJudged.clear();
	for (const RoundPlan::Channel& planned : plan.channels) {
		ChannelState& state = mStates[planned.channel];
		const AttributeRead* fault = planned.fault ? &reads[*planned.fault] : nullptr;
		mJudged.emplace_back(planned.channel, _Judge(state, reads[planned.input], fault));
		const ReadOutcome outcome = reads[planned.input].outcome;
		// Skipped and stuck reads do not start the drive's waiting time, so a sleeping drive is
		// tried again next round; a missed deadline or an unreadable file does start it.
		if (outcome != ReadOutcome::kSkipped && outcome != ReadOutcome::kStuck) {
			state.lastRead = plan.start;
			state.everRead = true;
		}
	}
	_Publish(plan.start);
}

// The judged readings of a round, for the tick to take.
void HwmonReader::_Publish(bigtime_t start)
{
	std::lock_guard guard(mLock);
	// Channels outside this round keep the reading they had.
	for (auto& [channel, reading] : mJudged)
		mReadings[channel] = std::move(reading);
	mLastRound = start;
	mRounds++;
	mChanged.notify_all();
}

// One fetch for the whole round, whatever the channels watched.
void HwmonReader::_ReadRemoteRound(const std::vector<size_t>& channels)
{
	const bigtime_t start = system_time();
	mRound = mRemote->Fetch();
	mJudged.clear();
	for (size_t channel : channels) {
		const std::optional<int64> value = mRound.Value(mChannels[channel]);
		// A failed fetch drops every channel of the round with the same reason, and the filters
		// see nothing of it.
		if (!mRound.failure.empty())
			mJudged.emplace_back(channel, SensorReading::Dropped(mRound.failure));
		else if (!value)
			mJudged.emplace_back(channel, SensorReading::Dropped("not in the last answer"));
		else
			mJudged.emplace_back(channel, mStates[channel].filter.Judge(value, false));
	}
	_Publish(start);
}

// Only a read that came back, readable or not, reaches the filter. A skipped or stuck one also
// leaves state.reading as it was, while a missed deadline replaces it.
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
	// Only a fault file that was read and holds 1 counts; a missing or unreadable one does not
	// condemn the input.
	const bool faulty = fault != nullptr && fault->outcome == ReadOutcome::kRead &&
	                    parse_integer(fault->text).value_or(0) == 1;
	// An unreadable input or one that is no number goes to the filter as no value, and the filter
	// decides what becomes of the reading.
	const std::optional<int64> raw =
	    input.outcome == ReadOutcome::kRead ? parse_integer(input.text) : std::nullopt;
	state.reading = state.filter.Judge(raw, faulty);
	return state.reading;
}

} // namespace BPrivate
