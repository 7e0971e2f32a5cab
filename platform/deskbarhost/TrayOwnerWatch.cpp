/*
 * Tracks an X selection's owner on a private connection. Start() learns the first owner itself and
 * then leaves the connection to the thread in _Run(), which asks again after each announcement or
 * loss; Stop() wakes and joins that thread before closing anything.
 */
#include <TrayOwnerWatch.h>

#include <XErrorFilter.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace BPrivate {

TrayOwnerWatch::TrayOwnerWatch(std::function<void(unsigned long)> changed)
    : mChanged(std::move(changed))
{
}

TrayOwnerWatch::~TrayOwnerWatch()
{
	Stop();
}

status_t TrayOwnerWatch::Start(std::string* error)
{
	mDisplay = XOpenDisplay(nullptr);
	if (mDisplay == nullptr) {
		*error = "cannot open the X display";
		return B_ERROR;
	}
	// Listening to an owner window that has just gone raises BadWindow, and Xlib's default handler
	// ends the process on errors.
	XErrorFilter::Ignore(mDisplay);
	const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(mDisplay));
	mSelection = XInternAtom(mDisplay, selection.c_str(), False);
	mManager = XInternAtom(mDisplay, "MANAGER", False);
	// A new tray announces itself to the root window's structure listeners.
	XSelectInput(mDisplay, DefaultRootWindow(mDisplay), StructureNotifyMask);
	// Comes after listening on the root, so a tray starting in between is still heard. This first
	// owner is read with Owner(); mChanged is not called for it.
	_Follow();
	mWakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	mStopping = false;
	mThread = std::thread([this] { _Run(); });
	return B_OK;
}

void TrayOwnerWatch::Stop()
{
	// Joins the thread, so mChanged must not call Stop(). The flag is set before the write so that
	// the woken thread sees it.
	if (mThread.joinable()) {
		mStopping = true;
		const uint64_t one = 1;
		(void)!write(mWakeUp, &one, sizeof(one));
		mThread.join();
	}
	if (mDisplay != nullptr) {
		XCloseDisplay(mDisplay);
		XErrorFilter::Forget(mDisplay);
		mDisplay = nullptr;
	}
	if (mWakeUp >= 0) {
		close(mWakeUp);
		mWakeUp = -1;
	}
}

void TrayOwnerWatch::_Follow()
{
	// The owner may go between asking and listening: asked again once its
	// going would be heard.
	::Window owner = XGetSelectionOwner(mDisplay, mSelection);
	// If A goes before its window is listened to, the second answer differs, say B or None, and
	// the loop goes on with that.
	while (owner != None) {
		XSelectInput(mDisplay, owner, StructureNotifyMask);
		XSync(mDisplay, False);
		const ::Window again = XGetSelectionOwner(mDisplay, mSelection);
		if (again == owner)
			break;
		owner = again;
	}
	mOwner = owner;
}

void TrayOwnerWatch::_Run()
{
	while (!mStopping) {
		while (XPending(mDisplay) > 0) {
			XEvent event;
			XNextEvent(mDisplay, &event);
			const unsigned long before = mOwner;
			// A MANAGER message carries the selection's atom in l[1]; those for other selections
			// are passed over.
			const bool announced =
			    event.type == ClientMessage && event.xclient.message_type == mManager &&
			    static_cast<unsigned long>(event.xclient.data.l[1]) == mSelection;
			const bool gone = event.type == DestroyNotify && event.xdestroywindow.window == before;
			if (!announced && !gone)
				continue;
			_Follow();
			if (mOwner != before && mChanged)
				mChanged(mOwner);
		}
		struct pollfd fds[2] = {{ConnectionNumber(mDisplay), POLLIN, 0}, {mWakeUp, POLLIN, 0}};
		// poll() sees only the socket, not events Xlib has already queued, so the queue is checked
		// before sleeping without a limit.
		if (XPending(mDisplay) == 0)
			poll(fds, 2, -1);
		uint64_t count = 0;
		(void)!read(mWakeUp, &count, sizeof(count));
	}
}

} // namespace BPrivate
