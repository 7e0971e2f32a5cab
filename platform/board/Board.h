// What answers at the ports, as the host's --board option names it:
//
//	sim[:MODEL][,KEY=VALUE...]   a simulated chip; MODEL is w83697hf (the
//	                             default), w83781d, w83782d, lm78, lm87 or
//	                             it8705f; keys temp0..temp3 (°C) and
//	                             fan0..fan3 (RPM) pin a reading, seed sets
//	                             the drift
//	hwmon[:MODEL][,SLOT=ID...]   the simulated chip MODEL with this machine's
//	                             sensors in its registers; SLOT is temp0..
//	                             temp3 or fan0..fan3, ID a channel identity
//	                             (HwmonChannel.h) that pins the slot
//	remote:URL[,SLOT=ID...]      the same, with another machine's sensors
//	                             from its node_exporter metrics at URL
//	prometheus:URL,instance=NAME[,SLOT=ID...]
//	                             the same, from a Prometheus server's
//	                             series of that instance
//	                             Both take token=FILE (a bearer token, or
//	                             USER:PASSWORD, on the file's first line)
//	                             and ca=FILE (the certificates to trust);
//	                             prometheus takes max-age=SECONDS, how old
//	                             a sample may be (3 by default).
//	auto                         hwmon when the machine has any hwmon
//	                             channel, else sim (the default)
//	ports                        the real ports through /dev/port, refused
//	                             while a kernel driver owns the chip or when
//	                             no known chip answers, unless forced
//	none                         an empty bus
#ifndef _BOARD_H
#define _BOARD_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <AttributeReader.h>
#include <HwmonTree.h>
#include <PortDevice.h>
#include <RemoteSensors.h>

#include "DevPortDevice.h"
#include "HwmonBoard.h"
#include "KernelChipOwner.h"

namespace BPrivate {

constexpr const char* kDefaultBoard = "auto";

// Where a board looks at the machine; tests hand in trees of their own.
struct BoardEnvironment
{
	std::string hwmonRoot = kDefaultHwmonRoot;
	SystemRoots roots;
	std::string portDevice = DevPortDevice::kDefaultDevicePath;
	// Use the real ports even beside a kernel driver or an unknown chip.
	bool forcePorts = false;
	std::chrono::milliseconds readDeadline = AttributeReader::kDefaultDeadline;
	// Another machine's: for each fetch, and where its notices go.
	std::chrono::milliseconds requestDeadline = RemoteSource::kDefaultDeadline;
	RemoteSensors::NoticeSink remoteNotice;
};

struct Board
{
	std::shared_ptr<PortDevice> device;
	// The machine's sensors behind the device, already reading; null unless
	// the board is hwmon (or auto chose it).
	std::shared_ptr<HwmonBoard> hwmon;
	// One line each for the host to print: what auto chose and what goes
	// where, which chip the real ports found, warnings.
	std::vector<std::string> notices;
};

// The board the option names; a null device with `error` set to one line
// saying what is wrong (a malformed option, real ports refused or that
// cannot be opened).
Board make_board(const std::string& option, const BoardEnvironment& environment,
                 std::string& error);

// The device alone, on this machine's own trees.
std::shared_ptr<PortDevice> make_board_device(const std::string& board, std::string& error);

// The source and pins of a "remote:..." or "prometheus:..." option; false
// with `error` set when the option is malformed or is another board. An
// instance is not required here: listing needs none.
bool parse_remote_option(const std::string& option, RemoteSource& source,
                         std::vector<PinnedSlot>& pins, std::string& error);

// The pins of a "hwmon..." option; false with `error` set
// when the option is malformed. Every other option pins nothing.
bool parse_hwmon_pins(const std::string& option, std::vector<PinnedSlot>& pins, std::string& error);

} // namespace BPrivate

#endif // _BOARD_H
