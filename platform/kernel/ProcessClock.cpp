// The process clock: which clock is installed, and the pins that keep a
// replaced clock alive until the calls made on it have returned.
#include <Clock.h>
#include <OS.h>

#include "ClockHandOff.h"
#include "RealClock.h"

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

bigtime_t saturating_add(bigtime_t a, bigtime_t b)
{
	bigtime_t sum;
	if (__builtin_add_overflow(a, b, &sum))
		return b > 0 ? B_INFINITE_TIMEOUT : -B_INFINITE_TIMEOUT;
	return sum;
}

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

Clock* set_process_clock(Clock* clock)
{
	return ClockHandOff::Install(clock != nullptr ? clock : &RealClock::Default());
}

Clock* process_clock()
{
	ProcessClock& state = process_clock_state();
	std::lock_guard guard(state.lock);
	return state.clock;
}

status_t process_clock_wait_until(std::condition_variable& condition,
                                  std::unique_lock<std::mutex>& lock, bigtime_t deadline)
{
	ClockHandOff handOff;
	return handOff.clock->_Wait(condition, lock, deadline, &handOff);
}
