// The tray docked in the panel's system tray: the tray window hidden, its
// pixels shown by an XEmbedIcon, the pointer on the icon delivered to the
// tray window, which is kept where its pixels are on the screen so that the
// items' menus and popups open beside the icon; a colour dropped on the
// icon is dropped on the item under it, as on the tray window. When the
// tray goes, where the tray window goes is its placement's to say.
//
// Stop from a thread other than the tray window's.
#ifndef _XEMBED_PANEL_H
#define _XEMBED_PANEL_H

#include <GraphicsDefs.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace BPrivate {

class TrayWindow;
class XEmbedIcon;

class XEmbedPanel
{
public:
	static constexpr int32 kPixelsIntervalMilliseconds = 250;

	// placed(true, size) once docked at the size the tray gave, and again
	// whenever the tray resizes the icon; placed(false, ...) once the tray
	// went. Called from the icon's thread.
	XEmbedPanel(TrayWindow* window, std::function<void(bool docked, BPoint size)> placed);
	~XEmbedPanel();

	XEmbedPanel(const XEmbedPanel&) = delete;
	XEmbedPanel& operator=(const XEmbedPanel&) = delete;

	[[nodiscard]] status_t Start(std::string* error);
	void Stop();

	bool Docked() const { return mDocked; }
	// The tray the icon asked to dock with; 0 when it could not ask.
	unsigned long Tray() const;
	// The size the tray gave the icon.
	BPoint IconSize() const;
	// In the tray window's thread, after the host placed the window: back
	// under the icon while docked.
	void KeepUnderIcon();

private:
	void _Pointer(uint32 what, BPoint where, uint32 buttons, bool inside);
	void _ColorDropped(BPoint where, rgb_color color);
	// The tray window's token, the window moved under the icon first.
	int32 _TrayUnderIcon();
	void _Docked(bool docked);
	BPoint _StripOrigin() const;
	void _RunPixelUpdates();

	TrayWindow* mWindow;
	std::function<void(bool, BPoint)> mPlaced;
	std::unique_ptr<XEmbedIcon> mIcon;
	std::atomic<bool> mDocked{false};

	std::mutex mTickLock;
	std::condition_variable mTickChanged;
	bool mStopping = false;
	std::thread mPixelUpdates;
};

} // namespace BPrivate

#endif // _XEMBED_PANEL_H
