// Internal to the kernel kit: a pin on the process clock for the length of
// one call, so that a clock being replaced or destroyed is never used after
// it is gone, and a timer wait can tell that the clock has been replaced.
#ifndef _CLOCK_HAND_OFF_H
#define _CLOCK_HAND_OFF_H

#include <Clock.h>

namespace BPrivate {

struct ClockHandOff
{
	ClockHandOff();
	~ClockHandOff();
	ClockHandOff(const ClockHandOff&) = delete;
	ClockHandOff& operator=(const ClockHandOff&) = delete;

	// True once another clock has been installed since this pin was taken.
	bool Replaced() const;

	// What set_process_clock() does.
	static Clock* Install(Clock* clock);
	// For a clock being destroyed: puts the real clock in its place if it is
	// installed, then waits until no pin on it is left.
	static void Uninstall(Clock* clock);
	static void WaitUntilUnpinned(Clock* clock);
	// What process_clock() returns.
	static Clock* Current();

	Clock* clock;
	uint64 generation;
};

} // namespace BPrivate

#endif // _CLOCK_HAND_OFF_H
