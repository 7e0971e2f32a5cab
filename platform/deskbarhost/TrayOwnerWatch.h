// Who owns the system tray selection (_NET_SYSTEM_TRAY_S<screen>) of the
// display's default screen, followed as it changes hands: a tray that
// starts says so with a MANAGER message on the root window, one that goes
// takes its owner window with it. One thread serves an Xlib connection of
// its own; changed runs there with the new owner (0 for none).
#ifndef _TRAY_OWNER_WATCH_H
#define _TRAY_OWNER_WATCH_H

#include <SupportDefs.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

typedef struct _XDisplay Display;

namespace BPrivate {

class TrayOwnerWatch
{
public:
	explicit TrayOwnerWatch(std::function<void(unsigned long owner)> changed);
	~TrayOwnerWatch();

	TrayOwnerWatch(const TrayOwnerWatch&) = delete;
	TrayOwnerWatch& operator=(const TrayOwnerWatch&) = delete;

	// Opens $DISPLAY and learns the owner; B_ERROR, with error saying why,
	// without an X display.
	[[nodiscard]] status_t Start(std::string* error);
	void Stop();

	// The owner's window, 0 while no tray is there.
	unsigned long Owner() const { return mOwner; }

private:
	// Follows the selection's owner from now on: the new one's going is
	// seen too.
	void _Follow();
	void _Run();

	std::function<void(unsigned long)> mChanged;
	Display* mDisplay = nullptr;
	unsigned long mSelection = 0;
	unsigned long mManager = 0;
	std::atomic<unsigned long> mOwner{0};
	int mWakeUp = -1;
	std::atomic<bool> mStopping{false};
	std::thread mThread;
};

} // namespace BPrivate

#endif // _TRAY_OWNER_WATCH_H
