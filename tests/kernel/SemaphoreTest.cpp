/*
 * Checks the semaphore calls: argument errors, unit counting, wake-up, timeouts, arrival order and
 * deletion. Blocking acquires run in threads of their own and hand their status back through a
 * future. Before it acts, a test waits until the fixture's clock reports the expected number of
 * blocked threads, so the outcome does not hang on scheduling. Time moves only when a test
 * advances that clock.
 */
#include <OS.h>

#include <future>
#include <thread>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

namespace {

// What Outcome() gives for a thread that has not finished; no call returns it.
constexpr status_t kStillWaiting = 1;
// Only a broken wake-up ever waits this long.
constexpr std::chrono::seconds kPatience(10);

class SemaphoreTest : public ClockFixture
{
protected:
	// Deleting what is left frees any thread a failed test left blocked.
	void TearDown() override
	{
		// Deletion has to come before the joins, or a blocked thread would never end. Ids a test
		// has deleted itself are still listed; deleting them again just returns B_BAD_SEM_ID.
		for (sem_id sem : mSems)
			delete_sem(sem);
		for (std::thread& thread : mThreads)
			thread.join();
	}

	sem_id NewSem(int32 count)
	{
		const sem_id sem = create_sem(count, "test");
		EXPECT_GE(sem, 0);
		mSems.push_back(sem);
		return sem;
	}

	// Runs an acquire in a thread of its own.
	std::future<status_t> AcquireInThread(sem_id sem, int32 count, uint32 flags, bigtime_t timeout)
	{
		std::packaged_task<status_t()> acquire(
		    [=] { return acquire_sem_etc(sem, count, flags, timeout); });
		// The future must be taken before the task moves into the thread, as a moved-from task has
		// no shared state left.
		std::future<status_t> result = acquire.get_future();
		mThreads.emplace_back(std::move(acquire));
		return result;
	}

	static status_t Outcome(std::future<status_t>& result)
	{
		// Bounded, so a lost wake-up fails the test instead of hanging it. The get below empties
		// the future, so ask for each outcome once.
		if (result.wait_for(kPatience) != std::future_status::ready)
			return kStillWaiting;
		return result.get();
	}

	// The count is the free units minus the units that blocked threads ask for, so it goes below
	// zero while threads wait.
	int32 Count(sem_id sem)
	{
		int32 count = 0;
		EXPECT_EQ(get_sem_count(sem, &count), B_OK);
		return count;
	}

	std::vector<sem_id> mSems;
	std::vector<std::thread> mThreads;
};

TEST_F(SemaphoreTest, RejectsBadIdsAndCounts)
{
	const sem_id deleted = NewSem(1);
	ASSERT_EQ(delete_sem(deleted), B_OK);
	const sem_id live = NewSem(1);
	int32 count;

	// The calls run in row order while the table is built; the loop only compares. The overflow
	// row adds INT32_MAX to a count of 1, which no int32 can hold.
	const struct
	{
		const char* call;
		status_t status;
		status_t expected;
	} cases[] = {
	    {"create_sem(-1)", create_sem(-1, "negative"), B_BAD_VALUE},
	    {"acquire_sem(deleted)", acquire_sem(deleted), B_BAD_SEM_ID},
	    {"acquire_sem(-1)", acquire_sem(-1), B_BAD_SEM_ID},
	    {"acquire_sem_etc(count 0)", acquire_sem_etc(live, 0, 0, 0), B_BAD_VALUE},
	    {"acquire_sem_etc(count -2)", acquire_sem_etc(live, -2, 0, 0), B_BAD_VALUE},
	    {"release_sem(deleted)", release_sem(deleted), B_BAD_SEM_ID},
	    {"release_sem_etc(count 0)", release_sem_etc(live, 0, 0), B_BAD_VALUE},
	    {"release_sem_etc(overflow)", release_sem_etc(live, INT32_MAX, 0), B_BAD_VALUE},
	    {"delete_sem(deleted)", delete_sem(deleted), B_BAD_SEM_ID},
	    {"delete_sem(never created)", delete_sem(INT32_MAX), B_BAD_SEM_ID},
	    {"get_sem_count(deleted)", get_sem_count(deleted, &count), B_BAD_SEM_ID},
	    {"get_sem_count(no result)", get_sem_count(live, nullptr), B_BAD_VALUE},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.call);
		EXPECT_EQ(c.status, c.expected);
	}
	// None of the rejected calls changed the live semaphore.
	EXPECT_EQ(Count(live), 1);
}

TEST_F(SemaphoreTest, CountsUnitsAndNeverBlocksWithoutTimeout)
{
	const sem_id sem = NewSem(3);
	EXPECT_EQ(acquire_sem_etc(sem, 2, 0, 0), B_OK);
	EXPECT_EQ(Count(sem), 1);
	// Two units are wanted and one is free: the call takes nothing, not even the one. A negative
	// timeout acts like zero.
	EXPECT_EQ(acquire_sem_etc(sem, 2, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
	EXPECT_EQ(acquire_sem_etc(sem, 2, B_TIMEOUT, -5), B_WOULD_BLOCK);
	EXPECT_EQ(Count(sem), 1);
	// A zero timeout still takes what is there.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
	EXPECT_EQ(release_sem_etc(sem, 4, 0), B_OK);
	EXPECT_EQ(Count(sem), 4);
	EXPECT_EQ(acquire_sem(sem), B_OK);
	EXPECT_EQ(Count(sem), 3);
}

TEST_F(SemaphoreTest, ReleaseWakesAWaiter)
{
	const sem_id sem = NewSem(0);
	std::future<status_t> waiter = AcquireInThread(sem, 1, 0, 0);
	// Once the clock counts this thread it is blocked, so the count below includes it. An acquire
	// without a timeout is counted too.
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	EXPECT_EQ(Count(sem), -1);

	EXPECT_EQ(release_sem(sem), B_OK);
	EXPECT_EQ(Outcome(waiter), B_OK);
	EXPECT_EQ(Count(sem), 0);
}

TEST_F(SemaphoreTest, TimesOutWhenTheClockReachesTheTimeout)
{
	const sem_id sem = NewSem(0);
	std::future<status_t> waiter = AcquireInThread(sem, 1, B_RELATIVE_TIMEOUT, 1000);
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));

	// One microsecond short of the timeout, so the thread must still be waiting.
	clock().Advance(999);
	EXPECT_EQ(clock().CountTimerWaiters(), 1);
	clock().Advance(1);
	EXPECT_EQ(Outcome(waiter), B_TIMED_OUT);
	// The clock starts at 1000000, and 999 + 1 have been added.
	EXPECT_EQ(system_time(), 1001000);
	// The waiter it gave up is gone from the count.
	EXPECT_EQ(Count(sem), 0);

	// This deadline equals the current time. A deadline already reached gives B_TIMED_OUT, unlike
	// the zero relative timeout, which gives B_WOULD_BLOCK.
	EXPECT_EQ(acquire_sem_etc(sem, 1, B_ABSOLUTE_TIMEOUT, 1001000), B_TIMED_OUT);
}

TEST_F(SemaphoreTest, ServesWaitersInArrivalOrder)
{
	const sem_id sem = NewSem(1);
	std::future<status_t> big = AcquireInThread(sem, 2, B_RELATIVE_TIMEOUT, 1000);
	// The first waiter must be queued before the second thread starts, or their order would be
	// left to the scheduler.
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	// One unit is free, but the waiter for two came first.
	std::future<status_t> small = AcquireInThread(sem, 1, 0, 0);
	ASSERT_TRUE(clock().WaitForTimerWaiters(2));
	// One free unit, minus two wanted by the first and one by the second: 1 - 2 - 1 = -2.
	EXPECT_EQ(Count(sem), -2);

	// When the first gives up, the one behind it gets the free unit.
	clock().Advance(1000);
	EXPECT_EQ(Outcome(big), B_TIMED_OUT);
	EXPECT_EQ(Outcome(small), B_OK);
	EXPECT_EQ(Count(sem), 0);
}

TEST_F(SemaphoreTest, DeleteWakesEveryWaiterWithBadSemId)
{
	const sem_id sem = NewSem(0);
	std::future<status_t> forever = AcquireInThread(sem, 1, 0, 0);
	std::future<status_t> timed = AcquireInThread(sem, 1, B_RELATIVE_TIMEOUT, 5000000);
	std::future<status_t> many = AcquireInThread(sem, 3, 0, 0);
	ASSERT_TRUE(clock().WaitForTimerWaiters(3));

	EXPECT_EQ(delete_sem(sem), B_OK);
	EXPECT_EQ(Outcome(forever), B_BAD_SEM_ID);
	EXPECT_EQ(Outcome(timed), B_BAD_SEM_ID);
	EXPECT_EQ(Outcome(many), B_BAD_SEM_ID);
	// The clock has not moved, so it was the deletion and not the timeout that woke the timed
	// waiter.
	EXPECT_EQ(system_time(), 1000000);
}

} // namespace
