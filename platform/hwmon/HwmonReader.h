// Reads a machine's hwmon channels on a thread of its own, about once a
// second, and keeps the latest reading of each for anyone to take without
// waiting: the tray's tick and the sensor-file publisher never wait for a
// driver.
//
// Each reading passes the plausibility filter. Hardware that sleeps stays
// asleep: a channel whose device's runtime power state is not active is not
// read, and a drive's sensor is read at most once a minute, keeping its
// last reading in between. Every read has a deadline (AttributeReader), so
// an attribute that blocks costs one deadline and then reads unavailable
// until its read returns; the other channels go on.
//
// Another machine's channels come from one fetch a round (RemoteSensors)
// instead of attributes, and pass the same filter.
//
// The period runs on the process clock, so a test's virtual clock drives it.
#ifndef _HWMON_READER_H
#define _HWMON_READER_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
	static constexpr bigtime_t kPeriod = 1000000;
	static constexpr bigtime_t kDrivePeriod = 60000000;

	// With `remote`, the channels are that machine's.
	explicit HwmonReader(std::vector<HwmonChannel> channels,
	                     std::chrono::milliseconds deadline = AttributeReader::kDefaultDeadline,
	                     std::shared_ptr<RemoteSensors> remote = nullptr);
	// Stops the thread.
	~HwmonReader();

	HwmonReader(const HwmonReader&) = delete;
	HwmonReader& operator=(const HwmonReader&) = delete;

	// Reads every channel once, on the caller's thread.
	void ReadAll();
	// Starts reading one period after the last round (or now, if none).
	void Start();
	void Stop();

	const std::vector<HwmonChannel>& Channels() const;
	std::vector<SensorReading> Readings() const;
	SensorReading Reading(size_t channel) const;

	// When the last completed round began, on the process clock.
	bigtime_t LastRound() const;

	// Rounds completed since construction; a test waits for the round after
	// the moment it has moved the clock to.
	uint64 Rounds() const;
	bool WaitForRounds(uint64 rounds,
	                   std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

private:
	struct ChannelState
	{
		PlausibilityFilter filter;
		SensorReading reading;
		bigtime_t lastRead = 0;
		bool everRead = false;
	};

	void _Run();
	SensorReading _ReadChannel(const HwmonChannel& channel, ChannelState& state);
	bool _IsAsleep(const HwmonChannel& channel);
	SensorReading _ReadRemote(const HwmonChannel& channel, ChannelState& state) const;

	const std::vector<HwmonChannel> mChannels;
	// Used by one thread at a time: the starter's first round, then the
	// reading thread.
	AttributeReader mAttributes;
	std::vector<ChannelState> mStates;
	const std::shared_ptr<RemoteSensors> mRemote;
	// The remote fetch of the round being read.
	RemoteRound mRound;

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	std::vector<SensorReading> mReadings;
	uint64 mRounds = 0;
	bigtime_t mLastRound = 0;
	bool mStopping = false;
	std::thread mThread;
};

} // namespace BPrivate

#endif // _HWMON_READER_H
