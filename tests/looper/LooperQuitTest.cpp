// How a looper ends: Quit before Run, from another thread, from its own
// thread, and through B_QUIT_REQUESTED.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <Looper.h>

#include "LooperTestSupport.h"

namespace {

constexpr uint32 kFirst = 'frst';
constexpr uint32 kSecond = 'scnd';
constexpr uint32 kQuitNow = 'quit';
constexpr uint32 kLate = 'late';

// Records what it dispatches into the test's own storage, which outlives it,
// and calls Quit from inside the dispatch of kQuitNow.
class QuittingLooper : public ObservedLooper
{
public:
	QuittingLooper(std::vector<uint32>& dispatched, std::atomic<bool>& returnedFromQuit)
	    : mDispatched(dispatched), mReturnedFromQuit(returnedFromQuit)
	{
	}

	void MessageReceived(BMessage* message) override
	{
		mDispatched.push_back(message->what);
		if (message->what == kQuitNow) {
			Quit();
			mReturnedFromQuit = true;
		}
	}

private:
	std::vector<uint32>& mDispatched;
	std::atomic<bool>& mReturnedFromQuit;
};

class DecidingLooper : public ObservedLooper
{
public:
	explicit DecidingLooper(bool allowQuit) : mAllowQuit(allowQuit) {}
	bool QuitRequested() override { return mAllowQuit; }

private:
	const bool mAllowQuit;
};

TEST(LooperQuit, BeforeRunDeletesTheLooperInTheCallersThread)
{
	ObservedLooper* looper = new ObservedLooper;
	std::future<thread_id> deletion = looper->Deletion();
	looper->Quit();

	ASSERT_TRUE(is_ready(deletion));
	EXPECT_EQ(find_thread(nullptr), deletion.get());
}

// However deeply the caller holds the lock, or not at all, Quit from another
// thread lets the queue drain, then returns once the looper is deleted.
class LooperQuitFromAnotherThread : public ::testing::TestWithParam<int32>
{
};

TEST_P(LooperQuitFromAnotherThread, DrainsTheQueueAndReturnsAfterDeletion)
{
	const int32 locksHeld = GetParam();
	RecordingHandler handler;
	ObservedLooper* looper = new ObservedLooper;
	std::future<thread_id> deletion = looper->Deletion();
	looper->AddHandler(&handler);
	const thread_id loopThread = looper->Run();

	ASSERT_TRUE(looper->Lock());
	looper->PostMessage(kFirst, &handler);
	looper->PostMessage(kSecond, &handler);
	looper->Unlock();
	for (int32 i = 0; i < locksHeld; i++)
		ASSERT_TRUE(looper->Lock());
	looper->Quit();

	ASSERT_TRUE(is_ready(deletion));
	EXPECT_EQ(loopThread, deletion.get());
	EXPECT_EQ((std::vector<uint32>{kFirst, kSecond}), handler.Codes());
	EXPECT_EQ(nullptr, handler.Looper());
}

INSTANTIATE_TEST_SUITE_P(LocksHeld, LooperQuitFromAnotherThread, ::testing::Values(0, 1, 3));

TEST(LooperQuit, FromItsOwnThreadNeverReturnsAndDropsWhatIsStillQueued)
{
	std::vector<uint32> dispatched;
	std::atomic<bool> returnedFromQuit = false;
	QuittingLooper* looper = new QuittingLooper(dispatched, returnedFromQuit);
	std::future<thread_id> deletion = looper->Deletion();
	// Still locked from construction: all three are queued before any runs.
	looper->PostMessage(kFirst);
	looper->PostMessage(kQuitNow);
	looper->PostMessage(kLate);
	const thread_id loopThread = looper->Run();

	EXPECT_EQ(loopThread, deletion.get());
	EXPECT_EQ((std::vector<uint32>{kFirst, kQuitNow}), dispatched);
	EXPECT_FALSE(returnedFromQuit.load());
}

class LooperQuitRequested : public ::testing::TestWithParam<bool>
{
};

TEST_P(LooperQuitRequested, QuitsOnlyWhenQuitRequestedAgrees)
{
	const bool allowQuit = GetParam();
	DecidingLooper* looper = new DecidingLooper(allowQuit);
	std::future<thread_id> deletion = looper->Deletion();
	const thread_id loopThread = looper->Run();
	looper->PostMessage(B_QUIT_REQUESTED);

	if (allowQuit) {
		EXPECT_EQ(loopThread, deletion.get());
		return;
	}
	BPrivate::wait_for_looper_idle(looper);
	EXPECT_FALSE(is_ready(deletion));
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
	EXPECT_TRUE(is_ready(deletion));
}

INSTANTIATE_TEST_SUITE_P(Answers, LooperQuitRequested, ::testing::Bool());

} // namespace
