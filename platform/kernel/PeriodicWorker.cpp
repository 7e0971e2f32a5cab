#include "PeriodicWorker.h"

#include <algorithm>
#include <vector>

#include <Clock.h>
#include <OS.h>

namespace BPrivate {

namespace {

// The started workers, for sync_periodic_workers().
std::mutex sWorkersLock;
std::vector<const PeriodicWorker*> sWorkers;

void add_worker(const PeriodicWorker* worker)
{
	std::lock_guard guard(sWorkersLock);
	sWorkers.push_back(worker);
}

void remove_worker(const PeriodicWorker* worker)
{
	std::lock_guard guard(sWorkersLock);
	std::erase(sWorkers, worker);
}

// A real-time pause between looks at the workers: they run on their own
// threads, which the virtual clock has just woken.
constexpr std::chrono::microseconds kSyncPause{50};

} // namespace

PeriodicWorker::PeriodicWorker(bigtime_t period, std::function<void()> work,
                               std::function<bool()> settled)
    : mPeriod(period), mWork(std::move(work)), mSettled(std::move(settled))
{
}

PeriodicWorker::~PeriodicWorker()
{
	Stop();
}

void PeriodicWorker::Start(bigtime_t first)
{
	{
		std::lock_guard guard(mLock);
		if (mThread.joinable())
			return;
		mStopping = false;
		mNext = first;
		mThread = std::thread(&PeriodicWorker::_Run, this);
	}
	// Not under mLock: a sync holds the list's lock, then each worker's.
	add_worker(this);
}

void PeriodicWorker::Stop()
{
	{
		std::lock_guard guard(mLock);
		mStopping = true;
		mChanged.notify_all();
		if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id())
			return;
	}
	remove_worker(this);
	mThread.join();
}

uint64 PeriodicWorker::Runs() const
{
	std::lock_guard guard(mLock);
	return mRuns;
}

bool PeriodicWorker::WaitForRuns(uint64 count, std::chrono::milliseconds limit) const
{
	std::unique_lock lock(mLock);
	return mChanged.wait_for(lock, limit, [&] { return mRuns >= count; });
}

bool PeriodicWorker::IsCaughtUp() const
{
	{
		std::lock_guard guard(mLock);
		if (mStopping)
			return true;
		if (mRunning || mNext <= system_time())
			return false;
	}
	return !mSettled || mSettled();
}

void PeriodicWorker::_Run()
{
	std::unique_lock lock(mLock);
	while (true) {
		while (!mStopping && system_time() < mNext) {
			if (process_clock_wait_until(mChanged, lock, mNext) == B_TIMED_OUT)
				break;
		}
		if (mStopping)
			return;
		mRunning = true;
		lock.unlock();
		mWork();
		lock.lock();
		mRunning = false;
		mRuns++;
		mNext = std::max(mNext + mPeriod, system_time());
		mChanged.notify_all();
	}
}

void sync_periodic_workers(std::chrono::milliseconds limit)
{
	const auto giveUp = std::chrono::steady_clock::now() + limit;
	while (std::chrono::steady_clock::now() < giveUp) {
		{
			std::lock_guard guard(sWorkersLock);
			if (std::all_of(sWorkers.begin(), sWorkers.end(),
			                [](const PeriodicWorker* worker) { return worker->IsCaughtUp(); }))
				return;
		}
		std::this_thread::sleep_for(kSyncPause);
	}
}

} // namespace BPrivate
