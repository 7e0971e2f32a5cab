// The host's items in the panel as StatusNotifierItems: one on the bus per
// item, its icon the item's own pixels as the tray window draws them (the
// window itself hidden while a watcher shows the items), its menu the one
// the item opens with the secondary button, caught before it opens windows
// and exported to the panel, a primary click on it the pointer entering or
// leaving the item, which opens or closes its popup. When the watcher goes,
// the tray window is shown again; when one comes, it is hidden.
//
// AddItem and RemoveItem run in the tray window's thread with it locked;
// Stop from any other thread, before the items are destroyed.
#ifndef _SNI_PANEL_H
#define _SNI_PANEL_H

#include <Rect.h>
#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class BView;

namespace BPrivate {

class StatusNotifierItem;
class TrayWindow;

class SniPanel
{
public:
	// How often the items' pixels are compared with what the panel has.
	static constexpr int32 kIconIntervalMilliseconds = 250;

	// placed(true) once the items are in the panel, placed(false) once they
	// are back in the tray window; called from the bus's threads.
	SniPanel(TrayWindow* window, std::string busAddress, std::function<void(bool)> placed);
	~SniPanel();

	SniPanel(const SniPanel&) = delete;
	SniPanel& operator=(const SniPanel&) = delete;

	// Whether a StatusNotifierWatcher owns its name on the bus at address
	// ("" for the session's); busAnswers, when given, whether there is a
	// bus to ask at all.
	static bool WatcherAnswers(const std::string& address, bool* busAnswers = nullptr);

	// Starts the icon updates; the items are in the panel from the start
	// when a watcher answers.
	void Start(bool watcherPresent);
	void Stop();

	void AddItem(BView* view);
	void RemoveItem(BView* view);

	bool InPanel() const { return mInPanel; }
	// The rectangle of the last primary click's item, placed at the click,
	// for the popup to open beside; false before any click.
	bool ActivationFrame(BRect* frame) const;

private:
	struct Entry;

	void _SetInPanel(bool inPanel);
	void _Activate(int32 key, int32 x, int32 y);
	void _OpenMenu(int32 key);
	// The item's view centre on the screen and the window's token; false
	// for an item gone.
	bool _Locate(int32 key, BPoint* centre, int32* token, BView** view = nullptr);
	void _UpdateIcons();
	void _RunIconUpdates();
	void _DeleteRetired();

	TrayWindow* mWindow;
	std::string mBusAddress;
	std::function<void(bool)> mPlaced;
	std::atomic<bool> mInPanel{false};
	int32 mNextKey = 1;

	// Guarded by the tray window's lock.
	std::vector<std::unique_ptr<Entry>> mEntries;

	// Items removed, stopped outside the window's thread.
	std::mutex mRetiredLock;
	std::vector<std::unique_ptr<StatusNotifierItem>> mRetired;

	mutable std::mutex mActivationLock;
	bool mActivated = false;
	BRect mActivationFrame;

	std::mutex mTickLock;
	std::condition_variable mTickChanged;
	bool mStopping = false;
	std::thread mIconUpdates;
};

} // namespace BPrivate

#endif // _SNI_PANEL_H
