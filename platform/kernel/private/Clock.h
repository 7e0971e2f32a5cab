// The process clock: the one source of time behind system_time(), snooze(),
// snooze_until(), semaphore timeouts and every timer of the platform (message
// runners, looper lock timeouts, the display server's ticks).
//
// Two clocks exist:
// - the real clock, in use unless a test installs another: microseconds of
//   CLOCK_MONOTONIC (time since boot); snoozes sleep, timer waits are real
//   timed waits;
// - VirtualClock, for tests: time moves only when a test advances it or a
//   thread snoozes. A snooze jumps the time to its end at once and is
//   recorded; a timer wait blocks until the time reaches its deadline.
//   Nothing waits for real time.
//
// Timer waits. Platform code that waits for a moment, or for an event with a
// timeout, keeps its state under its own std::mutex and std::condition_variable
// and blocks through process_clock_wait_until():
//
//	std::unique_lock lock(mLock);
//	while (!mEventHappened) {
//		if (process_clock_wait_until(mCondition, lock, deadline) == B_TIMED_OUT)
//			return B_TIMED_OUT;
//	}
//
// The wait returns B_TIMED_OUT once the clock has reached the deadline, B_OK
// when woken for any other reason: the condition notified, a spurious
// wake-up, or the process clock being replaced. The caller re-checks its own
// state and waits again; the next wait runs on whatever clock is then
// installed. A deadline of B_INFINITE_TIMEOUT waits for the condition only,
// but still counts as a timer wait, so tests can see the thread blocked.
//
// The virtual clock wakes a due waiter by locking the mutex the waiter waits
// with and notifying its condition. So never advance a virtual clock, nor
// snooze while one is installed, with such a mutex held.
//
// Hand-off. set_process_clock() may be called while other threads use the
// clock: calls in progress finish on the old clock, threads in a timer wait
// on it are woken (their wait returns B_OK, so they carry on with the new
// clock), and later calls use the new one; a snooze already sleeping on the
// real clock sleeps to its end. A clock being destroyed puts the real clock
// back if it is still installed, then waits for every thread still inside
// one of its calls, so a test may delete its virtual clock right after
// restoring the real one. A deadline keeps its
// value across a hand-off: a waiter from a virtual clock times out at once on
// the real clock, whose time is far beyond; install a virtual clock before
// starting threads that wait on it.
#ifndef _CLOCK_H
#define _CLOCK_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

class Clock;
struct ClockHandOff;

// A timer wait on the process clock; see the top of this file.
[[nodiscard]] status_t process_clock_wait_until(std::condition_variable& condition,
                                                std::unique_lock<std::mutex>& lock,
                                                bigtime_t deadline);

class Clock
{
public:
	Clock() = default;
	Clock(const Clock&) = delete;
	Clock& operator=(const Clock&) = delete;
	// A subclass calls _Retire() first thing in its destructor.
	virtual ~Clock();

	// Microseconds since boot. Never goes back.
	virtual bigtime_t Now() const = 0;
	// What snooze() and snooze_until() do: returns once Now() >= when, at once
	// for a moment already reached.
	virtual void SnoozeUntil(bigtime_t when) = 0;

	// A timer wait on this clock, whether or not it is the process clock;
	// process_clock_wait_until() is the one platform code uses. Called with
	// `lock` held on the mutex that guards `condition`; releases it while
	// blocked and holds it again on return.
	[[nodiscard]] status_t WaitUntil(std::condition_variable& condition,
	                                 std::unique_lock<std::mutex>& lock, bigtime_t deadline);

	// Threads blocked in a timer wait on this clock right now.
	int32 CountTimerWaiters() const;
	// Wakes every thread in a timer wait on this clock; their waits return
	// B_OK unless the deadline has also passed.
	void WakeAllTimerWaiters();

protected:
	// Blocks on `condition` until notified, or on the real clock until the
	// deadline passes; a spurious return is allowed.
	virtual void _Block(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
	                    bigtime_t deadline) = 0;
	// Wakes the timer waiters whose deadline is at or before `now`.
	void _WakeTimerWaitersDueBy(bigtime_t now);
	// Blocks until the number of timer waiters reaches `count`, for at most
	// `limit` of real time; false when it did not.
	bool _WaitForTimerWaiters(int32 count, std::chrono::milliseconds limit) const;
	// Uninstalls the clock if it is the process clock, wakes its waiters and
	// waits until no thread is inside one of its calls.
	void _Retire();

private:
	struct TimerWaiter;
	friend status_t process_clock_wait_until(std::condition_variable&,
	                                         std::unique_lock<std::mutex>&, bigtime_t);
	friend struct ClockHandOff;

	status_t _Wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
	               bigtime_t deadline, ClockHandOff* handOff);
	void _Wake(std::vector<TimerWaiter*>& waiters);

	mutable std::mutex mWaitersLock;
	mutable std::condition_variable mWaitersChanged;
	std::list<TimerWaiter*> mWaiters;
	bool mRetired = false;
	// Threads inside a call made through the process clock functions; guarded
	// by the process clock's own lock.
	int32 mUsers = 0;
};

// A clock for tests: time moves only when told to, and snoozes are instant.
class VirtualClock : public Clock
{
public:
	// One second after boot, so that code treating 0 as "never" sees a
	// moment that has long passed, as on a machine that is up.
	static constexpr bigtime_t kDefaultStart = 1000000;
	// The newest snoozes kept: enough for any one test to look back on, and a
	// bound for a scripted run that ticks for days of virtual time.
	static constexpr size_t kSnoozeRecordLimit = 4096;

	struct Snooze
	{
		thread_id thread;
		bigtime_t start;
		// The moment asked for; at or before `start` when the snooze had
		// nothing to wait for.
		bigtime_t until;

		bigtime_t Duration() const { return until > start ? until - start : 0; }
	};

	explicit VirtualClock(bigtime_t start = kDefaultStart);
	~VirtualClock() override;

	bigtime_t Now() const override;
	// Records the snooze and, when `when` lies ahead, advances to it.
	void SnoozeUntil(bigtime_t when) override;

	// Moves the time forward and wakes the timer waiters that are due. Time
	// never goes back: a negative delta or a past moment leaves it as it is.
	void Advance(bigtime_t delta);
	void AdvanceTo(bigtime_t when);

	// The snoozes since construction or the last ClearSnoozes(), in order,
	// including those that returned at once; only the newest
	// kSnoozeRecordLimit of them once there have been more.
	std::vector<Snooze> Snoozes() const;
	void ClearSnoozes();

	// Blocks until at least `count` threads are in a timer wait on this clock,
	// so a test knows its threads are blocked before it advances the time or
	// wakes them. A thread counts from the moment it blocks until the clock
	// wakes it or its wait returns. Gives up after `limit` of real time (only
	// a broken test gets that far) and returns false then.
	bool WaitForTimerWaiters(int32 count,
	                         std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

protected:
	void _Block(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
	            bigtime_t deadline) override;

private:
	std::atomic<bigtime_t> mNow;
	mutable std::mutex mSnoozesLock;
	std::deque<Snooze> mSnoozes;
};

// Installs the process clock and returns the one it replaces; nullptr
// installs the real clock. See the hand-off above.
Clock* set_process_clock(Clock* clock);
// The clock in use, never nullptr. Only safe to call methods on while the
// caller knows it stays installed (a test on its own clock); threads use
// system_time(), snooze(), snooze_until() and process_clock_wait_until().
Clock* process_clock();

} // namespace BPrivate

#endif // _CLOCK_H
