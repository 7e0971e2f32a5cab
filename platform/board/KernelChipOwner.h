// Whether a kernel driver owns the monitoring chip at 0x290, read from the
// kernel's own records: a loaded hwmon module for these chips
// (/sys/module), a platform device at 0x290-0x297
// (/sys/bus/platform/devices), or a claim on those ports (/proc/ioports).
// Using the ports beside such a driver corrupts its readings and ours.
//
// The roots are parameters so tests can hand in trees of their own.
#ifndef _KERNEL_CHIP_OWNER_H
#define _KERNEL_CHIP_OWNER_H

#include <string>

namespace BPrivate {

struct SystemRoots
{
	std::string sys = "/sys";
	std::string proc = "/proc";
};

// "" when no driver owns the chip, else which one and where that shows,
// e.g. "the kernel module nct6775 is loaded (/sys/module/nct6775)".
std::string kernel_chip_owner(const SystemRoots& roots);

} // namespace BPrivate

#endif // _KERNEL_CHIP_OWNER_H
