#include "Clock.h"

#include <OS.h>

#include "ClockHandOff.h"

namespace BPrivate {

// A waker pins the waiters it is about to notify, so that none leaves its wait
// (taking its condition and mutex with it) until the waker is done with it.
struct Clock::TimerWaiter
{
	std::condition_variable* condition;
	std::mutex* mutex;
	bigtime_t deadline;
	int32 pins = 0;
	bool woken = false;
};

Clock::~Clock() = default;

status_t Clock::WaitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                          bigtime_t deadline)
{
	return _Wait(condition, lock, deadline, nullptr);
}

int32 Clock::CountTimerWaiters() const
{
	std::lock_guard guard(mWaitersLock);
	int32 count = 0;
	for (const TimerWaiter* waiter : mWaiters) {
		if (!waiter->woken)
			count++;
	}
	return count;
}

void Clock::WakeAllTimerWaiters()
{
	_WakeTimerWaitersDueBy(B_INFINITE_TIMEOUT);
}

void Clock::_WakeTimerWaitersDueBy(bigtime_t now)
{
	std::vector<TimerWaiter*> due;
	{
		std::lock_guard guard(mWaitersLock);
		for (TimerWaiter* waiter : mWaiters) {
			if (waiter->deadline <= now) {
				waiter->pins++;
				waiter->woken = true;
				due.push_back(waiter);
			}
		}
	}
	_Wake(due);
}

bool Clock::_WaitForTimerWaiters(int32 count, std::chrono::milliseconds limit) const
{
	std::unique_lock guard(mWaitersLock);
	return mWaitersChanged.wait_for(guard, limit, [&] {
		int32 blocked = 0;
		for (const TimerWaiter* waiter : mWaiters) {
			if (!waiter->woken)
				blocked++;
		}
		return blocked >= count;
	});
}

void Clock::_Retire()
{
	ClockHandOff::Uninstall(this);
	{
		std::lock_guard guard(mWaitersLock);
		mRetired = true;
	}
	WakeAllTimerWaiters();
	std::unique_lock guard(mWaitersLock);
	mWaitersChanged.wait(guard, [&] { return mWaiters.empty(); });
	guard.unlock();
	ClockHandOff::WaitUntilUnpinned(this);
}

// The waiter registers while it holds its own mutex, and a waker notifies
// only with that mutex held: so a wake-up between the deadline check and the
// block cannot be lost.
status_t Clock::_Wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                      bigtime_t deadline, ClockHandOff* handOff)
{
	TimerWaiter waiter{&condition, lock.mutex(), deadline};
	std::list<TimerWaiter*>::iterator entry;
	{
		std::lock_guard guard(mWaitersLock);
		if (Now() >= deadline)
			return B_TIMED_OUT;
		if (mRetired || (handOff != nullptr && handOff->Replaced()))
			return B_OK;
		entry = mWaiters.insert(mWaiters.end(), &waiter);
		mWaitersChanged.notify_all();
	}

	_Block(condition, lock, deadline);
	const bool timedOut = Now() >= deadline;

	std::unique_lock guard(mWaitersLock);
	mWaiters.erase(entry);
	mWaitersChanged.notify_all();
	if (waiter.pins > 0) {
		// The waker needs our mutex to finish; let it have it.
		lock.unlock();
		mWaitersChanged.wait(guard, [&] { return waiter.pins == 0; });
		guard.unlock();
		lock.lock();
	}
	return timedOut ? B_TIMED_OUT : B_OK;
}

void Clock::_Wake(std::vector<TimerWaiter*>& waiters)
{
	if (waiters.empty())
		return;
	for (TimerWaiter* waiter : waiters) {
		std::lock_guard guard(*waiter->mutex);
		waiter->condition->notify_all();
	}
	std::lock_guard guard(mWaitersLock);
	for (TimerWaiter* waiter : waiters)
		waiter->pins--;
	mWaitersChanged.notify_all();
}

} // namespace BPrivate
