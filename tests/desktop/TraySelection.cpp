/*
 * Asks the X server over a short-lived connection who owns the tray selection; an unreachable
 * display counts as unowned.
 */
#include "TraySelection.h"

#include <X11/Xlib.h>

bool tray_selection_owned(const std::string& displayName)
{
	Display* display = XOpenDisplay(displayName.c_str());
	if (display == nullptr)
		return false;
	const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
	const bool owned = XGetSelectionOwner(display, selection) != None;
	XCloseDisplay(display);
	return owned;
}
