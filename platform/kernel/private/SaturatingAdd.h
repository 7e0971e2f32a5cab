// Internal to the kernel kit: deadlines computed from a moment and a
// timeout, which may each be as large as B_INFINITE_TIMEOUT.
#ifndef _SATURATING_ADD_H
#define _SATURATING_ADD_H

#include <OS.h>

namespace BPrivate {

// Adds without wrapping past B_INFINITE_TIMEOUT or below its negative.
inline bigtime_t saturating_add(bigtime_t a, bigtime_t b)
{
	bigtime_t sum;
	if (__builtin_add_overflow(a, b, &sum))
		return b > 0 ? B_INFINITE_TIMEOUT : -B_INFINITE_TIMEOUT;
	return sum;
}

} // namespace BPrivate

#endif // _SATURATING_ADD_H
