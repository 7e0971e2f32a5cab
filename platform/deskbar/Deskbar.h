// The application's side of the Deskbar: where it is, how large it is, and
// the items in its tray. Every call is a request to the Deskbar host. From
// another process it travels over the host's socket, and a host is started
// when none runs; inside the host's own process (an item's code) it is
// answered directly, also from the tray window's thread with the window
// locked.
#ifndef _DESKBAR_H
#define _DESKBAR_H

#include <Rect.h>
#include <SupportDefs.h>

struct entry_ref;

enum deskbar_location {
	B_DESKBAR_TOP = 0,
	B_DESKBAR_BOTTOM = 1,
	B_DESKBAR_LEFT_TOP = 2,
	B_DESKBAR_RIGHT_TOP = 3,
	B_DESKBAR_LEFT_BOTTOM = 4,
	B_DESKBAR_RIGHT_BOTTOM = 5,
};

class BDeskbar
{
public:
	BDeskbar();
	~BDeskbar();

	bool IsRunning() const;

	// The tray window's frame in screen coordinates; BRect(0, 0, 0, 0) when
	// the host cannot be reached.
	BRect Frame() const;
	// B_DESKBAR_RIGHT_TOP, expanded, when the host cannot be reached.
	deskbar_location Location(bool* isExpanded = nullptr) const;
	// Moves the tray and lays its items out again, even when nothing changed.
	// Expansion is kept for the two upper corners only.
	status_t SetLocation(deskbar_location location, bool expanded = false);

	bool HasItem(const char* name) const;
	// Loads the item of the executable ref names and adds the view its
	// instantiate_deskbar_item returns. B_ERROR when the executable's item is
	// already loaded, has no such function, returns no view, returns a view
	// taller than the tray allows, or one named like an item already there.
	// With a null id the status is the result; with one, the item's id.
	// From another process, when no host answers and none can be started,
	// the application has nowhere to show its item: the call says why in one
	// line on stderr and ends the process with status 1.
	status_t AddItem(entry_ref* addon, int32* id = nullptr);
	// Removes and destroys the last added item whose view has that name.
	// When asked from an item's own window thread, that happens once the
	// current message has been handled.
	status_t RemoveItem(const char* name);
};

#endif // _DESKBAR_H
