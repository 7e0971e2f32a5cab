// Reads a machine's hwmon channels on a thread of its own, once a refresh
// of the tray (1.5 s), and keeps the latest reading of each for anyone to take without waiting:
// the tray's tick and the sensor-file publisher never wait for a driver.
// The rounds read only the channels watched (the ones in slots); the whole
// tree is read when asked, at the scan.
//
// Each reading passes the plausibility filter. Hardware that sleeps stays
// asleep: a channel whose device's runtime power state is not active is not
// read, and a drive's sensor is read at most once a minute, keeping its
// last reading in between. A device's power state is read once a round for
// all its channels, and never again once it says runtime power management
// is unsupported.
//
// The thread is a PeriodicWorker on the process clock (so a test's virtual
// clock drives it), and it reads each round itself: one wake-up a round,
// no hand-off. A read that blocks past the deadline leaves that thread to
// it (PeriodicWorker's BlockingCall); a fresh thread reads a round at once,
// in which that channel reads unavailable until its read returns, and the
// other channels go on. Nobody waits for a round: the tick takes the
// latest readings.
//
// Another machine's channels come from one fetch a round (RemoteSensors),
// made on the worker's thread within the request's deadline, instead of
// attributes, and pass the same filter.
#ifndef _HWMON_READER_H
#define _HWMON_READER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <PeriodicWorker.h>

#include <SupportDefs.h>

#include "AttributeReader.h"
#include "HwmonChannel.h"
#include "PlausibilityFilter.h"
#include "RemoteSensors.h"
#include "SensorReading.h"

namespace BPrivate {

class HwmonReader
{
public:
	// The tray's refresh: one round for each of its ticks.
	static constexpr bigtime_t kPeriod = 1500000;
	static constexpr bigtime_t kDrivePeriod = 60000000;

	// With `remote`, the channels are that machine's.
	explicit HwmonReader(std::vector<HwmonChannel> channels,
	                     std::chrono::milliseconds deadline = AttributeReader::kDefaultDeadline,
	                     std::shared_ptr<RemoteSensors> remote = nullptr);
	// Stops the thread.
	~HwmonReader();

	HwmonReader(const HwmonReader&) = delete;
	HwmonReader& operator=(const HwmonReader&) = delete;

	// Reads every channel once, the whole tree as at the scan; the caller
	// waits for the round, each read within the deadline. Not while the
	// thread runs.
	void ReadAll();
	// The channels the rounds of the thread read; all until told.
	void Watch(std::vector<size_t> channels);
	// Called on the reading thread after each of its rounds; set before
	// Start().
	void SetAfterRound(std::function<void()> afterRound);
	// Takes the channels of a reader made from a new scan, with their
	// readings, in place of its own; only on the reading thread (or before
	// Start()). Channels() changes with it.
	void Adopt(HwmonReader&& fresh);
	// From the reading thread: the next round is due at `when`, a moment
	// ahead, and the ones after a period apart from it.
	void NextRoundAt(bigtime_t when);
	// Starts reading one period after the last round (or now, if none).
	void Start();
	// Returns once the round under way is kept or given up on: no round
	// touches the reader, or calls the after-round hook, afterwards.
	void Stop();

	const std::vector<HwmonChannel>& Channels() const;
	std::vector<SensorReading> Readings() const;
	SensorReading Reading(size_t channel) const;
	// The reading's value alone, as the tick takes it.
	std::optional<double> Value(size_t channel) const;

	// When the last completed round began, on the process clock.
	bigtime_t LastRound() const;

	// Rounds completed since construction; a test waits for the round after
	// the moment it has moved the clock to.
	uint64 Rounds() const;
	bool WaitForRounds(uint64 rounds,
	                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
	// A device's runtime power state, shared by its channels.
	struct DevicePower
	{
		AttributeHandle attribute;
		// Said once, so never read again.
		bool unsupported = false;
	};

	struct ChannelState
	{
		PlausibilityFilter filter;
		SensorReading reading;
		AttributeHandle input;
		AttributeHandle fault = nullptr;
		// Nothing when the device has no power state.
		std::shared_ptr<DevicePower> power = nullptr;
		bigtime_t lastRead = 0;
		bool everRead = false;
	};

	// What a round reads, and which of its reads belong to whom.
	struct RoundPlan
	{
		struct Channel
		{
			size_t channel;
			size_t input;
			std::optional<size_t> fault;
		};

		bigtime_t start = 0;
		std::vector<AttributeReader::Request> requests;
		std::vector<Channel> channels;
		// Each device's power state, and the request that reads it.
		std::vector<std::pair<DevicePower*, size_t>> powerReads;
	};

	void _ReadRound(const std::vector<size_t>& channels);
	void _ReadWatched();
	void _ReadRemoteRound(const std::vector<size_t>& channels);
	void _Plan(const std::vector<size_t>& channels, RoundPlan& plan);
	void _Keep(const RoundPlan& plan, const std::vector<AttributeRead>& reads);
	void _Publish(bigtime_t start);
	SensorReading _Judge(ChannelState& state, const AttributeRead& input,
	                     const AttributeRead* fault);

	std::vector<HwmonChannel> mChannels;
	// Used by one thread at a time: the starter's first round, then the
	// reading thread.
	AttributeReader mAttributes;
	std::vector<ChannelState> mStates;
	const std::shared_ptr<RemoteSensors> mRemote;
	// The remote fetch of the round being read.
	RemoteRound mRound;
	// What the rounds of the thread read and judge, kept from one to the
	// next so a round allocates nothing.
	std::vector<size_t> mRoundChannels;
	RoundPlan mPlan;
	std::vector<AttributeRead> mReads;
	std::vector<std::pair<size_t, SensorReading>> mJudged;

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	std::vector<SensorReading> mReadings;
	std::vector<size_t> mWatched;
	// Whether mWatched has changed since the thread's last round took it.
	bool mWatchedChanged = true;
	uint64 mRounds = 0;
	bigtime_t mLastRound = 0;
	std::function<void()> mAfterRound;
	PeriodicWorker mWorker;
};

} // namespace BPrivate

#endif // _HWMON_READER_H
