// A thread that does one piece of work at a fixed period of the process
// clock, so a test's virtual clock drives it as it drives every timer.
//
//	PeriodicWorker worker(1500000, [this] { _ReadRound(); });
//	worker.Start(system_time() + 1500000);
//
// The runs keep to a grid: each is due one period after the one before, not
// after the moment it happened to run, so a late run does not push the later
// ones back. A clock that jumps further than a period gets one run to catch
// up, never a burst.
//
// A run may call into the kernel where it can block for good (a read of a
// driver that never answers). It marks each such call with a BlockingCall;
// given a limit, the worker leaves a thread whose call has lasted that long
// of real time to it, and a fresh thread takes the grid over at once, with
// a run of its own. The one left behind ends as soon as its call returns,
// touching nothing of the worker's: BlockingCall::End() tells its run to
// return at once. The watch costs no wake-up while runs return in time: a
// timer of the kernel, armed for each run, wakes a watching thread only
// when a run outlasts the limit.
#ifndef _PERIODIC_WORKER_H
#define _PERIODIC_WORKER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <SupportDefs.h>

namespace BPrivate {

class PeriodicWorker
{
	// What a thread of the worker shares with its BlockingCalls.
	struct Lane;

public:
	// A call of a run that may block; on any other thread it marks nothing.
	//
	//	BlockingCall call(&attribute.stuck);
	//	const ssize_t size = read(descriptor, buffer, sizeof(buffer));
	//	if (call.End())
	//		return false;   // left behind: the worker may be gone
	class BlockingCall
	{
	public:
		// `stuck`, when given, is set once the thread is left behind in
		// this call, so a fresh run can pass over what it was doing.
		explicit BlockingCall(std::atomic<bool>* stuck = nullptr);
		~BlockingCall();

		BlockingCall(const BlockingCall&) = delete;
		BlockingCall& operator=(const BlockingCall&) = delete;

		// Whether the worker left this thread behind during the call.
		bool End();

	private:
		Lane* mLane;
		bool mEnded = false;
	};

	// With a `blockLimit`, a run stuck in a BlockingCall that long is left
	// to it; without, runs are never given up.
	PeriodicWorker(bigtime_t period, std::function<void()> work,
	               std::chrono::milliseconds blockLimit = std::chrono::milliseconds::zero());
	// Stops the thread.
	~PeriodicWorker();

	PeriodicWorker(const PeriodicWorker&) = delete;
	PeriodicWorker& operator=(const PeriodicWorker&) = delete;

	// The first run is due at `first`, a moment of the process clock.
	void Start(bigtime_t first);
	// From the work: the next run is due at `when`, a moment ahead, instead
	// of a period after this one's; the grid goes on from there.
	void RunNextAt(bigtime_t when);
	// Waits for a run in progress, or until it is left behind; from the
	// work itself, only asks the thread to end after it.
	void Stop();

	// Runs finished so far (one left behind never finishes); a test waits
	// for the run after the moment it has moved the clock to.
	uint64 Runs() const;
	bool WaitForRuns(uint64 count,
	                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
	// Threads left behind so far.
	uint64 LeftBehind() const;
	// Whether every run due by now has finished.
	bool IsCaughtUp() const;

private:
	void _Run(std::shared_ptr<Lane> lane);
	void _Watch();
	void _LookForAStall();
	void _LeaveBehind();
	void _ArmWatch(std::chrono::nanoseconds after);
	void _DisarmWatch();
	// The lane of the worker's thread this code runs on, if any.
	static Lane*& _CurrentLane();

	const bigtime_t mPeriod;
	const std::function<void()> mWork;
	const std::chrono::milliseconds mBlockLimit;

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	bigtime_t mNext = 0;
	// Set by RunNextAt() during a run.
	bigtime_t mRetimed = 0;
	uint64 mRuns = 0;
	uint64 mLeftBehind = 0;
	bool mRunning = false;
	bool mStopping = false;
	bool mWatchQuits = false;
	// The thread of the grid, and its lane.
	std::thread mThread;
	std::shared_ptr<Lane> mLane;
	// The kernel's timer the watching thread waits on; -1 without a limit.
	int mWatchTimer = -1;
	std::thread mWatcher;
};

// Waits until every started worker has finished the runs due by the process
// clock's now, for at most `limit` of real time: what a scripted run does
// after moving its virtual clock, before it looks at what the runs made.
void sync_periodic_workers(std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace BPrivate

#endif // _PERIODIC_WORKER_H
