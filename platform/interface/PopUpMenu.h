// A menu opened on its own at a point of the screen, such as a context
// menu. Go() shows it with its top-left at `where` (screen coordinates,
// moved to stay on the screen) and tracks the pointer and the keyboard in a
// thread of its own ("popup") until an item is chosen or the menu is
// dismissed.
//
// Synchronous, Go() returns the chosen item (null for none) once the menu
// has closed; asynchronous, it returns null at once. With deliversMessage
// the chosen item is invoked before the menu closes. The release of the
// button that opened the menu closes it unless it happens inside
// clickToOpen (screen coordinates), comes soon after the opening, or
// openAnyway is set: the menu then stays open until a click.
#ifndef _POP_UP_MENU_H
#define _POP_UP_MENU_H

#include <Menu.h>
#include <Point.h>
#include <Rect.h>

#include <atomic>
#include <memory>
#include <mutex>

class BPopUpMenu : public BMenu
{
public:
	BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
	           menu_layout layout = B_ITEMS_IN_COLUMN);
	// Waits for a track still running first.
	virtual ~BPopUpMenu();

	BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
	              bool async = false);
	BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
	              bool async = false);

	// With async tracks: the tracking thread deletes the menu once it has
	// closed, after it last touched it.
	void SetAsyncAutoDestruct(bool on);
	bool AsyncAutoDestruct() const;

private:
	friend class BPrivate::MenuTracker;

	BMenuItem* _Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
	               bool async);
	void _WaitForTrack();
	void _ForgetTracker();

	std::atomic<bool> mAutoDestruct{false};
	std::mutex mTrackerLock;
	std::shared_ptr<BPrivate::MenuTracker> mTracker;
};

#endif // _POP_UP_MENU_H
