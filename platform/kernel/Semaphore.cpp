/*
 * Hands units to waiters in strict arrival order. Acquire takes free units at once or queues a
 * record that lives on its own stack and sleeps on the process clock. Release adds units and lets
 * _GrantWaiters deduct them for the queue's head, so a woken thread only checks its granted flag.
 * mLock guards all of this, and _GrantWaiters relies on its caller holding it.
 */
#include "Semaphore.h"

#include <algorithm>
#include <limits>

#include <Clock.h>
#include <OS.h>

#include "SaturatingAdd.h"

namespace BPrivate {

Semaphore::Semaphore(int32 count) : mCount(count)
{
}

status_t Semaphore::Acquire(int32 count, uint32 flags, bigtime_t timeout)
{
	std::unique_lock lock(mLock);
	if (mDeleted)
		return B_BAD_SEM_ID;
	// A newcomer may not overtake the queue: with 1 unit free and the head waiting for 3, an
	// acquire of 1 queues too.
	if (mWaiters.empty() && mCount >= count) {
		mCount -= count;
		return B_OK;
	}
	if ((flags & B_RELATIVE_TIMEOUT) != 0 && timeout <= 0)
		return B_WOULD_BLOCK;

	const bigtime_t deadline = _Deadline(flags, timeout);
	Waiter waiter{count};
	const auto entry = mWaiters.insert(mWaiters.end(), &waiter);
	while (true) {
		if (waiter.granted)
			return B_OK;
		// Delete() has emptied the queue.
		if (mDeleted)
			return B_BAD_SEM_ID;
		const status_t status = process_clock_wait_until(mCondition, lock, deadline);
		// A grant or deletion that raced with the timeout wins; entry has then already left the
		// list and must not be erased.
		if (status == B_TIMED_OUT && !waiter.granted && !mDeleted) {
			mWaiters.erase(entry);
			// Leaving the head of the queue may let those behind it in.
			if (_GrantWaiters())
				mCondition.notify_all();
			return B_TIMED_OUT;
		}
	}
}

status_t Semaphore::Release(int32 count)
{
	std::lock_guard lock(mLock);
	if (mDeleted)
		return B_BAD_SEM_ID;
	// Compared by subtraction because mCount + count could overflow.
	if (count > std::numeric_limits<int32>::max() - mCount)
		return B_BAD_VALUE;
	mCount += count;
	if (_GrantWaiters())
		mCondition.notify_all();
	return B_OK;
}

void Semaphore::Delete()
{
	std::lock_guard lock(mLock);
	mDeleted = true;
	mWaiters.clear();
	mCondition.notify_all();
}

status_t Semaphore::GetCount(int32* count) const
{
	std::lock_guard lock(mLock);
	if (mDeleted)
		return B_BAD_SEM_ID;
	int64 available = mCount;
	for (const Waiter* waiter : mWaiters)
		available -= waiter->count;
	*count = static_cast<int32>(std::max<int64>(available, std::numeric_limits<int32>::min()));
	return B_OK;
}

bigtime_t Semaphore::_Deadline(uint32 flags, bigtime_t timeout)
{
	if ((flags & B_RELATIVE_TIMEOUT) != 0)
		return saturating_add(system_time(), timeout);
	if ((flags & B_ABSOLUTE_TIMEOUT) != 0)
		return timeout;
	return B_INFINITE_TIMEOUT;
}

bool Semaphore::_GrantWaiters()
{
	bool granted = false;
	// Stops at the first waiter that does not fit: 5 units against waiters for 2, 4 and 1 serve
	// only the 2.
	while (!mWaiters.empty() && mCount >= mWaiters.front()->count) {
		Waiter* next = mWaiters.front();
		mCount -= next->count;
		next->granted = true;
		mWaiters.pop_front();
		granted = true;
	}
	return granted;
}

} // namespace BPrivate
