#include "HwmonBoard.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include <OS.h>

#include "HwmonTree.h"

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

// Whether this thread is in a round's after-round work, whose looks at the
// readings (the sensor file's) are no tick.
thread_local bool tInAfterRound = false;

std::vector<HwmonChannel> offered_channels(RemoteSensors& remote)
{
	return remote.Fetch().channels;
}

} // namespace

HwmonBoard::HwmonBoard(std::shared_ptr<RemoteSensors> remote, const std::vector<PinnedSlot>& pins)
    : mPins(pins), mRemote(remote), mDeadline(AttributeReader::kDefaultDeadline),
      mReader(offered_channels(*remote), mDeadline, remote),
      mChoice(mReader.Channels(), first_readings(mReader), pins)
{
	_WatchSlotted();
	mReader.SetAfterRound([this] { _AfterRound(); });
}

HwmonBoard::HwmonBoard(std::vector<HwmonChannel> channels, const std::vector<PinnedSlot>& pins,
                       std::chrono::milliseconds deadline)
    : mPins(pins), mDeadline(deadline), mReader(std::move(channels), deadline),
      mChoice(mReader.Channels(), first_readings(mReader), pins)
{
	_WatchSlotted();
	mReader.SetAfterRound([this] { _AfterRound(); });
}

HwmonBoard::~HwmonBoard()
{
	// Before the choice goes: the last round may still be looking at it.
	Stop();
}

void HwmonBoard::RescanFrom(std::string root)
{
	mRoot = std::move(root);
}

void HwmonBoard::SetRoundListener(std::function<void()> listener)
{
	std::lock_guard guard(mListenerLock);
	mListener = std::move(listener);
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
	// Rounds to the nearest whole RPM, where a plain cast would cut 1199.6 down to 1199.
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

uint64 HwmonBoard::Rescans() const
{
	return mRescans.load();
}

std::string HwmonBoard::Describe() const
{
	return mChoice.Describe(mReader.Channels());
}

std::optional<double> HwmonBoard::_Value(SensorKind kind, int32 slot) const
{
	// The moment of the first ask after a round is the tick's: the other
	// asks of that tick cost no look at the clock.
	if (!tInAfterRound && !mAskedSinceRound.load(std::memory_order_relaxed) &&
	    !mAskedSinceRound.exchange(true))
		mLastAsked.store(system_time(), std::memory_order_relaxed);
	std::lock_guard guard(mChoiceLock);
	const std::optional<size_t> channel = mChoice.Channel(kind, slot);
	if (!channel || (mRemote && system_time() - mReader.LastRound() > kRemoteStaleAfter))
		return std::nullopt;
	return mReader.Value(*channel);
}

void HwmonBoard::_AfterRound()
{
	tInAfterRound = true;
	_FollowTheTick();
	if (mRemote != nullptr)
		_AskRemoteAgain();
	else if (!mRoot.empty())
		_RescanIfGone();
	std::lock_guard guard(mListenerLock);
	if (mListener)
		mListener();
	tInAfterRound = false;
}

// The next round due a lead before the next tick, reckoned a period on
// from the first moment the readings were asked for after a round.
void HwmonBoard::_FollowTheTick()
{
	mAskedSinceRound.store(false);
	const bigtime_t asked = mLastAsked.load(std::memory_order_relaxed);
	if (asked == 0)
		return;
	const bigtime_t now = system_time();
	bigtime_t next = asked + HwmonReader::kPeriod - kTickLead;
	if (next <= now)
		next += ((now - next) / HwmonReader::kPeriod + 1) * HwmonReader::kPeriod;
	const bigtime_t onTheGrid = mReader.LastRound() + HwmonReader::kPeriod;
	if (std::abs(next - onTheGrid) > kTickSlack)
		mReader.NextRoundAt(next);
}

void HwmonBoard::_RescanIfGone()
{
	_NoteGoneChannels();
	if (mLost.empty()) {
		mGoneSince = 0;
		return;
	}
	const bigtime_t now = system_time();
	if (mGoneSince == 0)
		mGoneSince = now;
	if (now - mGoneSince < kRescanAfter || (mLastRescan != 0 && now - mLastRescan < kRescanEvery))
		return;
	mLastRescan = now;
	_Rescan();
	const std::vector<HwmonChannel>& channels = mReader.Channels();
	std::erase_if(mLost, [&](const HwmonIdentity& lost) {
		return std::any_of(channels.begin(), channels.end(),
		                   [&](const HwmonChannel& channel) { return channel.identity == lost; });
	});
}

// Gone, not merely unreadable: its input is no longer there. It stays
// looked for until a rescan finds it again, whatever stands in its slot.
void HwmonBoard::_NoteGoneChannels()
{
	const std::vector<HwmonChannel>& channels = mReader.Channels();
	for (size_t channel : mSlotted) {
		const HwmonIdentity& identity = channels[channel].identity;
		if (!mReader.Reading(channel).value &&
		    access(channels[channel].inputPath.c_str(), F_OK) != 0 &&
		    std::find(mLost.begin(), mLost.end(), identity) == mLost.end())
			mLost.push_back(identity);
	}
}

// The scan and its first round are made aside, so the tick goes on with the
// old readings meanwhile; the new channels and their choice then come in
// together.
void HwmonBoard::_Rescan()
{
	_Adopt(HwmonReader(scan_hwmon_tree(mRoot, mDeadline), mDeadline));
}

// The channels of another machine that had none at its first answer, once
// an answer has them; between tries the rounds go on fetching readings.
void HwmonBoard::_AskRemoteAgain()
{
	const bigtime_t now = system_time();
	if (!mReader.Channels().empty() || (mLastRescan != 0 && now - mLastRescan < kRescanEvery))
		return;
	mLastRescan = now;
	HwmonReader fresh(offered_channels(*mRemote), mDeadline, mRemote);
	if (fresh.Channels().empty())
		return;
	_Adopt(std::move(fresh));
	mRemote->Notice("sensors of " + mRemote->Name() + ": " + Describe());
}

// A reader made aside, with its first round read, takes the old one's place
// and its channels a new choice of slots.
void HwmonBoard::_Adopt(HwmonReader&& fresh)
{
	fresh.ReadAll();
	SlotChoice choice(fresh.Channels(), fresh.Readings(), mPins);
	{
		std::lock_guard guard(mChoiceLock);
		mReader.Adopt(std::move(fresh));
		mChoice = choice;
	}
	_WatchSlotted();
	mRescans++;
}

void HwmonBoard::_WatchSlotted()
{
	mSlotted = slotted_channels(mChoice);
	mReader.Watch(mSlotted);
}

} // namespace BPrivate
