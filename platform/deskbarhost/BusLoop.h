// A connection to a D-Bus bus and the one thread that serves it: sd-bus is
// not thread-safe, so every use of the connection (objects, signals, calls)
// happens in the loop's thread, through Perform from any other.
//
//	BusLoop loop;
//	if (loop.Open("") == B_OK && loop.Start() == B_OK)
//		loop.Perform([&](sd_bus* bus) { exporter.Attach(bus); });
#ifndef _BUS_LOOP_H
#define _BUS_LOOP_H

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>

typedef struct sd_bus sd_bus;

namespace BPrivate {

// Connects to the bus at address ("unix:path=..."), or to the user's
// session bus for ""; a negative errno, and no connection, on failure.
int open_bus(const std::string& address, sd_bus** bus);

class BusLoop
{
public:
	BusLoop();
	// Stops the thread and closes the connection.
	~BusLoop();

	BusLoop(const BusLoop&) = delete;
	BusLoop& operator=(const BusLoop&) = delete;

	// Connects to the bus at address ("unix:path=..."), or to the user's
	// session bus for "". B_ERROR with error saying why.
	[[nodiscard]] status_t Open(const std::string& address, std::string* error);
	// Starts serving the connection in a thread of its own.
	[[nodiscard]] status_t Start();
	void Stop();

	// Runs task in the loop's thread and returns once it ran; at once in the
	// caller's thread from the loop's own, or while the loop does not run.
	// B_NO_INIT without a connection.
	status_t Perform(const std::function<void(sd_bus* bus)>& task);
	bool IsOwnThread() const;

	// Called once, in the loop's thread, when the bus closes the connection.
	// Set before Start.
	void SetClosedHook(std::function<void()> hook);

private:
	struct State;
	std::unique_ptr<State> mState;
};

} // namespace BPrivate

#endif // _BUS_LOOP_H
