#include "RealClock.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "SaturatingAdd.h"

namespace {

constexpr bigtime_t kMicrosecondsPerSecond = 1000000;
constexpr bigtime_t kNanosecondsPerMicrosecond = 1000;

// The longest timed wait in one go. A wait for a later deadline returns
// early and its caller waits again; this keeps nanosecond time points far
// from overflowing.
constexpr bigtime_t kLongestTimedWait = 24 * 3600 * kMicrosecondsPerSecond;

timespec to_timespec(bigtime_t when)
{
	return timespec{static_cast<time_t>(when / kMicrosecondsPerSecond),
	                static_cast<long>(when % kMicrosecondsPerSecond * kNanosecondsPerMicrosecond)};
}

} // namespace

namespace BPrivate {

RealClock& RealClock::Default()
{
	static RealClock* const clock = new RealClock;
	return *clock;
}

bigtime_t RealClock::Now() const
{
	timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	return static_cast<bigtime_t>(now.tv_sec) * kMicrosecondsPerSecond +
	       now.tv_nsec / kNanosecondsPerMicrosecond;
}

void RealClock::SnoozeUntil(bigtime_t when)
{
	if (when <= Now())
		return;
	const timespec until = to_timespec(when);
	while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
	}
}

// std::chrono::steady_clock reads CLOCK_MONOTONIC as well, so its time points
// share Now()'s origin.
void RealClock::_Block(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                       bigtime_t deadline)
{
	const bigtime_t until = std::min(deadline, saturating_add(Now(), kLongestTimedWait));
	condition.wait_until(lock,
	                     std::chrono::steady_clock::time_point(std::chrono::microseconds(until)));
}

} // namespace BPrivate
