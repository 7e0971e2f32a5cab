// Internal to the kernel kit: the clock of the running system, time since
// boot from CLOCK_MONOTONIC. It is created once and never destroyed, since
// threads may still read it while the process exits.
#ifndef _REAL_CLOCK_H
#define _REAL_CLOCK_H

#include <Clock.h>

namespace BPrivate {

class RealClock final : public Clock
{
public:
	static RealClock& Default();

	bigtime_t Now() const override;
	void SnoozeUntil(bigtime_t when) override;

protected:
	void _Block(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
	            bigtime_t deadline) override;

private:
	RealClock() = default;
	~RealClock() override = default;
};

} // namespace BPrivate

#endif // _REAL_CLOCK_H
