/*
 * Keeps time as an atomic number that only moves forward. A snooze is recorded, then advances the
 * time itself. Each advance stores the new time before looking for due waiters, so a thread
 * registering meanwhile either sees that time or is found.
 */
#include <Clock.h>
#include <OS.h>

#include "SaturatingAdd.h"

namespace BPrivate {

VirtualClock::VirtualClock(bigtime_t start) : mNow(start)
{
}

VirtualClock::~VirtualClock()
{
	// Woken waiters still call the virtual Now(), so they must be gone before this class's part is
	// destroyed.
	_Retire();
}

bigtime_t VirtualClock::Now() const
{
	return mNow.load();
}

void VirtualClock::SnoozeUntil(bigtime_t when)
{
	{
		std::lock_guard guard(mSnoozesLock);
		if (mSnoozes.size() == kSnoozeRecordLimit)
			mSnoozes.pop_front();
		mSnoozes.push_back(Snooze{find_thread(nullptr), Now(), when});
	}
	AdvanceTo(when);
}

void VirtualClock::Advance(bigtime_t delta)
{
	if (delta <= 0)
		return;
	bigtime_t now = mNow.load();
	while (!mNow.compare_exchange_weak(now, saturating_add(now, delta))) {
	}
	_WakeTimerWaitersDueBy(mNow.load());
}

void VirtualClock::AdvanceTo(bigtime_t when)
{
	bigtime_t now = mNow.load();
	// A failed exchange reloads now: asked for 500 while another thread reaches 800, the loop ends
	// and leaves 800.
	while (when > now && !mNow.compare_exchange_weak(now, when)) {
	}
	_WakeTimerWaitersDueBy(mNow.load());
}

std::vector<VirtualClock::Snooze> VirtualClock::Snoozes() const
{
	std::lock_guard guard(mSnoozesLock);
	return std::vector<Snooze>(mSnoozes.begin(), mSnoozes.end());
}

void VirtualClock::ClearSnoozes()
{
	std::lock_guard guard(mSnoozesLock);
	mSnoozes.clear();
}

bool VirtualClock::WaitForTimerWaiters(int32 count, std::chrono::milliseconds limit) const
{
	return _WaitForTimerWaiters(count, limit);
}

// Only a waker ends a virtual wait: time does not pass on its own.
void VirtualClock::_Block(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                          bigtime_t)
{
	condition.wait(lock);
}

} // namespace BPrivate
