// The periodic worker on the virtual clock: its runs keep to their grid
// whatever steps the clock takes, and a scripted run that syncs after each
// step gets every run due.
#include <PeriodicWorker.h>

#include <OS.h>

#include <atomic>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::PeriodicWorker;
using BPrivate::sync_periodic_workers;

constexpr bigtime_t kSecond = 1000000;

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

} // namespace
