/*
 * Joins each view of the tray window to an item on the session's panel bus. Clicks arrive through
 * hooks that carry a key; the key is looked up under the window's lock and turned into pointer
 * events at the view's centre. In the other direction, a thread reads the window's pixels at a
 * fixed interval and hands each item its part. Removed items are parked in mRetired and destroyed
 * later, with the window unlocked. Where both are held, the window's lock is taken before
 * mRetiredLock.
 */
#include <SniPanel.h>

#include <BusLoop.h>
#include <DisplayServer.h>
#include <IconPixmap.h>
#include <InterfaceDefs.h>
#include <LedText.h>
#include <PopUpMenu.h>
#include <PopUpMenuCatcher.h>
#include <StatusNotifierItem.h>
#include <Surface.h>
#include <TrayWindow.h>
#include <View.h>

#include <AppDefs.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include <systemd/sd-bus.h>

namespace BPrivate {

// Pairs a view, which is borrowed, with its item, which is owned until it moves to mRetired.
// popupOpen flips with every primary click.
struct SniPanel::Entry
{
	int32 key;
	BView* view;
	std::unique_ptr<StatusNotifierItem> item;
	bool popupOpen = false;
};

namespace {

// One menu is caught at a time, whichever item asked.
std::mutex sCatchLock;

// Rounded down to a whole pixel: a side from 0 to 15 has its centre at 7, not 7.5.
BPoint centre_of(BRect frame)
{
	return BPoint(std::floor((frame.left + frame.right) / 2),
	              std::floor((frame.top + frame.bottom) / 2));
}

} // namespace

SniPanel::SniPanel(TrayWindow* window, std::string busAddress, std::function<void(bool)> placed)
    : mWindow(window), mBusAddress(std::move(busAddress)), mPlaced(std::move(placed))
{
}

SniPanel::~SniPanel()
{
	Stop();
}

bool SniPanel::WatcherAnswers(const std::string& address, bool* busAnswers)
{
	sd_bus* bus = nullptr;
	const int result = open_bus(address, &bus);
	if (busAnswers != nullptr)
		*busAnswers = result >= 0;
	// Stays 0 if the bus cannot be opened, the call fails or the reply cannot be read, so each of
	// these counts as no watcher.
	int hasOwner = 0;
	sd_bus_message* reply = nullptr;
	if (result >= 0 &&
	    sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
	                       "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
	                       StatusNotifierItem::kWatcherName) >= 0 &&
	    sd_bus_message_read(reply, "b", &hasOwner) < 0)
		hasOwner = 0;
	sd_bus_message_unref(reply);
	sd_bus_flush_close_unref(bus);
	return hasOwner != 0;
}

void SniPanel::Start(bool watcherPresent)
{
	// Must come before the thread is started: while there is none, _SetInPanel does not return
	// early, so the window is placed and mPlaced called even when the value is the false it began
	// with.
	_SetInPanel(watcherPresent);
	mStopping = false;
	mIconUpdates = std::thread([this] { _RunIconUpdates(); });
}

void SniPanel::Stop()
{
	if (mIconUpdates.joinable()) {
		{
			// Set under the lock the thread waits with, so the wake-up cannot fall between its
			// test and its wait.
			std::lock_guard guard(mTickLock);
			mStopping = true;
			mTickChanged.notify_all();
		}
		mIconUpdates.join();
	}
	if (mWindow->Lock()) {
		std::lock_guard guard(mRetiredLock);
		for (std::unique_ptr<Entry>& entry : mEntries)
			mRetired.push_back(std::move(entry->item));
		mEntries.clear();
		mWindow->Unlock();
	}
	// After the Unlock, because a hook still running in an item may be waiting for the window's
	// lock.
	_DeleteRetired();
}

void SniPanel::AddItem(BView* view)
{
	auto entry = std::make_unique<Entry>();
	entry->key = mNextKey++;
	entry->view = view;
	// The hooks hold the key, not the entry, so a click that comes in after the item was removed
	// finds nothing and is dropped.
	const int32 key = entry->key;
	const char* name = view->Name() != nullptr ? view->Name() : "";
	StatusNotifierItem::Hooks hooks;
	hooks.activate = [this, key](int32 x, int32 y) { _Activate(key, x, y); };
	hooks.openMenu = [this, key] { _OpenMenu(key); };
	hooks.watcherChanged = [this](bool present) { _SetInPanel(present); };
	entry->item = std::make_unique<StatusNotifierItem>(name, name, std::move(hooks));
	std::string error;
	if (entry->item->Start(mBusAddress, &error) != B_OK) {
		std::fprintf(stderr, "deskbar: %s: %s\n", name, error.c_str());
		return;
	}
	// The caller holds the window's lock, so a click arriving between Start and this line waits in
	// _Locate until the entry is there.
	mEntries.push_back(std::move(entry));
}

void SniPanel::RemoveItem(BView* view)
{
	for (auto entry = mEntries.begin(); entry != mEntries.end(); ++entry) {
		if ((*entry)->view != view)
			continue;
		// The caller has the window locked, so the item is only parked here; the icon thread or
		// Stop destroys it.
		std::lock_guard guard(mRetiredLock);
		mRetired.push_back(std::move((*entry)->item));
		mEntries.erase(entry);
		return;
	}
}

bool SniPanel::ActivationFrame(BRect* frame) const
{
	// The frame is copied out even before any click; the return value tells whether it means
	// anything.
	std::lock_guard guard(mActivationLock);
	*frame = mActivationFrame;
	return mActivated;
}

void SniPanel::_SetInPanel(bool inPanel)
{
	// Every item reports the same watcher change; the exchange lets the first report through and
	// turns the repeats away.
	if (mInPanel.exchange(inPanel) == inPanel && mIconUpdates.joinable())
		return;
	// The tray window hides while the panel shows the items, and comes back
	// when there is no panel to show them.
	const bool hidden = mWindow->IsHidden();
	if (inPanel && !hidden)
		mWindow->Hide();
	else if (!inPanel && hidden)
		mWindow->Show();
	if (mPlaced)
		mPlaced(inPanel);
}

bool SniPanel::_Locate(int32 key, BPoint* centre, int32* token, BView** view)
{
	if (!mWindow->Lock())
		return false;
	bool found = false;
	for (const std::unique_ptr<Entry>& entry : mEntries) {
		if (entry->key != key)
			continue;
		found = true;
		*centre = entry->view->ConvertToScreen(centre_of(entry->view->Bounds()));
		if (view != nullptr)
			*view = entry->view;
	}
	*token = mWindow->_ServerToken();
	mWindow->Unlock();
	return found;
}

void SniPanel::_Activate(int32 key, int32 x, int32 y)
{
	BPoint centre;
	int32 token = -1;
	BView* view = nullptr;
	if (!_Locate(key, &centre, &token, &view))
		return;
	bool open = false;
	if (mWindow->Lock()) {
		for (const std::unique_ptr<Entry>& entry : mEntries) {
			if (entry->key == key) {
				// The first click sends the pointer in (open is true), the second sends it out,
				// and so on.
				entry->popupOpen = !entry->popupOpen;
				open = entry->popupOpen;
			}
		}
		const BRect bounds = view->Bounds();
		mWindow->Unlock();
		// Stored before the pointer event below, so that a popup opened by it can find its place.
		// A click at 100, 200 on bounds 40 wide and 15 high gives a frame from 100, 200 to 140,
		// 215.
		std::lock_guard guard(mActivationLock);
		mActivated = true;
		mActivationFrame = BRect(x, y, x + bounds.Width(), y + bounds.Height());
	}
	// The pointer entering the item opens its popup; leaving it, closes it.
	DisplayServer::Default().DeliverPointerEvent(token, B_MOUSE_MOVED, centre, 0, open);
}

void SniPanel::_OpenMenu(int32 key)
{
	BPoint centre;
	int32 token = -1;
	StatusNotifierItem* item = nullptr;
	if (!_Locate(key, &centre, &token))
		return;
	if (mWindow->Lock()) {
		for (const std::unique_ptr<Entry>& entry : mEntries) {
			if (entry->key == key)
				item = entry->item.get();
		}
		mWindow->Unlock();
	}
	if (item == nullptr)
		return;
	// Held from setting the catcher to clearing it, so two requests cannot receive each other's
	// menus. A menu opened after the second event has returned is no longer caught.
	std::lock_guard guard(sCatchLock);
	set_pop_up_menu_catcher([item](BPopUpMenu* menu) {
		// The item takes ownership of the menu.
		item->Menu().SetMenu(std::unique_ptr<BMenu>(menu));
		return true;
	});
	DisplayServer& server = DisplayServer::Default();
	server.DeliverPointerEvent(token, B_MOUSE_DOWN, centre, B_SECONDARY_MOUSE_BUTTON);
	server.DeliverPointerEvent(token, B_MOUSE_UP, centre, 0);
	set_pop_up_menu_catcher(nullptr);
}

void SniPanel::_UpdateIcons()
{
	// The item pointers are used after the window is unlocked. They stay valid because retired
	// items are destroyed by this same thread, or by Stop once it has joined it.
	struct Shown
	{
		StatusNotifierItem* item;
		BRect frame;
	};
	std::vector<Shown> shown;
	int32 token = -1;
	if (!mWindow->Lock())
		return;
	for (const std::unique_ptr<Entry>& entry : mEntries)
		shown.push_back({entry->item.get(), entry->view->ConvertToParent(entry->view->Bounds())});
	token = mWindow->_ServerToken();
	mWindow->Unlock();

	// The tray view fills the window: an item's frame in it is its place in
	// the window's pixels.
	Surface pixels;
	if (shown.empty() || DisplayServer::Default().ReadWindow(token, &pixels) != B_OK)
		return;
	// The text is read back from the pixels, the only thing the item shows.
	for (const Shown& entry : shown) {
		const IconPixmap strip = IconPixmap::FromWindow(pixels, entry.frame);
		if (entry.item->SetIcon(strip))
			entry.item->SetText(LedText::Read(strip));
	}
}

void SniPanel::_RunIconUpdates()
{
	std::unique_lock guard(mTickLock);
	while (!mStopping) {
		// Released during the work so that Stop can set mStopping meanwhile; wait_for tests it
		// before sleeping, so no interval is waited out.
		guard.unlock();
		_DeleteRetired();
		_UpdateIcons();
		guard.lock();
		mTickChanged.wait_for(guard, std::chrono::milliseconds(kIconIntervalMilliseconds),
		                      [this] { return mStopping; });
	}
}

void SniPanel::_DeleteRetired()
{
	std::vector<std::unique_ptr<StatusNotifierItem>> retired;
	{
		std::lock_guard guard(mRetiredLock);
		// Swapped out so that the destructors run without the lock, and RemoveItem, which holds
		// the window's lock, is not kept waiting by them.
		retired.swap(mRetired);
	}
	retired.clear();
}

} // namespace BPrivate
