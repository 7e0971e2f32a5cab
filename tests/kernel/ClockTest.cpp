/*
 * Checks a virtual clock installed as the process clock: snoozing moves its time and leaves a
 * record, timer waits end when their deadline is reached, and waiters carry over when the process
 * changes clocks. The tests move time themselves, so the virtual times they expect are exact.
 * Those that need a second thread use TimerThread and wait until the clock counts it as a waiter
 * before going on.
 */
#include <Clock.h>
#include <OS.h>

#include <functional>
#include <optional>
#include <thread>

#include <ClockFixture.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::Clock;
using BPrivate::process_clock;
using BPrivate::process_clock_wait_until;
using BPrivate::set_process_clock;
using BPrivate::VirtualClock;

class VirtualClockTest : public ClockFixture
{
};

TEST_F(VirtualClockTest, SnoozesAdvanceTheTimeAtOnceAndAreRecorded)
{
	// The cases share one clock and build on each other, so their order matters: snooze(1000)
	// takes it from 1000000 to 1001000, where the zero and negative snoozes leave it. The infinite
	// snooze comes last because time cannot go back after it.
	const struct
	{
		const char* call;
		std::function<status_t()> snoozeCall;
		bigtime_t until;
		bigtime_t nowAfter;
	} cases[] = {
	    {"snooze(1000)", [] { return snooze(1000); }, 1001000, 1001000},
	    {"snooze(0)", [] { return snooze(0); }, 1001000, 1001000},
	    {"snooze(-5)", [] { return snooze(-5); }, 1001000, 1001000},
	    {"snooze_until(ahead)", [] { return snooze_until(1500000, B_SYSTEM_TIMEBASE); }, 1500000,
	     1500000},
	    {"snooze_until(past)", [] { return snooze_until(1200000, B_SYSTEM_TIMEBASE); }, 1200000,
	     1500000},
	    {"snooze(B_INFINITE_TIMEOUT)", [] { return snooze(B_INFINITE_TIMEOUT); },
	     B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.call);
		const bigtime_t start = system_time();
		clock().ClearSnoozes();
		EXPECT_EQ(c.snoozeCall(), B_OK);
		EXPECT_EQ(system_time(), c.nowAfter);
		const std::vector<VirtualClock::Snooze> snoozes = clock().Snoozes();
		ASSERT_EQ(snoozes.size(), 1u);
		EXPECT_EQ(snoozes[0].thread, find_thread(nullptr));
		EXPECT_EQ(snoozes[0].start, start);
		EXPECT_EQ(snoozes[0].until, c.until);
	}
}

TEST_F(VirtualClockTest, RecordsSnoozesInOrderUntilCleared)
{
	snooze(1000);
	// The clock already stands at 1001000, so this deadline is 500 in the past; its duration
	// counts as 0, not -500.
	snooze_until(1000500, B_SYSTEM_TIMEBASE);
	snooze(250);
	const std::vector<VirtualClock::Snooze> snoozes = clock().Snoozes();
	ASSERT_EQ(snoozes.size(), 3u);
	EXPECT_EQ(snoozes[0].Duration(), 1000);
	EXPECT_EQ(snoozes[1].Duration(), 0);
	EXPECT_EQ(snoozes[2].start, 1001000);
	EXPECT_EQ(snoozes[2].Duration(), 250);

	clock().ClearSnoozes();
	EXPECT_TRUE(clock().Snoozes().empty());
	EXPECT_EQ(system_time(), 1001250);
}

// A run that snoozes for ever keeps only the newest snoozes, so its memory
// stays flat.
TEST_F(VirtualClockTest, KeepsOnlyTheNewestSnoozes)
{
	// Snooze i starts at 1000000 + i. With the ten oldest dropped, the first one kept starts at
	// 1000010 and the last, i = 4105, at 1004105.
	const size_t total = VirtualClock::kSnoozeRecordLimit + 10;
	for (size_t i = 0; i < total; i++)
		snooze(1);
	const std::vector<VirtualClock::Snooze> snoozes = clock().Snoozes();
	ASSERT_EQ(snoozes.size(), VirtualClock::kSnoozeRecordLimit);
	EXPECT_EQ(snoozes.front().start, 1000010);
	EXPECT_EQ(snoozes.back().start, 1004105);
	EXPECT_EQ(snoozes.back().until, 1004106);
}

TEST_F(VirtualClockTest, RejectsAnotherTimeBase)
{
	EXPECT_EQ(snooze_until(2000000, 1), B_BAD_VALUE);
	EXPECT_EQ(system_time(), 1000000);
	EXPECT_TRUE(clock().Snoozes().empty());
}

TEST_F(VirtualClockTest, TimeNeverGoesBack)
{
	clock().Advance(500);
	clock().Advance(-200);
	clock().AdvanceTo(1000100);
	EXPECT_EQ(system_time(), 1000500);
	clock().AdvanceTo(1002000);
	EXPECT_EQ(system_time(), 1002000);
}

// What Result() gives for a thread that has not finished.
constexpr status_t kStillWaiting = 1;
// Only a broken wake-up ever waits this long.
constexpr std::chrono::seconds kPatience(10);

// A thread in a timer wait on the process clock for one deadline, which
// ends when the clock reaches it or when Wake() sets its flag.
class TimerThread
{
public:
	explicit TimerThread(bigtime_t deadline) : mThread([this, deadline] { _Run(deadline); }) {}

	~TimerThread()
	{
		// Ends a wait that is still open, so a test that leaves early through a failed ASSERT does
		// not hang in join().
		Wake();
		mThread.join();
	}

	void Wake()
	{
		std::lock_guard lock(mLock);
		mWoken = true;
		mCondition.notify_all();
	}

	// Waits in real time, whatever the process clock shows, so a missed wake-up becomes
	// kStillWaiting instead of a hung test.
	status_t Result()
	{
		std::unique_lock lock(mLock);
		if (!mDone.wait_for(lock, kPatience, [this] { return mResult != kStillWaiting; }))
			return kStillWaiting;
		return mResult;
	}

private:
	void _Run(bigtime_t deadline)
	{
		std::unique_lock lock(mLock);
		status_t result = B_OK;
		// A return of B_OK does not end the loop by itself: without mWoken the thread waits again
		// for the same deadline. If Wake() ran before the thread got here, the loop is skipped and
		// the result is B_OK.
		while (!mWoken && result == B_OK)
			result = process_clock_wait_until(mCondition, lock, deadline);
		mResult = result;
		mDone.notify_all();
	}

	std::mutex mLock;
	std::condition_variable mCondition;
	std::condition_variable mDone;
	bool mWoken = false;
	status_t mResult = kStillWaiting;
	// Declared last so that the lock, conditions and flags that _Run() uses exist before the
	// thread starts.
	std::thread mThread;
};

TEST_F(VirtualClockTest, AdvanceWakesOnlyTheWaitersThatAreDue)
{
	TimerThread early(1000100);
	TimerThread late(1000300);
	// Without this a thread could arrive after the clock has moved, and the waiter counts below
	// would depend on scheduling.
	ASSERT_TRUE(clock().WaitForTimerWaiters(2));

	clock().AdvanceTo(1000100);
	EXPECT_EQ(early.Result(), B_TIMED_OUT);
	EXPECT_EQ(clock().CountTimerWaiters(), 1);

	clock().Advance(200);
	EXPECT_EQ(late.Result(), B_TIMED_OUT);
	EXPECT_EQ(clock().CountTimerWaiters(), 0);
}

TEST_F(VirtualClockTest, SnoozeInOneThreadFiresAnotherThreadsTimer)
{
	TimerThread timer(1000700);
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	snooze(700);
	EXPECT_EQ(timer.Result(), B_TIMED_OUT);
}

TEST_F(VirtualClockTest, ANotifiedWaiterReturnsBeforeItsDeadline)
{
	TimerThread timer(1005000);
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	timer.Wake();
	EXPECT_EQ(timer.Result(), B_OK);
	EXPECT_EQ(system_time(), 1000000);
}

TEST_F(VirtualClockTest, ADeadlineAlreadyReachedDoesNotBlock)
{
	std::mutex mutex;
	std::condition_variable condition;
	std::unique_lock lock(mutex);
	// A deadline equal to the current time counts as reached. Nothing notifies this condition, so
	// blocking here would hang the test.
	EXPECT_EQ(process_clock_wait_until(condition, lock, 1000000), B_TIMED_OUT);
	EXPECT_TRUE(lock.owns_lock());
}

// A waiter on a clock being replaced carries on with the new one.
TEST(ClockHandOffTest, MovesTimerWaitersToTheNewClock)
{
	ScopedVirtualClock first;
	TimerThread timer(1000400);
	ASSERT_TRUE(first->WaitForTimerWaiters(1));
	{
		ScopedVirtualClock second;
		ASSERT_TRUE(second->WaitForTimerWaiters(1));
		EXPECT_EQ(first->CountTimerWaiters(), 0);
		// Both clocks start at 1000000, so 400 brings the second one to the deadline of 1000400
		// while the first stays where it was.
		second->Advance(400);
		EXPECT_EQ(timer.Result(), B_TIMED_OUT);
	}
	EXPECT_EQ(first->Now(), 1000000);
}

// Back on the real clock, where boot was long ago, the waiter's deadline has
// passed, so it ends instead of waiting for a clock nobody advances.
TEST(ClockHandOffTest, ReleasesTimerWaitersWhenTheVirtualClockGoes)
{
	Clock* const real = process_clock();
	// Optional, so that the thread can start under the virtual clock and still outlive it.
	std::optional<TimerThread> timer;
	{
		ScopedVirtualClock clock;
		timer.emplace(1000400);
		ASSERT_TRUE(clock->WaitForTimerWaiters(1));
	}
	EXPECT_EQ(timer->Result(), B_TIMED_OUT);
	EXPECT_EQ(process_clock(), real);
}

TEST(ClockHandOffTest, ADestroyedClockPutsTheRealClockBack)
{
	Clock* const real = process_clock();
	{
		VirtualClock clock(5000);
		EXPECT_EQ(set_process_clock(&clock), real);
		EXPECT_EQ(system_time(), 5000);
	}
	EXPECT_EQ(process_clock(), real);
}

} // namespace
