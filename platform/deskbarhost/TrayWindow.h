// The Deskbar's tray window: borderless, in front of every normal window,
// never raised by a click and never taking focus. Besides the views' events
// it runs tasks that the host hands it, so that items are made, attached,
// detached and destroyed in this window's thread.
#ifndef _TRAY_WINDOW_H
#define _TRAY_WINDOW_H

#include <Window.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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
	// As Perform, but gives up when the window's thread has not begun the
	// task within timeout microseconds of real time (an item holds it) or
	// once AbandonWaits() is called: B_TIMED_OUT or B_CANCELED, and the task
	// never runs. A task begun is waited for to its end.
	status_t Perform(const std::function<void()>& task, bigtime_t timeout);
	// Every bounded Perform not yet begun gives up now, and later ones at
	// once: the host is stopping.
	void AbandonWaits();
	// Runs task in the window's thread after the messages already queued.
	status_t PerformLater(std::function<void()> task);

	bool IsOwnThread() const;

private:
	struct WaitedTask;

	void _Run(const std::shared_ptr<WaitedTask>& waited);

	TrayView* mTray;
	// Guard every task's state and the abandoning; the window outlives
	// every wait, as Stop() ends them all before it quits the window.
	std::mutex mWaitLock;
	std::condition_variable mWaitChanged;
	bool mAbandoned = false;
};

} // namespace BPrivate

#endif // _TRAY_WINDOW_H
