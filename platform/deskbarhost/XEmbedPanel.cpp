/*
 * Joins the tray window to an XEmbedIcon in both directions. A thread of its own reads the
 * window's pixels at an interval and gives them to the icon, while the icon's hooks, in the icon's
 * thread, bring pointer events and dropped colours back to the window. Before each delivery the
 * window is moved to where its pixels show, so root coordinates fit both. Stop ends the pixel
 * thread before the icon, which that thread uses.
 */
#include <XEmbedPanel.h>

#include <ColorDrop.h>
#include <DisplayServer.h>
#include <IconPixmap.h>
#include <Surface.h>
#include <TrayWindow.h>
#include <XEmbedIcon.h>

#include <chrono>
#include <cmath>

namespace BPrivate {

XEmbedPanel::XEmbedPanel(TrayWindow* window, std::function<void(bool, BPoint)> placed)
    : mWindow(window), mPlaced(std::move(placed))
{
}

XEmbedPanel::~XEmbedPanel()
{
	Stop();
}

status_t XEmbedPanel::Start(std::string* error)
{
	XEmbedIcon::Hooks hooks;
	hooks.pointer = [this](uint32 what, BPoint where, uint32 buttons, bool inside) {
		_Pointer(what, where, buttons, inside);
	};
	hooks.docked = [this](bool docked) { _Docked(docked); };
	hooks.resized = [this] {
		if (mDocked && mPlaced)
			mPlaced(true, IconSize());
	};
	hooks.colorDropped = [this](BPoint where, rgb_color color) { _ColorDropped(where, color); };
	mIcon = std::make_unique<XEmbedIcon>(std::move(hooks));
	int32 width = 0;
	int32 height = 0;
	if (mWindow->Lock()) {
		// Bounds are inclusive: 0 to 47 is 48 pixels wide.
		width = mWindow->Bounds().IntegerWidth() + 1;
		height = mWindow->Bounds().IntegerHeight() + 1;
		mWindow->Unlock();
	}
	const status_t status = mIcon->Start(width, height, error);
	if (status != B_OK) {
		mIcon.reset();
		return status;
	}
	mStopping = false;
	mPixelUpdates = std::thread([this] { _RunPixelUpdates(); });
	return B_OK;
}

void XEmbedPanel::Stop()
{
	if (mPixelUpdates.joinable()) {
		{
			// Set under the lock, so the pixel thread cannot miss it between checking mStopping
			// and going to sleep.
			std::lock_guard guard(mTickLock);
			mStopping = true;
			mTickChanged.notify_all();
		}
		// The pixel thread may be waiting for the window's lock, so the caller must not hold it
		// here.
		mPixelUpdates.join();
	}
	if (mIcon)
		mIcon->Stop();
}

unsigned long XEmbedPanel::Tray() const
{
	return mIcon ? mIcon->Tray() : 0;
}

BPoint XEmbedPanel::_StripOrigin() const
{
	// The pixels sit at the icon's left, centred vertically.
	const BRect icon = mIcon->ScreenFrame();
	float height = 0;
	// _TrayUnderIcon comes here with the window locked already; a looper's lock nests.
	if (mWindow->Lock()) {
		height = mWindow->Bounds().Height();
		mWindow->Unlock();
	}
	// Must agree with the icon's drawing: 16 rows in an icon of 24 give (23 - 15) / 2 = 4, the row
	// where the pixels start.
	return BPoint(icon.left, icon.top + std::floor((icon.Height() - height) / 2));
}

void XEmbedPanel::KeepUnderIcon()
{
	if (mDocked)
		mWindow->MoveTo(_StripOrigin());
}

void XEmbedPanel::_Docked(bool docked)
{
	// The exchange lets only a change through, so the same state told twice calls mPlaced once.
	if (mDocked.exchange(docked) == docked)
		return;
	if (docked && !mWindow->IsHidden())
		mWindow->Hide();
	if (mPlaced)
		mPlaced(docked, IconSize());
}

BPoint XEmbedPanel::IconSize() const
{
	const BRect icon = mIcon->ScreenFrame();
	return BPoint(icon.Width() + 1, icon.Height() + 1);
}

int32 XEmbedPanel::_TrayUnderIcon()
{
	int32 token = -1;
	if (mWindow->Lock()) {
		// Where the pixels are, so the items place their menus and popups
		// beside the icon, and a point on the icon is one on the item.
		const BPoint origin = _StripOrigin();
		if (mWindow->Frame().LeftTop() != origin)
			mWindow->MoveTo(origin);
		token = mWindow->_ServerToken();
		mWindow->Unlock();
	}
	return token;
}

void XEmbedPanel::_Pointer(uint32 what, BPoint where, uint32 buttons, bool inside)
{
	if (!mDocked)
		return;
	DisplayServer::Default().DeliverPointerEvent(_TrayUnderIcon(), what, where, buttons, inside);
}

void XEmbedPanel::_ColorDropped(BPoint where, rgb_color color)
{
	if (!mDocked)
		return;
	DisplayServer::Default().DeliverDrop(_TrayUnderIcon(), color_drop_message(color), where);
}

void XEmbedPanel::_RunPixelUpdates()
{
	std::unique_lock guard(mTickLock);
	while (!mStopping) {
		// Not held while the window is locked and read, so Stop can set mStopping meanwhile.
		guard.unlock();
		int32 token = -1;
		BRect bounds;
		if (mWindow->Lock()) {
			token = mWindow->_ServerToken();
			bounds = mWindow->Bounds();
			mWindow->Unlock();
		}
		Surface pixels;
		if (DisplayServer::Default().ReadWindow(token, &pixels) == B_OK)
			mIcon->SetPixels(IconPixmap::FromWindow(pixels, bounds));
		guard.lock();
		// Sleeps for the interval, but Stop's notify ends it at once.
		mTickChanged.wait_for(guard, std::chrono::milliseconds(kPixelsIntervalMilliseconds),
		                      [this] { return mStopping; });
	}
}

} // namespace BPrivate
