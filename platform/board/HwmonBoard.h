// This machine's sensors as a board: the channels of a hwmon tree, read on
// their own thread, and the slot each stands behind.
//
//	auto board = std::make_shared<HwmonBoard>(scan_hwmon_tree(root), pins);
//	chip->SetLiveReadings(board);   // the registers follow the machine
//	board->Start();
#ifndef _HWMON_BOARD_H
#define _HWMON_BOARD_H

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <HwmonReader.h>
#include <LiveReadings.h>
#include <SlotChoice.h>

namespace BPrivate {

class HwmonBoard : public LiveReadings
{
public:
	// Another machine's readings older than this (3 s) are unavailable: a
	// fetch that has not ended by then shows nothing rather than the last
	// values.
	static constexpr bigtime_t kRemoteStaleAfter = 2 * HwmonReader::kPeriod;

	// Reads every channel once, then chooses the slots from those readings.
	HwmonBoard(std::vector<HwmonChannel> channels, const std::vector<PinnedSlot>& pins,
	           std::chrono::milliseconds deadline = AttributeReader::kDefaultDeadline);
	~HwmonBoard() override;

	// Another machine's sensors: the channels of its first answer. When
	// that answer had none (the machine down, the network not up yet), it
	// asks again every kRescanEvery until one has them.
	HwmonBoard(std::shared_ptr<RemoteSensors> remote, const std::vector<PinnedSlot>& pins);

	// Looks at `root` again when a channel in a slot has been gone for
	// kRescanAfter (a driver reloaded: hwmon1 comes back as hwmon7), and at
	// most every kRescanEvery after that; the pins and the default choice
	// apply to what it finds. Set before Start().
	void RescanFrom(std::string root);
	// Called on the reading thread at the end of each round, so what follows
	// the readings (the sensor file) needs no thread of its own; nullptr
	// clears it. Any time: once it returns, the one before is not running
	// and never runs again.
	void SetRoundListener(std::function<void()> listener);

	// The reading thread; the destructor stops it.
	void Start();
	void Stop();

	std::optional<float> Temperature(int32 slot) const override;
	std::optional<int32> FanRpm(int32 slot) const override;

	const HwmonReader& Reader() const;
	HwmonReader& Reader();
	// Until a rescan replaces it.
	const SlotChoice& Choice() const;
	// Rescans made so far.
	uint64 Rescans() const;
	// What goes where, for the host's one-line notice.
	std::string Describe() const;

	// The rounds come this long before the tick that takes their readings
	// (the first moment the readings are asked for after a round, off the
	// reading thread), so the tick shows a round this old at most; a tick
	// that has drifted less than kTickSlack from there leaves the rounds
	// where they are.
	static constexpr bigtime_t kTickLead = 50000;
	static constexpr bigtime_t kTickSlack = 10000;

	static constexpr bigtime_t kRescanAfter = 3000000;
	static constexpr bigtime_t kRescanEvery = 5000000;

private:
	std::optional<double> _Value(SensorKind kind, int32 slot) const;
	void _AfterRound();
	void _RescanIfGone();
	void _NoteGoneChannels();
	void _Rescan();
	void _AskRemoteAgain();
	void _Adopt(HwmonReader&& fresh);
	void _WatchSlotted();
	void _FollowTheTick();

	const std::vector<PinnedSlot> mPins;
	const std::shared_ptr<RemoteSensors> mRemote;
	const std::chrono::milliseconds mDeadline;
	HwmonReader mReader;
	// Guards the choice against a rescan on the reading thread.
	mutable std::mutex mChoiceLock;
	SlotChoice mChoice;
	// The channels behind the slots, which the rounds read; only on the
	// reading thread once it runs.
	std::vector<size_t> mSlotted;
	// Used only on the reading thread, but for Rescans().
	std::string mRoot;
	// The channels once in slots that the tree no longer has.
	std::vector<HwmonIdentity> mLost;
	bigtime_t mGoneSince = 0;
	bigtime_t mLastRescan = 0;
	std::atomic<uint64> mRescans{0};
	// When the readings were first asked for off the reading thread after
	// a round; 0 before that.
	mutable std::atomic<bigtime_t> mLastAsked{0};
	mutable std::atomic<bool> mAskedSinceRound{false};
	// Held while the listener runs, so replacing it waits for that call.
	std::mutex mListenerLock;
	std::function<void()> mListener;
};

} // namespace BPrivate

#endif // _HWMON_BOARD_H
