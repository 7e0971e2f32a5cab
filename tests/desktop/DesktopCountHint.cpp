/*
 * Opens a connection to the named display, writes two cardinals on its root window and keeps the
 * connection until destruction.
 */
#include "DesktopCountHint.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

void set_cardinal(Display* display, const char* name, long value)
{
	// Xlib takes format 32 data as an array of long, even where long has 64 bits.
	XChangeProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False),
	                XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&value), 1);
}

} // namespace

bool DesktopCountHint::Set(const std::string& displayName)
{
	Display* display = XOpenDisplay(displayName.c_str());
	if (display == nullptr)
		return false;
	set_cardinal(display, "_NET_NUMBER_OF_DESKTOPS", 1);
	set_cardinal(display, "_NET_CURRENT_DESKTOP", 0);
	XSync(display, False);
	mDisplay = display;
	return true;
}

DesktopCountHint::~DesktopCountHint()
{
	if (mDisplay != nullptr)
		XCloseDisplay(static_cast<Display*>(mDisplay));
}
