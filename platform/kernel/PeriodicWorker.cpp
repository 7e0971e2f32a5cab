#include "PeriodicWorker.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <Clock.h>
#include <OS.h>

namespace BPrivate {

// The call a thread of the worker is in, if any; under `lock`, which the
// watcher takes only when its timer has fired.
struct PeriodicWorker::Lane
{
	std::mutex lock;
	bool inCall = false;
	std::chrono::steady_clock::time_point callSince;
	std::atomic<bool>* stuck = nullptr;
	bool leftBehind = false;
};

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
constexpr long kNanosecondsPerSecond = 1000000000;

// The setting timerfd_settime takes, known by the call that takes it.
template <typename Setting> Setting setting_taken_by(int (*)(int, int, const Setting*, Setting*));
using TimerSetting = decltype(setting_taken_by(&timerfd_settime));

TimerSetting timer_setting(std::chrono::nanoseconds after)
{
	TimerSetting setting{};
	setting.it_value.tv_sec = static_cast<time_t>(after.count() / kNanosecondsPerSecond);
	setting.it_value.tv_nsec = static_cast<long>(after.count() % kNanosecondsPerSecond);
	return setting;
}

} // namespace

PeriodicWorker::BlockingCall::BlockingCall(std::atomic<bool>* stuck)
    : mLane(PeriodicWorker::_CurrentLane())
{
	if (mLane == nullptr)
		return;
	std::lock_guard guard(mLane->lock);
	mLane->inCall = true;
	mLane->callSince = std::chrono::steady_clock::now();
	mLane->stuck = stuck;
}

PeriodicWorker::BlockingCall::~BlockingCall()
{
	if (!mEnded)
		End();
}

bool PeriodicWorker::BlockingCall::End()
{
	mEnded = true;
	if (mLane == nullptr)
		return false;
	std::lock_guard guard(mLane->lock);
	mLane->inCall = false;
	mLane->stuck = nullptr;
	return mLane->leftBehind;
}

PeriodicWorker::PeriodicWorker(bigtime_t period, std::function<void()> work,
                               std::chrono::milliseconds blockLimit)
    : mPeriod(period), mWork(std::move(work)), mBlockLimit(blockLimit)
{
}

PeriodicWorker::~PeriodicWorker()
{
	Stop();
	if (mWatchTimer >= 0)
		close(mWatchTimer);
}

PeriodicWorker::Lane*& PeriodicWorker::_CurrentLane()
{
	thread_local Lane* lane = nullptr;
	return lane;
}

void PeriodicWorker::Start(bigtime_t first)
{
	{
		std::lock_guard guard(mLock);
		if (mThread.joinable())
			return;
		mStopping = false;
		mWatchQuits = false;
		mNext = first;
		mLane = std::make_shared<Lane>();
		mThread = std::thread(&PeriodicWorker::_Run, this, mLane);
		if (mBlockLimit > std::chrono::milliseconds::zero() && !mWatcher.joinable()) {
			if (mWatchTimer < 0)
				mWatchTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
			// Without a timer the runs go on unwatched, as without a limit.
			if (mWatchTimer >= 0)
				mWatcher = std::thread(&PeriodicWorker::_Watch, this);
		}
	}
	// Not under mLock: a sync holds the list's lock, then each worker's.
	add_worker(this);
}

// A run stuck past the limit is left behind by the watcher meanwhile, so
// the wait ends within it.
void PeriodicWorker::Stop()
{
	std::thread runner;
	std::thread watcher;
	{
		std::unique_lock lock(mLock);
		mStopping = true;
		mChanged.notify_all();
		if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id())
			return;
		mChanged.wait(lock, [&] { return !mRunning; });
		runner = std::move(mThread);
		watcher = std::move(mWatcher);
		mWatchQuits = true;
		if (watcher.joinable())
			_ArmWatch(std::chrono::nanoseconds(1));
	}
	remove_worker(this);
	if (runner.joinable())
		runner.join();
	if (watcher.joinable())
		watcher.join();
}

void PeriodicWorker::RunNextAt(bigtime_t when)
{
	std::lock_guard guard(mLock);
	mRetimed = when;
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

uint64 PeriodicWorker::LeftBehind() const
{
	std::lock_guard guard(mLock);
	return mLeftBehind;
}

bool PeriodicWorker::IsCaughtUp() const
{
	std::lock_guard guard(mLock);
	return mStopping || (!mRunning && mNext > system_time());
}

void PeriodicWorker::_Run(std::shared_ptr<Lane> lane)
{
	_CurrentLane() = lane.get();
	std::unique_lock lock(mLock);
	while (true) {
		while (!mStopping && system_time() < mNext) {
			if (process_clock_wait_until(mChanged, lock, mNext) == B_TIMED_OUT)
				break;
		}
		if (mStopping)
			return;
		mRunning = true;
		if (mWatcher.joinable())
			_ArmWatch(mBlockLimit);
		lock.unlock();
		mWork();
		{
			// Left behind, this thread has no worker any more: a fresh
			// one has the grid, and this one may be gone.
			std::lock_guard guard(lane->lock);
			if (lane->leftBehind)
				return;
		}
		lock.lock();
		if (mWatcher.joinable())
			_DisarmWatch();
		mRunning = false;
		mRuns++;
		mNext = std::max(mRetimed != 0 ? mRetimed : mNext + mPeriod, system_time());
		mRetimed = 0;
		mChanged.notify_all();
	}
}

void PeriodicWorker::_Watch()
{
	while (true) {
		uint64_t expirations = 0;
		const ssize_t size = read(mWatchTimer, &expirations, sizeof(expirations));
		if (size < 0 && errno != EINTR)
			return;
		std::lock_guard guard(mLock);
		if (mWatchQuits)
			return;
		if (size == sizeof(expirations))
			_LookForAStall();
	}
}

// Under mLock, once the timer has fired: the run has lasted a limit. It is
// left behind only when it is in a blocking call that has; otherwise the
// timer is set for when that call, or the next, would reach the limit.
void PeriodicWorker::_LookForAStall()
{
	if (!mRunning)
		return;
	std::unique_lock laneLock(mLane->lock);
	const auto now = std::chrono::steady_clock::now();
	if (!mLane->inCall) {
		_ArmWatch(mBlockLimit);
		return;
	}
	if (now < mLane->callSince + mBlockLimit) {
		_ArmWatch(mLane->callSince + mBlockLimit - now);
		return;
	}
	mLane->leftBehind = true;
	if (mLane->stuck != nullptr)
		mLane->stuck->store(true, std::memory_order_release);
	laneLock.unlock();
	_LeaveBehind();
}

// Under mLock. The grid's due run is the stuck one's, so the fresh thread
// runs at once, unless the worker stops.
void PeriodicWorker::_LeaveBehind()
{
	mThread.detach();
	mLeftBehind++;
	mRunning = false;
	mChanged.notify_all();
	if (mStopping)
		return;
	mLane = std::make_shared<Lane>();
	mThread = std::thread(&PeriodicWorker::_Run, this, mLane);
}

void PeriodicWorker::_ArmWatch(std::chrono::nanoseconds after)
{
	const TimerSetting setting = timer_setting(std::max(after, std::chrono::nanoseconds(1)));
	timerfd_settime(mWatchTimer, 0, &setting, nullptr);
}

void PeriodicWorker::_DisarmWatch()
{
	const TimerSetting setting{};
	timerfd_settime(mWatchTimer, 0, &setting, nullptr);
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
