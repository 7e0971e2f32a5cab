#include <PanelPlacement.h>

#include <SniPanel.h>
#include <TrayOwnerWatch.h>
#include <TrayWindow.h>
#include <WatcherWatch.h>
#include <XEmbedIcon.h>
#include <XEmbedPanel.h>

#include <algorithm>
#include <cstdio>

namespace BPrivate {

PanelPlacement::PanelPlacement(TrayWindow* window, PanelMode requested, deskbar_location location,
                               std::string busAddress, std::function<void()> relayout)
    : mWindow(window), mRequested(requested), mLocation(location),
      mBusAddress(std::move(busAddress)), mRelayout(std::move(relayout))
{
}

PanelPlacement::~PanelPlacement()
{
	Stop();
}

bool PanelPlacement::Start()
{
	Desktop desktop;
	if (mRequested != PanelMode::kSni) {
		mTrayWatch = std::make_unique<TrayOwnerWatch>([this](unsigned long owner) {
			_Change([owner](Desktop& now) {
				if (now.trayOwner != owner)
					now.traySize.reset();
				now.trayOwner = owner;
			});
		});
		std::string error;
		if (mTrayWatch->Start(&error) != B_OK)
			mTrayWatch.reset();
		else
			desktop.trayOwner = mTrayWatch->Owner();
	}
	// With a tray there the watcher only matters once the tray said its
	// size: it is asked then.
	if (mRequested != PanelMode::kXEmbed && desktop.trayOwner == 0)
		desktop.watcher = SniPanel::WatcherAnswers(mBusAddress, &mBusAnswers);
	PanelPresence presence;
	presence.xDisplay = mTrayWatch != nullptr;
	presence.trayOwner = desktop.trayOwner != 0;
	presence.watcher = desktop.watcher;
	const PanelMode chosen = choose_panel_mode(mRequested, presence);
	{
		std::lock_guard guard(mLock);
		mDesktop = desktop;
	}
	if (chosen == PanelMode::kXEmbed) {
		// Docked once the tray has items to show, at their size.
		mXEmbedWanted = true;
		return true;
	}
	// The items wait on the bus in the own window, so a panel that appears
	// later shows them.
	if (_WaitsOnTheBus()) {
		mSni = std::make_unique<SniPanel>(mWindow, mBusAddress, [this](bool inPanel) {
			_Change([inPanel](Desktop& now) { now.watcher = inPanel; });
		});
	}
	mStartsInPanel = chosen == PanelMode::kSni;
	return mStartsInPanel;
}

void PanelPlacement::Run()
{
	if (mSni)
		mSni->Start(mStartsInPanel);
	Desktop desktop;
	{
		std::lock_guard guard(mLock);
		desktop = mDesktop;
	}
	_Announce(desktop, "");
	mMoves = std::thread([this] { _RunMoves(); });
}

void PanelPlacement::Stop()
{
	{
		std::lock_guard guard(mLock);
		mQuit = true;
		mChanged.notify_all();
	}
	if (mMoves.joinable())
		mMoves.join();
	mWatcherWatch.reset();
	if (mTrayWatch)
		mTrayWatch->Stop();
	// A relayout while the panels go must not dock again.
	mWindow->Perform([this] {
		mStopping = true;
		mXEmbedWanted = false;
	});
	_RetireSni();
	_RetireXEmbed();
}

void PanelPlacement::AddItem(BView* view)
{
	mViews.push_back(view);
	if (mSni)
		mSni->AddItem(view);
}

void PanelPlacement::RemoveItem(BView* view)
{
	mViews.erase(std::remove(mViews.begin(), mViews.end(), view), mViews.end());
	if (mSni)
		mSni->RemoveItem(view);
}

void PanelPlacement::ItemsPlaced()
{
	if (mXEmbed) {
		mXEmbed->KeepUnderIcon();
		return;
	}
	if (!mXEmbedWanted || mStopping || mViews.empty())
		return;
	int32 generation = 0;
	{
		std::lock_guard guard(mLock);
		generation = mIconGeneration;
	}
	mXEmbed = std::make_unique<XEmbedPanel>(mWindow, [this, generation](bool docked, BPoint size) {
		std::lock_guard guard(mLock);
		if (generation != mIconGeneration)
			return;
		if (docked) {
			mDesktop.traySize = size;
		} else {
			mDesktop.iconLost = true;
			mDesktop.traySize.reset();
		}
		mDirty = true;
		mChanged.notify_all();
	});
	std::string error;
	if (mXEmbed->Start(&error) == B_OK)
		return;
	mXEmbedWanted = false;
	if (mWindow->IsHidden())
		mWindow->Show();
	_Change([&error](Desktop& now) { now.dockError = error; });
}

PanelMode PanelPlacement::Now() const
{
	if (mXEmbed && mXEmbed->Docked())
		return PanelMode::kXEmbed;
	return mSni && mSni->InPanel() ? PanelMode::kSni : PanelMode::kWindow;
}

bool PanelPlacement::ActivationFrame(BRect* frame) const
{
	return mSni && mSni->InPanel() && mSni->ActivationFrame(frame);
}

void PanelPlacement::_Change(const std::function<void(Desktop&)>& change)
{
	std::lock_guard guard(mLock);
	change(mDesktop);
	mDirty = true;
	mChanged.notify_all();
}

void PanelPlacement::_RunMoves()
{
	std::unique_lock guard(mLock);
	while (true) {
		mChanged.wait(guard, [this] { return mQuit || mDirty; });
		if (mQuit)
			return;
		mDirty = false;
		guard.unlock();
		_Reconsider();
		guard.lock();
	}
}

void PanelPlacement::_Reconsider()
{
	Desktop desktop;
	{
		std::lock_guard guard(mLock);
		desktop = mDesktop;
		mDesktop.iconLost = false;
		mDesktop.dockError.clear();
	}
	unsigned long iconTray = 0;
	std::optional<BPoint> iconSize;
	mWindow->Perform([&] {
		iconTray = mXEmbed ? mXEmbed->Tray() : 0;
		if (mXEmbed && mXEmbed->Docked())
			iconSize = mXEmbed->IconSize();
	});
	// A tray that let the icon go may be going itself, and another may
	// already be there before the watch says so: the owner is asked now
	// rather than an icon docked again with a tray that dies, or taken
	// from a tray that just came.
	const bool iconGone = desktop.iconLost || !desktop.dockError.empty();
	if (iconGone || (iconTray != 0 && iconTray != desktop.trayOwner))
		_AskTrayOwner(&desktop);
	if (!desktop.dockError.empty())
		mRefusedOwner = desktop.trayOwner;
	if (iconGone || iconTray != desktop.trayOwner) {
		_RetireXEmbed();
	} else if (iconSize.has_value()) {
		// The docked icon's own size is the tray's word, whatever the
		// watch's news wiped.
		desktop.traySize = iconSize;
		std::lock_guard guard(mLock);
		mDesktop.traySize = iconSize;
	}
	// While no items are on the bus nobody tells whether a watcher came.
	if (mRequested == PanelMode::kAuto && !_HasSni()) {
		desktop.watcher = SniPanel::WatcherAnswers(mBusAddress, &mBusAnswers);
		std::lock_guard guard(mLock);
		mDesktop.watcher = desktop.watcher;
	}
	const PanelPresence presence = _Presence(desktop);
	const PanelMode mode = choose_panel_mode(mRequested, presence);
	_MoveTo(mode);
	_FollowWatcher(mode == PanelMode::kXEmbed && mRequested == PanelMode::kAuto &&
	               !tray_shows_strip(presence));
	const std::string prefix = desktop.dockError.empty() ? "" : desktop.dockError + "; ";
	_Announce(desktop, prefix);
}

void PanelPlacement::_FollowWatcher(bool follow)
{
	if (!follow) {
		mWatcherWatch.reset();
		return;
	}
	if (mWatcherWatch)
		return;
	mWatcherWatch = std::make_unique<WatcherWatch>(
	    [this](bool present) { _Change([present](Desktop& now) { now.watcher = present; }); });
	std::string error;
	if (mWatcherWatch->Start(mBusAddress, &error) != B_OK) {
		mWatcherWatch.reset();
		return;
	}
	// One that came before the watch listened.
	if (SniPanel::WatcherAnswers(mBusAddress))
		_Change([](Desktop& now) { now.watcher = true; });
}

void PanelPlacement::_AskTrayOwner(Desktop* desktop)
{
	const unsigned long owner = XEmbedIcon::TrayOwner();
	std::lock_guard guard(mLock);
	if (mDesktop.trayOwner != owner) {
		mDesktop.trayOwner = owner;
		mDesktop.traySize.reset();
	}
	desktop->trayOwner = owner;
	desktop->traySize = mDesktop.traySize;
}

void PanelPlacement::_MoveTo(PanelMode mode)
{
	switch (mode) {
	case PanelMode::kXEmbed:
		_RetireSni();
		mWindow->Perform([this] {
			if (mXEmbed)
				return;
			mXEmbedWanted = true;
			ItemsPlaced();
		});
		return;
	case PanelMode::kSni:
		_RetireXEmbed();
		if (!_HasSni())
			_StartSni(true);
		return;
	case PanelMode::kAuto:
	case PanelMode::kWindow:
		break;
	}
	_RetireXEmbed();
	if (_WaitsOnTheBus() && !_HasSni())
		_StartSni(false);
	_BackToWindow();
}

bool PanelPlacement::_WaitsOnTheBus() const
{
	// Without a session bus auto has the own window to offer, and nothing
	// to say about the bus: only sni asks for it by name.
	return mRequested == PanelMode::kSni || (mRequested == PanelMode::kAuto && mBusAnswers);
}

void PanelPlacement::_StartSni(bool inPanel)
{
	auto panel = std::make_unique<SniPanel>(mWindow, mBusAddress, [this](bool present) {
		_Change([present](Desktop& now) { now.watcher = present; });
	});
	mWindow->Perform([&] {
		panel->Start(inPanel);
		for (BView* view : mViews)
			panel->AddItem(view);
		mSni = std::move(panel);
	});
}

void PanelPlacement::_RetireSni()
{
	SniPanel* panel = nullptr;
	mWindow->Perform([&] { panel = mSni.get(); });
	if (panel == nullptr)
		return;
	// The items leave the bus; those added meanwhile go with the panel.
	panel->Stop();
	std::unique_ptr<SniPanel> gone;
	mWindow->Perform([&] { gone = std::move(mSni); });
}

void PanelPlacement::_RetireXEmbed()
{
	XEmbedPanel* panel = nullptr;
	mWindow->Perform([&] {
		panel = mXEmbed.get();
		mXEmbedWanted = false;
	});
	if (panel == nullptr)
		return;
	{
		std::lock_guard guard(mLock);
		mIconGeneration++;
		mDesktop.iconLost = false;
	}
	panel->Stop();
	std::unique_ptr<XEmbedPanel> gone;
	mWindow->Perform([&] { gone = std::move(mXEmbed); });
}

void PanelPlacement::_BackToWindow()
{
	mWindow->Perform([this] {
		if (mWindow->IsHidden() && Now() == PanelMode::kWindow)
			mWindow->Show();
		if (mRelayout)
			mRelayout();
	});
}

void PanelPlacement::_Announce(Desktop desktop, const std::string& prefix)
{
	PanelMode now = PanelMode::kWindow;
	bool docking = false;
	mWindow->Perform([&] {
		now = Now();
		docking = mXEmbedWanted && now != PanelMode::kXEmbed;
		// Docked since the desktop was read: the icon knows its size.
		if (now == PanelMode::kXEmbed)
			desktop.traySize = mXEmbed->IconSize();
	});
	// A tray asked to dock says where once it has.
	if (docking)
		return;
	const std::string notice =
	    prefix + panel_notice(mRequested, now, mLocation, _Presence(desktop));
	if (notice == mLastNotice)
		return;
	mLastNotice = notice;
	std::fprintf(stderr, "deskbar: %s\n", notice.c_str());
}

PanelPresence PanelPlacement::_Presence(const Desktop& desktop) const
{
	PanelPresence presence;
	presence.xDisplay = mTrayWatch != nullptr;
	presence.trayOwner = desktop.trayOwner != 0 && desktop.trayOwner != mRefusedOwner;
	if (desktop.traySize.has_value()) {
		presence.trayWidth = static_cast<int32>(desktop.traySize->x);
		presence.trayHeight = static_cast<int32>(desktop.traySize->y);
	}
	if (mWindow->Lock()) {
		presence.stripWidth = mWindow->Bounds().IntegerWidth() + 1;
		presence.stripHeight = mWindow->Bounds().IntegerHeight() + 1;
		mWindow->Unlock();
	}
	presence.watcher = desktop.watcher;
	return presence;
}

bool PanelPlacement::_HasSni() const
{
	bool has = false;
	mWindow->Perform([&] { has = mSni != nullptr; });
	return has;
}

} // namespace BPrivate
