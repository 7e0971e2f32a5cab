// Puts a test on a fresh virtual clock: installed as the process clock for
// the test's length, the clock that was there before comes back afterwards,
// so every snooze and timeout in the test costs no real time.
//
//	class RunnerTest : public ClockFixture {};
//	TEST_F(RunnerTest, ...) { ... clock().Advance(1500000); ... }
//
// or, within any scope: ScopedVirtualClock clock; ... clock->Snoozes() ...
#ifndef CLOCK_FIXTURE_H
#define CLOCK_FIXTURE_H

#include <gtest/gtest.h>

#include <Clock.h>

class ScopedVirtualClock
{
public:
	explicit ScopedVirtualClock(bigtime_t start = BPrivate::VirtualClock::kDefaultStart)
	    : mClock(start), mPrevious(BPrivate::set_process_clock(&mClock))
	{
	}

	// Threads still in a timer wait on this clock move to the restored one;
	// the clock itself waits for them before it goes.
	~ScopedVirtualClock() { BPrivate::set_process_clock(mPrevious); }

	ScopedVirtualClock(const ScopedVirtualClock&) = delete;
	ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;

	BPrivate::VirtualClock& operator*() { return mClock; }
	BPrivate::VirtualClock* operator->() { return &mClock; }

private:
	BPrivate::VirtualClock mClock;
	BPrivate::Clock* mPrevious;
};

class ClockFixture : public ::testing::Test
{
protected:
	BPrivate::VirtualClock& clock() { return *mClock; }

private:
	ScopedVirtualClock mClock;
};

#endif // CLOCK_FIXTURE_H
