// The tray as an icon docked in the panel's system tray: an X window of its
// own, handed to the owner of _NET_SYSTEM_TRAY_S<screen> (System Tray
// Protocol opcode 0, then XEmbed), showing the tray's pixels 1:1 at the
// size the tray gives, vertically centred. Pointer events on it are handed
// to the hooks in root coordinates, and so are colours other programs drop
// on it (XDND). SDL has no call to send the dock request
// or to read the tray selection, so this speaks Xlib; one thread serves the
// connection, SetPixels may come from any.
#ifndef _XEMBED_ICON_H
#define _XEMBED_ICON_H

#include <GraphicsDefs.h>
#include <IconPixmap.h>
#include <Point.h>
#include <Rect.h>
#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>

namespace BPrivate {

class XEmbedIcon
{
public:
	struct Hooks
	{
		// B_MOUSE_MOVED, B_MOUSE_DOWN or B_MOUSE_UP at a root point; inside
		// false once the pointer left the icon.
		std::function<void(uint32 what, BPoint where, uint32 buttons, bool inside)> pointer;
		// Docked (the tray took the window and said its size, or did not
		// within a moment) or undocked (the tray went).
		std::function<void(bool docked)> docked;
		// The tray gave the docked icon another size.
		std::function<void()> resized;
		// A colour dropped at a root point.
		std::function<void(BPoint where, rgb_color color)> colorDropped;
	};

	explicit XEmbedIcon(Hooks hooks);
	~XEmbedIcon();

	XEmbedIcon(const XEmbedIcon&) = delete;
	XEmbedIcon& operator=(const XEmbedIcon&) = delete;

	// Whether some client owns the system tray selection of the display's
	// default screen ($DISPLAY when display is null).
	static bool TrayOwned(const char* display = nullptr);
	// That owner's window, 0 for none.
	static unsigned long TrayOwner(const char* display = nullptr);

	// Opens the display, makes the icon window of that size and asks the
	// tray to dock it. B_ERROR with error saying why.
	[[nodiscard]] status_t Start(int32 width, int32 height, std::string* error);
	void Stop();

	// The pixels to show; drawn by the connection's thread.
	void SetPixels(const IconPixmap& pixels);
	// The icon on the screen, as the tray placed and sized it.
	BRect ScreenFrame() const;
	// The window's X id, 0 before Start.
	unsigned long Window() const;
	// The tray it asked to dock with, 0 before Start.
	unsigned long Tray() const;

private:
	struct State;
	std::unique_ptr<State> mState;
};

} // namespace BPrivate

#endif // _XEMBED_ICON_H
