// What answers at the ports for the host, from its --board option: the
// device installed on the port bus, and with this machine's sensors the
// sensor file published from the same readings. Says on stderr, one line
// each, what it chose.
//
// With the machine's sensors and no --dev-root, the device root becomes a
// directory of the host's own beside its socket, so the file can be
// published without root.
#ifndef _HOST_BOARD_H
#define _HOST_BOARD_H

#include <Board.h>
#include <DeskbarOptions.h>
#include <SensorFilePublisher.h>

#include <memory>
#include <string>

namespace BPrivate {

// Where the options' board looks at the machine.
BoardEnvironment board_environment(const DeskbarOptions& options);

class HostBoard
{
public:
	HostBoard() = default;
	// Stop()s.
	~HostBoard();

	HostBoard(const HostBoard&) = delete;
	HostBoard& operator=(const HostBoard&) = delete;

	// Makes and installs the board, sets the device root and starts the
	// publisher. With `error` when the board cannot be had: B_BAD_VALUE
	// for a malformed option, B_NOT_ALLOWED for real ports refused.
	[[nodiscard]] status_t Start(const DeskbarOptions& options, std::string* error);
	// Stops publishing and reading, and empties the port bus.
	void Stop();

	// The machine's sensors, or null on a board without them.
	const std::shared_ptr<HwmonBoard>& Hwmon() const;

private:
	Board mBoard;
	std::unique_ptr<SensorFilePublisher> mPublisher;
};

} // namespace BPrivate

#endif // _HOST_BOARD_H
