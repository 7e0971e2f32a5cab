/*
 * Both Go() overloads lead to _Go(), which waits out an earlier track, offers a self-deleting
 * asynchronous menu to the catcher and, if that declines, starts a MenuTracker. A synchronous call
 * then waits for the chosen item and drops the tracker. mTrackerLock guards only the mTracker
 * pointer and is not held during a wait.
 */
#include <PopUpMenu.h>

#include <Looper.h>
#include <MenuItem.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include "MenuTracker.h"
#include "PopUpMenuCatcher.h"

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu()
{
	_WaitForTrack();
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
	return _Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                          bool async)
{
	return _Go(where, deliversMessage, openAnyway, clickToOpen, async);
}

void BPopUpMenu::SetAsyncAutoDestruct(bool on)
{
	mAutoDestruct = on;
}

bool BPopUpMenu::AsyncAutoDestruct() const
{
	return mAutoDestruct;
}

BMenuItem* BPopUpMenu::_Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                           bool async)
{
	_WaitForTrack();
	// A menu that deletes itself asks nothing of its caller afterwards, so
	// a panel may show it instead.
	if (async && AsyncAutoDestruct() && BPrivate::catch_pop_up_menu(this))
		return nullptr;
	BPrivate::MenuTrackOptions options;
	options.where = where;
	options.deliversMessage = deliversMessage;
	options.openAnyway = openAnyway;
	options.clickToOpen = clickToOpen;
	options.async = async;
	auto tracker = std::make_shared<BPrivate::MenuTracker>(this, options);
	{
		// Stored before Start(), so that a destructor or another Go() running meanwhile finds the
		// track it must wait for.
		std::lock_guard guard(mTrackerLock);
		mTracker = tracker;
	}
	tracker->Start();
	// From here an asynchronous menu may already be gone.
	if (async)
		return nullptr;
	BMenuItem* chosen = tracker->WaitForEnd(BPrivate::window_of_calling_thread());
	_ForgetTracker();
	return chosen;
}

void BPopUpMenu::_WaitForTrack()
{
	// The local copy keeps the tracker alive once the lock is released, even if _ForgetTracker()
	// clears the member during the wait.
	std::shared_ptr<BPrivate::MenuTracker> tracker;
	{
		std::lock_guard guard(mTrackerLock);
		tracker = mTracker;
	}
	if (tracker)
		tracker->WaitForEnd();
}

void BPopUpMenu::_ForgetTracker()
{
	std::lock_guard guard(mTrackerLock);
	mTracker.reset();
}
