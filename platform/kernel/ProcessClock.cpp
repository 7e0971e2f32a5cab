// The process clock functions of <Clock.h>, over the installed clock.
#include <Clock.h>

#include "ClockHandOff.h"
#include "RealClock.h"

namespace BPrivate {

Clock* set_process_clock(Clock* clock)
{
	return ClockHandOff::Install(clock != nullptr ? clock : &RealClock::Default());
}

Clock* process_clock()
{
	return ClockHandOff::Current();
}

status_t process_clock_wait_until(std::condition_variable& condition,
                                  std::unique_lock<std::mutex>& lock, bigtime_t deadline)
{
	ClockHandOff handOff;
	return handOff.clock->_Wait(condition, lock, deadline, &handOff);
}

} // namespace BPrivate
