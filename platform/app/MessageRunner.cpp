#include <MessageRunner.h>

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include <Clock.h>
#include <Message.h>

namespace {

constexpr bigtime_t kMinimumInterval = 1;
constexpr int32 kUnlimited = -1;

bool is_valid_count(int32 count)
{
	return count > 0 || count == kUnlimited;
}

bigtime_t later_by(bigtime_t moment, bigtime_t delta)
{
	return moment > B_INFINITE_TIMEOUT - delta ? B_INFINITE_TIMEOUT : moment + delta;
}

} // namespace

namespace BPrivate {

// One thread per runner, blocked in a timer wait on the process clock until
// the next copy is due.
class RunnerThread
{
public:
	RunnerThread(const BMessenger& target, const BMessage& message, bigtime_t interval,
	             int32 count);
	~RunnerThread();

	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	status_t GetInfo(bigtime_t* interval, int32* count) const;
	void WaitUntilSentAllDueBy(bigtime_t now);

private:
	void _Loop();
	void _SendAndReschedule();
	bool _IsFinished() const { return mRemaining == 0; }

	mutable std::mutex mLock;
	std::condition_variable mChanged;
	const BMessenger mTarget;
	const BMessage mMessage;
	bigtime_t mInterval;
	int32 mRemaining;
	bigtime_t mNextSend;
	bool mStopping = false;
	std::thread mThread;
};

namespace {

class RunnerList
{
public:
	static RunnerList& Default()
	{
		static RunnerList* list = new RunnerList;
		return *list;
	}

	void Add(RunnerThread* runner)
	{
		std::lock_guard guard(mLock);
		mRunners.push_back(runner);
	}

	void Remove(RunnerThread* runner)
	{
		std::lock_guard guard(mLock);
		mRunners.remove(runner);
	}

	void SyncAll(bigtime_t now)
	{
		std::lock_guard guard(mLock);
		for (RunnerThread* runner : mRunners)
			runner->WaitUntilSentAllDueBy(now);
	}

private:
	std::mutex mLock;
	std::list<RunnerThread*> mRunners;
};

} // namespace

RunnerThread::RunnerThread(const BMessenger& target, const BMessage& message, bigtime_t interval,
                           int32 count)
    : mTarget(target), mMessage(message), mInterval(std::max(interval, kMinimumInterval)),
      mRemaining(count), mNextSend(later_by(system_time(), mInterval))
{
	mThread = std::thread(&RunnerThread::_Loop, this);
	RunnerList::Default().Add(this);
}

RunnerThread::~RunnerThread()
{
	RunnerList::Default().Remove(this);
	{
		std::lock_guard guard(mLock);
		mStopping = true;
		mChanged.notify_all();
	}
	mThread.join();
}

status_t RunnerThread::SetInterval(bigtime_t interval)
{
	std::lock_guard guard(mLock);
	if (_IsFinished())
		return B_BAD_VALUE;
	mInterval = std::max(interval, kMinimumInterval);
	mNextSend = later_by(system_time(), mInterval);
	mChanged.notify_all();
	return B_OK;
}

status_t RunnerThread::SetCount(int32 count)
{
	if (!is_valid_count(count))
		return B_BAD_VALUE;
	std::lock_guard guard(mLock);
	if (_IsFinished())
		return B_BAD_VALUE;
	mRemaining = count;
	return B_OK;
}

status_t RunnerThread::GetInfo(bigtime_t* interval, int32* count) const
{
	std::lock_guard guard(mLock);
	if (_IsFinished())
		return B_BAD_VALUE;
	if (interval != nullptr)
		*interval = mInterval;
	if (count != nullptr)
		*count = mRemaining;
	return B_OK;
}

void RunnerThread::WaitUntilSentAllDueBy(bigtime_t now)
{
	std::unique_lock lock(mLock);
	mChanged.wait(lock, [&] { return mStopping || _IsFinished() || mNextSend > now; });
}

void RunnerThread::_Loop()
{
	std::unique_lock lock(mLock);
	while (!mStopping && !_IsFinished()) {
		// Woken early (a new interval, a clock hand-off, a spurious wake-up):
		// the deadline is simply checked again.
		(void)process_clock_wait_until(mChanged, lock, mNextSend);
		if (!mStopping && system_time() >= mNextSend)
			_SendAndReschedule();
	}
}

void RunnerThread::_SendAndReschedule()
{
	// SendMessage copies; the target's queue owns that copy. A target that
	// has gone away still uses up a send, as a missed tick does.
	BMessage message(mMessage);
	(void)mTarget.SendMessage(&message);
	if (mRemaining > 0)
		mRemaining--;

	// Boundaries missed while the thread was held up are skipped, so a late
	// runner posts once and keeps its phase.
	const bigtime_t now = system_time();
	const bigtime_t missed = (now - mNextSend) / mInterval;
	mNextSend = later_by(mNextSend + missed * mInterval, mInterval);
	mChanged.notify_all();
}

void sync_message_runners()
{
	RunnerList::Default().SyncAll(system_time());
}

} // namespace BPrivate

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
{
	_Init(target, message, interval, count);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
{
	_Init(target, &message, interval, count);
}

BMessageRunner::~BMessageRunner() = default;

status_t BMessageRunner::InitCheck() const
{
	return mInitStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	return mThread ? mThread->SetInterval(interval) : mInitStatus;
}

status_t BMessageRunner::SetCount(int32 count)
{
	return mThread ? mThread->SetCount(count) : mInitStatus;
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	return mThread ? mThread->GetInfo(interval, count) : mInitStatus;
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
                           int32 count)
{
	if (message == nullptr || !is_valid_count(count) || !target.IsTargetLocal()) {
		mInitStatus = B_BAD_VALUE;
		return;
	}
	mThread = std::make_unique<BPrivate::RunnerThread>(target, *message, interval, count);
	mInitStatus = B_OK;
}
