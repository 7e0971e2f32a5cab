// The process clock: which clock is installed, and the pins that keep a
// replaced clock alive until the calls made on it have returned.
#include "ClockHandOff.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "RealClock.h"

namespace BPrivate {

namespace {

struct ProcessClock
{
	std::mutex lock;
	std::condition_variable unpinned;
	Clock* clock = &RealClock::Default();
	// Counts installations, so a waiter can tell it registered with a clock
	// that has since been replaced.
	std::atomic<uint64> generation = 0;
};

// Never destroyed: threads may still read the time while the process exits.
ProcessClock& process_clock_state()
{
	static ProcessClock* const state = new ProcessClock;
	return *state;
}

} // namespace

ClockHandOff::ClockHandOff()
{
	ProcessClock& state = process_clock_state();
	std::lock_guard guard(state.lock);
	clock = state.clock;
	generation = state.generation.load();
	clock->mUsers++;
}

ClockHandOff::~ClockHandOff()
{
	ProcessClock& state = process_clock_state();
	std::lock_guard guard(state.lock);
	if (--clock->mUsers == 0)
		state.unpinned.notify_all();
}

bool ClockHandOff::Replaced() const
{
	return process_clock_state().generation.load() != generation;
}

void ClockHandOff::Uninstall(Clock* clock)
{
	ProcessClock& state = process_clock_state();
	std::lock_guard guard(state.lock);
	if (state.clock == clock) {
		state.clock = &RealClock::Default();
		state.generation++;
	}
}

void ClockHandOff::WaitUntilUnpinned(Clock* clock)
{
	ProcessClock& state = process_clock_state();
	std::unique_lock guard(state.lock);
	state.unpinned.wait(guard, [&] { return clock->mUsers == 0; });
}

// The replaced clock stays pinned while its waiters are woken, in case its
// owner destroys it at the same moment.
Clock* ClockHandOff::Install(Clock* next)
{
	ProcessClock& state = process_clock_state();
	Clock* previous;
	{
		std::lock_guard guard(state.lock);
		previous = state.clock;
		if (previous == next)
			return previous;
		state.clock = next;
		state.generation++;
		previous->mUsers++;
	}
	previous->WakeAllTimerWaiters();
	{
		std::lock_guard guard(state.lock);
		if (--previous->mUsers == 0)
			state.unpinned.notify_all();
	}
	return previous;
}

Clock* ClockHandOff::Current()
{
	ProcessClock& state = process_clock_state();
	std::lock_guard guard(state.lock);
	return state.clock;
}

} // namespace BPrivate
