// The looper lock: recursive per thread, exclusive between threads, with
// timeouts on the process clock.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <Looper.h>

#include "ClockFixture.h"
#include "LooperTestSupport.h"

namespace {

// Measured on the fixture's clock, so the test does not really wait half a second.
constexpr bigtime_t kTimeout = 500000;

class LooperLockTest : public ClockFixture
{
protected:
	// Unlocked and running, so only the test's own calls take the lock.
	void SetUp() override
	{
		mLooper = new BLooper("lock test");
		mLooper->Run();
	}

	void TearDown() override
	{
		// Quit needs the lock and deletes the looper.
		if (mLooper->Lock())
			mLooper->Quit();
	}

	BLooper* mLooper = nullptr;
};

TEST(LooperLock, NewLooperIsLockedByItsMakerUntilRun)
{
	BLooper* looper = new BLooper("unstarted");
	EXPECT_TRUE(looper->IsLocked());
	EXPECT_EQ(1, looper->CountLocks());
	EXPECT_EQ(find_thread(nullptr), looper->LockingThread());

	// Run gives up the lock that the maker has held since construction.
	looper->Run();
	EXPECT_FALSE(looper->IsLocked());
	EXPECT_EQ(0, looper->CountLocks());

	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

TEST_F(LooperLockTest, NestsInOneThreadAndCountsTheDepth)
{
	const thread_id self = find_thread(nullptr);
	for (int32 depth = 1; depth <= 3; depth++) {
		ASSERT_TRUE(mLooper->Lock());
		EXPECT_EQ(depth, mLooper->CountLocks());
		EXPECT_EQ(self, mLooper->LockingThread());
	}
	// Each Lock needs an Unlock of its own: the depth goes 2, 1, 0, and only the last step frees
	// the looper.
	for (int32 depth = 2; depth >= 0; depth--) {
		mLooper->Unlock();
		EXPECT_EQ(depth, mLooper->CountLocks());
	}
	EXPECT_FALSE(mLooper->IsLocked());
	// With no holder the thread id is -1.
	EXPECT_EQ(-1, mLooper->LockingThread());
}

TEST_F(LooperLockTest, OtherThreadsWaitUntilTheLastNestedUnlock)
{
	ASSERT_TRUE(mLooper->Lock());
	ASSERT_TRUE(mLooper->Lock());

	std::atomic<bool> gotLock = false;
	thread_id otherThread = -1;
	int32 otherDepth = 0;
	std::thread other([&] {
		gotLock = mLooper->Lock();
		otherThread = find_thread(nullptr);
		otherDepth = mLooper->CountLocks();
		EXPECT_TRUE(mLooper->IsLocked());
		mLooper->Unlock();
	});
	// Returns once the other thread is blocked on the lock, so the first Unlock below has a real
	// waiter it must not wake.
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	EXPECT_TRUE(mLooper->IsLocked());

	mLooper->Unlock();
	// The depth has gone from two to one, so this thread still holds the lock.
	EXPECT_FALSE(gotLock.load());
	mLooper->Unlock();
	other.join();

	EXPECT_TRUE(gotLock.load());
	// These plain variables may be read now because the join comes after the other thread's
	// writes.
	EXPECT_NE(find_thread(nullptr), otherThread);
	// The new holder starts at a depth of its own, whatever the last holder had reached.
	EXPECT_EQ(1, otherDepth);
	EXPECT_EQ(0, mLooper->CountLocks());
}

TEST_F(LooperLockTest, TimesOutOnTheProcessClockWhileAnotherThreadHoldsIt)
{
	ASSERT_TRUE(mLooper->Lock());

	std::atomic<bool> done = false;
	status_t zeroTimeout = B_OK;
	status_t timedWait = B_OK;
	std::thread other([&] {
		// Returns at once, so the waiter counted below is the one from the timed call.
		zeroTimeout = mLooper->LockWithTimeout(0);
		timedWait = mLooper->LockWithTimeout(kTimeout);
		done = true;
	});
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	// At 499999 the wait must go on; one more microsecond ends it.
	clock().Advance(kTimeout - 1);
	EXPECT_FALSE(done.load());
	clock().Advance(1);
	other.join();

	EXPECT_EQ(B_WOULD_BLOCK, zeroTimeout);
	EXPECT_EQ(B_TIMED_OUT, timedWait);
	EXPECT_EQ(find_thread(nullptr), mLooper->LockingThread());
	mLooper->Unlock();
}

TEST_F(LooperLockTest, UnlockByAThreadThatDoesNotHoldItChangesNothing)
{
	ASSERT_TRUE(mLooper->Lock());
	std::thread other([&] { mLooper->Unlock(); });
	other.join();

	EXPECT_TRUE(mLooper->IsLocked());
	EXPECT_EQ(1, mLooper->CountLocks());
	// The lock is still held in fact and not just by its count: a third thread cannot take it.
	std::thread contender([&] { EXPECT_EQ(B_WOULD_BLOCK, mLooper->LockWithTimeout(0)); });
	contender.join();
	mLooper->Unlock();
}

using LooperLockDeletion = ClockFixture;

TEST_F(LooperLockDeletion, AThreadWaitingForTheLockOfADeletedLooperGetsFalse)
{
	BLooper* looper = new BLooper("deleted while awaited");
	// The -1 stands for a Lock that has not returned, which keeps it apart from the 0 for false.
	std::atomic<int> result = -1;
	std::thread waiter([&] { result = looper->Lock() ? 1 : 0; });
	// The maker still holds the lock from construction, so the other thread has to block. Waiting
	// for that makes sure the looper is not deleted before Lock is under way.
	ASSERT_TRUE(clock().WaitForTimerWaiters(1));
	// Never run: Quit deletes it here, with the waiter still blocked.
	looper->Quit();
	waiter.join();

	EXPECT_EQ(0, result.load());
}

} // namespace
