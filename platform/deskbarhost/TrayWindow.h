// The Deskbar's tray window: borderless, in front of every normal window,
// never raised by a click and never taking focus. Besides the views' events
// it runs tasks that the host hands it, so that items are made, attached,
// detached and destroyed in this window's thread.
#ifndef _TRAY_WINDOW_H
#define _TRAY_WINDOW_H

#include <Window.h>

#include <functional>

namespace BPrivate {

class TrayView;

class TrayWindow : public BWindow
{
public:
	static constexpr char kTitle[] = "Deskbar";

	explicit TrayWindow(BRect frame);

	void MessageReceived(BMessage* message) override;

	TrayView* Tray() const { return mTray; }

	// Runs task in the window's thread with the window locked and returns
	// once it ran; from that thread itself, or before the window runs, at
	// once in the caller's thread. B_BAD_PORT_ID when the window's loop has
	// gone and the task did not run.
	status_t Perform(const std::function<void()>& task);
	// Runs task in the window's thread after the messages already queued.
	status_t PerformLater(std::function<void()> task);

	bool IsOwnThread() const;

private:
	TrayView* mTray;
};

} // namespace BPrivate

#endif // _TRAY_WINDOW_H
