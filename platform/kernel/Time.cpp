// system_time, snooze and snooze_until on the process clock.
#include <OS.h>

#include <algorithm>

#include "ClockHandOff.h"
#include "SaturatingAdd.h"

using BPrivate::ClockHandOff;
using BPrivate::saturating_add;

bigtime_t system_time()
{
	ClockHandOff handOff;
	return handOff.clock->Now();
}

status_t snooze(bigtime_t amount)
{
	// One pin covers both calls, so the moment read and the deadline belong to the same clock even
	// if another is installed between them. A negative amount counts as 0.
	ClockHandOff handOff;
	const bigtime_t now = handOff.clock->Now();
	handOff.clock->SnoozeUntil(saturating_add(now, std::max<bigtime_t>(amount, 0)));
	return B_OK;
}

status_t snooze_until(bigtime_t when, int timeBase)
{
	if (timeBase != B_SYSTEM_TIMEBASE)
		return B_BAD_VALUE;
	ClockHandOff handOff;
	handOff.clock->SnoozeUntil(when);
	return B_OK;
}
