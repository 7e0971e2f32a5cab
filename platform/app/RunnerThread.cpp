#include "RunnerThread.h"

#include <algorithm>

#include <Clock.h>
#include <Looper.h>

#include "LooperRegistry.h"

namespace BPrivate {

namespace {

constexpr bigtime_t kMinimumInterval = 1;

bigtime_t later_by(bigtime_t moment, bigtime_t delta)
{
	return moment > B_INFINITE_TIMEOUT - delta ? B_INFINITE_TIMEOUT : moment + delta;
}

} // namespace

RunnerThread::RunnerThread(const BMessenger& target, const BMessage& message, bigtime_t interval,
                           int32 count)
    : mTarget(target), mMessage(message), mInterval(std::max(interval, kMinimumInterval)),
      mRemaining(count), mNextSend(later_by(system_time(), mInterval))
{
	std::lock_guard lock(mLock);
	{
		auto registry = LooperRegistry::Default().Guard();
		BLooper* looper = LooperRegistry::Default().LooperLocked(mTarget.mLooperToken);
		mHosted = looper != nullptr && looper->_HostRunner(this);
	}
	if (!mHosted)
		mThread = std::thread(&RunnerThread::_Loop, this);
}

RunnerThread::~RunnerThread()
{
	_WithState([this](BLooper* host, std::unique_lock<std::mutex>&) {
		if (host != nullptr) {
			host->_UnhostRunnerLocked(this);
			mHosted = false;
		}
		mStopping = true;
		mChanged.notify_all();
	});
	if (mThread.joinable())
		mThread.join();
}

status_t RunnerThread::SetInterval(bigtime_t interval)
{
	status_t status = B_OK;
	_WithState([&](BLooper* host, std::unique_lock<std::mutex>&) {
		if (_IsFinished()) {
			status = B_BAD_VALUE;
			return;
		}
		mInterval = std::max(interval, kMinimumInterval);
		mNextSend = later_by(system_time(), mInterval);
		if (host != nullptr)
			host->mQueueChanged.notify_all();
		mChanged.notify_all();
	});
	return status;
}

status_t RunnerThread::SetCount(int32 count)
{
	status_t status = B_OK;
	_WithState([&](BLooper*, std::unique_lock<std::mutex>&) {
		if (_IsFinished())
			status = B_BAD_VALUE;
		else
			mRemaining = count;
	});
	return status;
}

status_t RunnerThread::GetInfo(bigtime_t* interval, int32* count) const
{
	status_t status = B_OK;
	_WithState([&](BLooper*, std::unique_lock<std::mutex>&) {
		if (_IsFinished()) {
			status = B_BAD_VALUE;
			return;
		}
		if (interval != nullptr)
			*interval = mInterval;
		if (count != nullptr)
			*count = mRemaining;
	});
	return status;
}

void RunnerThread::WaitUntilSentAllDueBy(bigtime_t now)
{
	_WithState([&](BLooper* host, std::unique_lock<std::mutex>& lock) {
		// The host's loop may be busy: the copies due are queued from here.
		if (host != nullptr)
			host->_PostDueRunnerCopiesLocked();
		else
			mChanged.wait(lock, [&] { return mStopping || _IsFinished() || mNextSend > now; });
	});
}

bigtime_t RunnerThread::NextSendLocked() const
{
	return _IsFinished() ? B_INFINITE_TIMEOUT : mNextSend;
}

BMessage* RunnerThread::TakeDueCopyLocked(bigtime_t now, int32* handlerToken)
{
	if (_IsFinished() || now < mNextSend)
		return nullptr;
	BMessage* copy = new (std::nothrow) BMessage(mMessage);
	*handlerToken = mTarget.mHandlerToken;
	// A copy that cannot be made is a missed tick: the send is used up.
	if (mRemaining > 0)
		mRemaining--;
	_Reschedule(now);
	return copy;
}

void RunnerThread::LeaveHost()
{
	std::lock_guard lock(mLock);
	mHosted = false;
	if (!mStopping)
		mThread = std::thread(&RunnerThread::_Loop, this);
	mChanged.notify_all();
}

template <typename Action> void RunnerThread::_WithState(Action action) const
{
	std::unique_lock lock(mLock);
	while (mHosted) {
		auto registry = LooperRegistry::Default().Guard();
		if (BLooper* host = LooperRegistry::Default().LooperLocked(mTarget.mLooperToken)) {
			std::lock_guard queue(host->mQueueLock);
			if (host->_HostsRunnerLocked(this)) {
				action(host, lock);
				return;
			}
		}
		registry.unlock();
		// The host is letting the runner go and says so in LeaveHost().
		mChanged.wait(lock, [this] { return !mHosted; });
	}
	action(nullptr, lock);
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
	_Reschedule(system_time());
	mChanged.notify_all();
}

void RunnerThread::_Reschedule(bigtime_t now)
{
	// Boundaries missed while the runner was held up are skipped, so a late
	// runner posts once and keeps its phase.
	const bigtime_t missed = (now - mNextSend) / mInterval;
	mNextSend = later_by(mNextSend + missed * mInterval, mInterval);
}

} // namespace BPrivate
