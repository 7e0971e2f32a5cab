// The message runner on the virtual clock: each step advances the time, lets
// the runners post what is due and the looper dispatch it, then counts.
#include <gtest/gtest.h>

#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>

#include "ClockFixture.h"
#include "LooperTestSupport.h"

namespace {

constexpr uint32 kTick = 'puls';
constexpr bigtime_t kInterval = 1500000;
constexpr const char* kValueField = "value";

// Every test reads its outcome from mHandler's record, which nothing clears, so counts grow over a
// whole test. Runners are locals of the test body and are gone before TearDown quits the looper.
class MessageRunnerTest : public ClockFixture
{
protected:
	void SetUp() override
	{
		mLooper = new BLooper("runner target");
		mLooper->AddHandler(&mHandler);
		mLooper->Run();
	}

	void TearDown() override
	{
		// Quit deletes the looper, so neither an Unlock nor a delete follows. It returns once the
		// loop has ended, which must come before mHandler is destroyed with the fixture.
		ASSERT_TRUE(mLooper->Lock());
		mLooper->Quit();
	}

	// The number of ticks delivered once the clock has moved by delta.
	size_t AdvanceAndCount(bigtime_t delta)
	{
		// The order matters: the advance makes posts due, the sync lets them reach the queue, and
		// the idle wait lets them be dispatched. Waiting for idle before the sync could count too
		// early. The result is the total since the test began, not the number added by this step.
		clock().Advance(delta);
		BPrivate::sync_message_runners();
		BPrivate::wait_for_looper_idle(mLooper);
		return mHandler.Codes().size();
	}

	BMessenger Target() { return BMessenger(&mHandler); }

	BLooper* mLooper = nullptr;
	RecordingHandler mHandler;
	const BMessage mTick{kTick};
};

TEST_F(MessageRunnerTest, PostsFirstAfterOneIntervalThenEveryInterval)
{
	BMessageRunner runner(Target(), &mTick, kInterval);
	ASSERT_EQ(B_OK, runner.InitCheck());

	// The clock stands at 1499999, 1500000, 2999999, 3000000 and 4500000 after these steps, so the
	// posts fall exactly on the multiples of the interval.
	EXPECT_EQ(0u, AdvanceAndCount(kInterval - 1));
	EXPECT_EQ(1u, AdvanceAndCount(1));
	EXPECT_EQ(1u, AdvanceAndCount(kInterval - 1));
	EXPECT_EQ(2u, AdvanceAndCount(1));
	EXPECT_EQ(3u, AdvanceAndCount(kInterval));
	EXPECT_EQ(std::vector<uint32>(3, kTick), mHandler.Codes());
}

TEST_F(MessageRunnerTest, EachPostIsACopyOfTheMessageAsItWasGiven)
{
	BMessage message(kTick);
	message.AddInt32(kValueField, 7);
	BMessageRunner runner(Target(), &message, kInterval);
	// The runner already exists here, so a 7 in each received copy shows that it does not read the
	// caller's message again.
	message.ReplaceInt32(kValueField, 8);

	EXPECT_EQ(1u, AdvanceAndCount(kInterval));
	// An assertion, because with no messages received the loop below would check nothing and still
	// pass.
	ASSERT_EQ(2u, AdvanceAndCount(kInterval));
	for (const BMessage& received : mHandler.Messages()) {
		int32 value = 0;
		EXPECT_EQ(B_OK, received.FindInt32(kValueField, &value));
		EXPECT_EQ(7, value);
	}
}

TEST_F(MessageRunnerTest, StopsAfterItsCountAndThenReportsNothingLeft)
{
	BMessageRunner runner(Target(), &mTick, kInterval, 3);
	const int32 remainingAfter[] = {2, 1};
	for (int32 remaining : remainingAfter) {
		AdvanceAndCount(kInterval);
		bigtime_t interval = 0;
		int32 count = 0;
		ASSERT_EQ(B_OK, runner.GetInfo(&interval, &count));
		EXPECT_EQ(kInterval, interval);
		EXPECT_EQ(remaining, count);
	}
	// The third post uses up the count, and two further intervals add nothing.
	EXPECT_EQ(3u, AdvanceAndCount(kInterval));
	EXPECT_EQ(3u, AdvanceAndCount(2 * kInterval));
	EXPECT_EQ(B_BAD_VALUE, runner.GetInfo(nullptr, nullptr));
	// Both arguments would be accepted by a live runner, so the refusal comes from its being
	// finished: a new count does not revive it.
	EXPECT_EQ(B_BAD_VALUE, runner.SetInterval(kInterval));
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(5));
}

TEST_F(MessageRunnerTest, DeletingTheRunnerStopsIt)
{
	auto* runner = new BMessageRunner(Target(), &mTick, kInterval);
	EXPECT_EQ(1u, AdvanceAndCount(kInterval));
	delete runner;
	EXPECT_EQ(1u, AdvanceAndCount(3 * kInterval));
}

TEST_F(MessageRunnerTest, ALateRunnerPostsOnceAndKeepsItsPhase)
{
	BMessageRunner runner(Target(), &mTick, kInterval);
	// At 3750000 the boundaries at 1500000 and 3000000 have both passed, yet only one copy is
	// posted for them.
	EXPECT_EQ(1u, AdvanceAndCount(2 * kInterval + kInterval / 2));
	// The next boundary is three intervals from the start, not one from now.
	EXPECT_EQ(1u, AdvanceAndCount(kInterval / 2 - 1));
	// This reaches 4500000, three intervals from the start.
	EXPECT_EQ(2u, AdvanceAndCount(1));
}

TEST_F(MessageRunnerTest, SetIntervalRestartsTheWaitFromNow)
{
	BMessageRunner runner(Target(), &mTick, kInterval);
	EXPECT_EQ(0u, AdvanceAndCount(kInterval / 2));
	// The half interval already waited is discarded: set at 750000, the runner posts at 751000 and
	// 752000 instead of at 1500000.
	ASSERT_EQ(B_OK, runner.SetInterval(1000));
	EXPECT_EQ(0u, AdvanceAndCount(999));
	EXPECT_EQ(1u, AdvanceAndCount(1));
	EXPECT_EQ(2u, AdvanceAndCount(1000));
}

TEST_F(MessageRunnerTest, SetCountChangesHowManyAreLeft)
{
	BMessageRunner runner(Target(), &mTick, kInterval, 1);
	ASSERT_EQ(B_OK, runner.SetCount(2));
	// The refused zero leaves the earlier 2 in force: two intervals post and the third adds
	// nothing.
	EXPECT_EQ(B_BAD_VALUE, runner.SetCount(0));
	EXPECT_EQ(1u, AdvanceAndCount(kInterval));
	EXPECT_EQ(2u, AdvanceAndCount(kInterval));
	EXPECT_EQ(2u, AdvanceAndCount(kInterval));
}

TEST_F(MessageRunnerTest, ChecksItsArguments)
{
	struct Case
	{
		const char* name;
		bool withMessage;
		bool withTarget;
		bigtime_t interval;
		int32 count;
		status_t expected;
		// What GetInfo should give: an interval below 1 is raised to 1, and a refused runner
		// leaves the 0 that the output started with.
		bigtime_t effectiveInterval;
	};
	const Case cases[] = {
	    {"unlimited", true, true, kInterval, -1, B_OK, kInterval},
	    {"one", true, true, kInterval, 1, B_OK, kInterval},
	    {"zero interval", true, true, 0, -1, B_OK, 1},
	    {"negative interval", true, true, -5, -1, B_OK, 1},
	    {"zero count", true, true, kInterval, 0, B_BAD_VALUE, 0},
	    {"count below -1", true, true, kInterval, -2, B_BAD_VALUE, 0},
	    {"no message", false, true, kInterval, -1, B_BAD_VALUE, 0},
	    {"no target", true, false, kInterval, -1, B_BAD_VALUE, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		BMessageRunner runner(c.withTarget ? Target() : BMessenger(),
		                      c.withMessage ? &mTick : nullptr, c.interval, c.count);
		EXPECT_EQ(c.expected, runner.InitCheck());
		bigtime_t interval = 0;
		EXPECT_EQ(c.expected, runner.GetInfo(&interval, nullptr));
		EXPECT_EQ(c.effectiveInterval, interval);
	}
}

// The looper's loop posts its runners' copies: one timer wait serves them all.
TEST_F(MessageRunnerTest, RunnersOfARunningLooperShareItsOneTimerWait)
{
	BMessageRunner first(Target(), &mTick, kInterval);
	BMessageRunner second(Target(), &mTick, 2 * kInterval);
	// The second runner wakes a loop already waiting for the first, which
	// then waits again: the wait counted is one begun after both were hosted.
	clock().WakeAllTimerWaiters();
	EXPECT_TRUE(clock().WaitForTimerWaiters(1));
	EXPECT_EQ(1, clock().CountTimerWaiters());
	// Only the first runner is due after one interval. After two, both are, which takes the total
	// from 1 to 3.
	EXPECT_EQ(1u, AdvanceAndCount(kInterval));
	EXPECT_EQ(3u, AdvanceAndCount(kInterval));
}

// Made before the loop runs, or outliving it, a runner keeps time with a
// thread of its own: its copies reach the queue and its count runs down.
TEST_F(MessageRunnerTest, ARunnerWithoutARunningLooperGoesOnByItself)
{
	RecordingHandler handler;
	BLooper* idle = new BLooper("not yet running");
	idle->AddHandler(&handler);
	// Created before Run, so this one cannot be served by the loop, while hosted below is created
	// after it.
	BMessageRunner early(BMessenger(&handler), &mTick, kInterval, 3);
	idle->Run();
	BMessageRunner hosted(BMessenger(&handler), &mTick, kInterval, 3);
	clock().Advance(kInterval);
	BPrivate::sync_message_runners();
	BPrivate::wait_for_looper_idle(idle);
	EXPECT_EQ(2u, handler.Codes().size());

	ASSERT_TRUE(idle->Lock());
	idle->RemoveHandler(&handler);
	// From here on no loop can serve hosted, and the handler it posts to belongs to no looper.
	idle->Quit();
	clock().Advance(kInterval);
	BPrivate::sync_message_runners();
	int32 left = 0;
	ASSERT_EQ(B_OK, hosted.GetInfo(nullptr, &left));
	// Both began with 3 and spent one in each of the two intervals, the second after the looper
	// was gone.
	EXPECT_EQ(1, left);
	ASSERT_EQ(B_OK, early.GetInfo(nullptr, &left));
	EXPECT_EQ(1, left);
	ASSERT_EQ(B_OK, hosted.SetInterval(1000));
	clock().Advance(1000);
	BPrivate::sync_message_runners();
	// The shortened wait spent the last post, so the runner now answers as a finished one.
	EXPECT_EQ(B_BAD_VALUE, hosted.GetInfo(nullptr, &left));
}

} // namespace
