// The periodic worker on the virtual clock: its runs keep to their grid
// whatever steps the clock takes, a scripted run that syncs after each
// step gets every run due, and a run stuck in a blocking call is left to it
// while a fresh thread keeps the grid.
#include <PeriodicWorker.h>

#include <OS.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::PeriodicWorker;
using BPrivate::sync_periodic_workers;

constexpr bigtime_t kSecond = 1000000;
constexpr std::chrono::milliseconds kBlockLimit{50};

// A read that blocks until the test writes, as a driver that does not
// answer: a pipe nobody writes to yet.
class Pipe
{
public:
	Pipe() { EXPECT_EQ(pipe(mEnds), 0); }
	~Pipe()
	{
		close(mEnds[0]);
		close(mEnds[1]);
	}

	// One byte, once written; -1 once the write end is gone.
	ssize_t ReadOne() const
	{
		char byte;
		return read(mEnds[0], &byte, 1);
	}
	bool Answer() const { return write(mEnds[1], "x", 1) == 1; }

private:
	int mEnds[2] = {-1, -1};
};

class PeriodicWorkerTest : public ClockFixture
{
};

TEST_F(PeriodicWorkerTest, RunsKeepToTheirGridAsTheClockSteps)
{
	const struct
	{
		const char* name;
		bigtime_t step;
		int32 steps;
		uint64 runs;
	} cases[] = {
	    // A tray's ticks: 150 s in steps of 1.5 s, a run each second.
	    {"ticks", kSecond * 3 / 2, 100, 150},
	    {"exact periods", kSecond, 20, 20},
	    {"short steps", kSecond / 4, 40, 10},
	    // A clock that jumps an hour at a time catches up once, no burst.
	    {"hours", 3600 * kSecond, 3, 6},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::atomic<uint64> done{0};
		PeriodicWorker worker(kSecond, [&] { done++; });
		worker.Start(system_time() + kSecond);
		for (int32 step = 0; step < testCase.steps; step++) {
			clock().Advance(testCase.step);
			sync_periodic_workers();
		}
		EXPECT_EQ(worker.Runs(), testCase.runs);
		worker.Stop();
		EXPECT_EQ(done.load(), testCase.runs);
	}
}

TEST_F(PeriodicWorkerTest, StopFromTheWorkEndsTheThreadAfterIt)
{
	PeriodicWorker* self = nullptr;
	PeriodicWorker worker(kSecond, [&] { self->Stop(); });
	self = &worker;
	worker.Start(system_time());
	ASSERT_TRUE(worker.WaitForRuns(1));
	clock().Advance(kSecond);
	sync_periodic_workers();
	EXPECT_EQ(worker.Runs(), 1u);
}

// Each run makes one blocking call; the second blocks until answered. The
// watcher leaves that thread to it once the limit has passed, a fresh one
// runs at once and keeps the grid, and the one left behind, answered, ends
// without counting a run or touching the work's state again.
TEST_F(PeriodicWorkerTest, ARunStuckPastTheLimitIsLeftBehind)
{
	const Pipe driver;
	std::atomic<int32> calls{0};
	std::atomic<int32> afterCall{0};
	std::atomic<bool> stuck{false};
	PeriodicWorker worker(
	    kSecond,
	    [&] {
		    PeriodicWorker::BlockingCall call(&stuck);
		    if (calls++ == 1)
			    driver.ReadOne();
		    if (call.End()) {
			    stuck = false;
			    return;
		    }
		    afterCall++;
	    },
	    kBlockLimit);
	worker.Start(system_time());
	ASSERT_TRUE(worker.WaitForRuns(1));

	clock().Advance(kSecond);
	// The stuck run, then the fresh thread's run at once.
	ASSERT_TRUE(worker.WaitForRuns(2));
	EXPECT_EQ(worker.LeftBehind(), 1u);
	EXPECT_TRUE(stuck.load());
	EXPECT_EQ(calls.load(), 3);
	EXPECT_EQ(afterCall.load(), 2);

	// The grid goes on from the stuck run's moment.
	clock().Advance(kSecond);
	sync_periodic_workers();
	EXPECT_EQ(worker.Runs(), 3u);

	ASSERT_TRUE(driver.Answer());
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (stuck.load() && std::chrono::steady_clock::now() < giveUp)
		std::this_thread::yield();
	EXPECT_FALSE(stuck.load());
	worker.Stop();
	EXPECT_EQ(afterCall.load(), 3);
	EXPECT_EQ(worker.Runs(), 3u);
}

// Calls that return, however many, and work outside any call, however
// long, are never given up.
TEST_F(PeriodicWorkerTest, OnlyABlockingCallPastTheLimitIsGivenUp)
{
	const struct
	{
		const char* name;
		std::chrono::milliseconds limit;
		int32 calls;
		std::chrono::milliseconds outside;
	} cases[] = {
	    {"many short calls", kBlockLimit, 1000, std::chrono::milliseconds(0)},
	    {"long work outside calls", kBlockLimit, 1, 2 * kBlockLimit},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		PeriodicWorker worker(
		    kSecond,
		    [&] {
			    for (int32 i = 0; i < testCase.calls; i++) {
				    PeriodicWorker::BlockingCall call;
				    EXPECT_FALSE(call.End());
			    }
			    std::this_thread::sleep_for(testCase.outside);
		    },
		    testCase.limit);
		worker.Start(system_time());
		ASSERT_TRUE(worker.WaitForRuns(1));
		EXPECT_EQ(worker.LeftBehind(), 0u);
	}
}

// Stopping while a run is stuck returns once the run is left behind.
TEST_F(PeriodicWorkerTest, StopDoesNotWaitForAStuckRun)
{
	const Pipe driver;
	std::atomic<bool> inCall{false};
	std::atomic<bool> returned{false};
	PeriodicWorker worker(
	    kSecond,
	    [&] {
		    PeriodicWorker::BlockingCall call;
		    inCall = true;
		    driver.ReadOne();
		    call.End();
		    // The last this run touches of the test's.
		    returned = true;
	    },
	    kBlockLimit);
	worker.Start(system_time());
	while (!inCall.load())
		std::this_thread::yield();
	worker.Stop();
	EXPECT_EQ(worker.LeftBehind(), 1u);
	EXPECT_EQ(worker.Runs(), 0u);
	ASSERT_TRUE(driver.Answer());
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (!returned.load() && std::chrono::steady_clock::now() < giveUp)
		std::this_thread::yield();
	EXPECT_TRUE(returned.load());
}

} // namespace
