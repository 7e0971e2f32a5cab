// What answers at the ports, as the host's --board option names it:
//
//	sim[:MODEL][,KEY=VALUE...]   a simulated chip; MODEL is w83697hf (the
//	                             default), w83781d, w83782d, lm78, lm87 or
//	                             it8705f; keys temp0..temp3 (°C) and
//	                             fan0..fan3 (RPM) pin a reading, seed sets
//	                             the drift
//	ports                        the real ports through /dev/port
//	none                         an empty bus
#ifndef _BOARD_SPEC_H
#define _BOARD_SPEC_H

#include <memory>
#include <string>

#include <PortBus.h>

constexpr const char* kDefaultBoard = "sim";

// The device the option names, or nullptr with `error` set to one line saying
// what is wrong (a malformed option, or real ports that cannot be opened). A
// warning about real ports that a kernel driver holds goes to stderr.
std::shared_ptr<PortDevice> make_board_device(const std::string& board, std::string& error);

#endif // _BOARD_SPEC_H
