// A thread that does one piece of work at a fixed period of the process
// clock, so a test's virtual clock drives it as it drives every timer.
//
//	PeriodicWorker worker(1000000, [this] { _ReadRound(); });
//	worker.Start(system_time() + 1000000);
//
// The runs keep to a grid: each is due one period after the one before, not
// after the moment it happened to run, so a late run does not push the later
// ones back. A clock that jumps further than a period gets one run to catch
// up, never a burst.
#ifndef _PERIODIC_WORKER_H
#define _PERIODIC_WORKER_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <SupportDefs.h>

namespace BPrivate {

class PeriodicWorker
{
public:
	// `settled`, when given, tells whether what the last run set going on
	// other threads is through, for sync_periodic_workers().
	PeriodicWorker(bigtime_t period, std::function<void()> work,
	               std::function<bool()> settled = nullptr);
	// Stops the thread.
	~PeriodicWorker();

	PeriodicWorker(const PeriodicWorker&) = delete;
	PeriodicWorker& operator=(const PeriodicWorker&) = delete;

	// The first run is due at `first`, a moment of the process clock.
	void Start(bigtime_t first);
	// Waits for a run in progress; from the work itself, only asks the
	// thread to end after it.
	void Stop();

	// Runs finished so far; a test waits for the run after the moment it has
	// moved the clock to.
	uint64 Runs() const;
	bool WaitForRuns(uint64 count,
	                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
	// Whether every run due by now has finished, and is settled.
	bool IsCaughtUp() const;

private:
	void _Run();

	const bigtime_t mPeriod;
	const std::function<void()> mWork;
	const std::function<bool()> mSettled;

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	bigtime_t mNext = 0;
	uint64 mRuns = 0;
	bool mRunning = false;
	bool mStopping = false;
	std::thread mThread;
};

// Waits until every started worker has finished the runs due by the process
// clock's now, for at most `limit` of real time: what a scripted run does
// after moving its virtual clock, before it looks at what the runs made.
void sync_periodic_workers(std::chrono::milliseconds limit = std::chrono::seconds(10));

} // namespace BPrivate

#endif // _PERIODIC_WORKER_H
