// Whether a StatusNotifierWatcher owns its name on the session bus, followed
// as it comes and goes: for a host whose items are not on the bus (docked in
// a tray that crops them) but would go there once a watcher is. One
// connection and bus loop of its own; changed runs in the loop's thread.
#ifndef _WATCHER_WATCH_H
#define _WATCHER_WATCH_H

#include <BusLoop.h>

#include <functional>
#include <string>

typedef struct sd_bus_slot sd_bus_slot;

namespace BPrivate {

class WatcherWatch
{
public:
	explicit WatcherWatch(std::function<void(bool present)> changed);
	~WatcherWatch();

	WatcherWatch(const WatcherWatch&) = delete;
	WatcherWatch& operator=(const WatcherWatch&) = delete;

	// Connects to the bus at address ("" for the session's); B_ERROR with
	// error saying why the bus cannot be had.
	[[nodiscard]] status_t Start(const std::string& address, std::string* error);
	void Stop();

private:
	struct Calls;
	friend struct Calls;

	std::function<void(bool)> mChanged;
	BusLoop mLoop;
	sd_bus_slot* mSlot = nullptr;
};

} // namespace BPrivate

#endif // _WATCHER_WATCH_H
