// Where the host's items are while it runs: docked in the panel's system
// tray, StatusNotifierItems on the session bus, or the own window, as
// choose_panel_mode says for what the desktop offers, and moved whenever
// that changes: a tray that starts or restarts (its selection changing
// hands) is joined, one that gives the strip too narrow a size is left for
// the watcher, and a panel that goes hands the items on to the next mode.
// Every move says in one line where the items are now.
//
// The moves run in a thread of their own: stopping a panel waits for its
// threads, which lock the tray window, so it is never done in the window's
// thread. AddItem, RemoveItem, ItemsPlaced and the questions run in the
// window's thread or with the window locked; Start, Run and Stop from
// another.
#ifndef _PANEL_PLACEMENT_H
#define _PANEL_PLACEMENT_H

#include <Deskbar.h>
#include <PanelChoice.h>
#include <Point.h>
#include <Rect.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class BView;

namespace BPrivate {

class SniPanel;
class TrayOwnerWatch;
class TrayWindow;
class WatcherWatch;
class XEmbedPanel;

class PanelPlacement
{
public:
	// relayout places the tray window at its own location and its items in
	// it; it runs in the window's thread and calls ItemsPlaced.
	PanelPlacement(TrayWindow* window, PanelMode requested, deskbar_location location,
	               std::string busAddress, std::function<void()> relayout);
	~PanelPlacement();

	PanelPlacement(const PanelPlacement&) = delete;
	PanelPlacement& operator=(const PanelPlacement&) = delete;

	// Before the window first shows: what the desktop offers now; true when
	// the items go to a panel from the start, so the window starts hidden.
	bool Start();
	// Once the window showed: says where the items are, then follows the
	// desktop.
	void Run();
	// The panels let go; the items stay in the window until it goes.
	void Stop();

	void AddItem(BView* view);
	void RemoveItem(BView* view);
	// After the window was laid out: docks once there are items, or keeps
	// the window under the icon it is docked as.
	void ItemsPlaced();

	// kXEmbed docked, kSni while a panel shows the items, else kWindow.
	PanelMode Now() const;
	// The rectangle of the last primary click on an item in the panel,
	// placed at the click; false before any, or outside SNI.
	bool ActivationFrame(BRect* frame) const;

private:
	// What the desktop said last, from the panels' and the watch's threads.
	struct Desktop
	{
		unsigned long trayOwner = 0;
		// The size the tray gave the docked icon, once it said.
		std::optional<BPoint> traySize;
		bool watcher = false;
		// The tray let the icon go (or took it down with itself).
		bool iconLost = false;
		// The icon could not be docked at all, and why.
		std::string dockError;
	};

	void _Change(const std::function<void(Desktop&)>& change);
	void _RunMoves();
	void _Reconsider();
	void _MoveTo(PanelMode mode);
	// A tray that crops the strip while no watcher is there leaves it for
	// one that comes: followed then, and only then.
	void _FollowWatcher(bool follow);
	// The owner of the tray selection as it is now, learned at once.
	void _AskTrayOwner(Desktop* desktop);
	void _StartSni(bool inPanel);
	void _RetireSni();
	void _RetireXEmbed();
	void _BackToWindow();
	void _Announce(Desktop desktop, const std::string& prefix);
	// What the desktop said, beside the strip's own size.
	PanelPresence _Presence(const Desktop& desktop) const;
	bool _HasSni() const;
	// Whether the items wait on the bus for a watcher while in the window.
	bool _WaitsOnTheBus() const;

	TrayWindow* mWindow;
	const PanelMode mRequested;
	const deskbar_location mLocation;
	const std::string mBusAddress;
	std::function<void()> mRelayout;
	// Null without an X display, or when no tray is wanted.
	std::unique_ptr<TrayOwnerWatch> mTrayWatch;
	bool mStartsInPanel = false;
	// Whether the session bus answered when last asked; written before the
	// moves' thread starts and by it.
	bool mBusAnswers = true;

	// Guarded by the tray window's lock.
	std::unique_ptr<SniPanel> mSni;
	std::unique_ptr<XEmbedPanel> mXEmbed;
	bool mXEmbedWanted = false;
	bool mStopping = false;
	std::vector<BView*> mViews;

	std::mutex mLock;
	std::condition_variable mChanged;
	Desktop mDesktop;
	bool mDirty = false;
	bool mQuit = false;
	std::thread mMoves;

	// Each icon docked is one more: what an icon retired still says is
	// not heard. Changed with mLock held.
	int32 mIconGeneration = 0;

	// The moves' thread's own.
	unsigned long mRefusedOwner = 0;
	std::unique_ptr<WatcherWatch> mWatcherWatch;
	std::string mLastNotice;
};

} // namespace BPrivate

#endif // _PANEL_PLACEMENT_H
