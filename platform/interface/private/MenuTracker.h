// Tracks one open pop-up menu tree in a thread of its own: while it runs it
// holds the display server's input grab, so the pointer and the keys come
// here, never through the queue of the window the menu was opened from.
// Each open level of the tree is a borderless floating window showing that
// level's menu; the tracker opens and closes them as the pointer and the
// keys move through the tree, and ends when an item is chosen or the menu
// is dismissed.
#ifndef _MENU_TRACKER_H
#define _MENU_TRACKER_H

#include <Point.h>
#include <Rect.h>
#include <WindowClient.h>

#include "WindowInputQueue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class BMenu;
class BMenuItem;
class BPopUpMenu;
class BWindow;

namespace BPrivate {

struct MenuTrackOptions
{
	// The top menu's left-top corner, screen coordinates.
	BPoint where;
	bool deliversMessage = false;
	bool openAnyway = false;
	// Screen coordinates; invalid for none.
	BRect clickToOpen;
	bool async = false;
};

class MenuTracker : public WindowClient, public std::enable_shared_from_this<MenuTracker>
{
public:
	// How long the pointer rests on an item before its submenu opens.
	static constexpr bigtime_t kSubmenuDelay = 100000;

	MenuTracker(BPopUpMenu* menu, const MenuTrackOptions& options);
	~MenuTracker() override;

	// Takes the input grab at once, then opens the menu in a new thread.
	void Start();

	void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) override;

	// Blocks until the menu has closed; the chosen item, null for none.
	// With a window given, runs its updates meanwhile.
	BMenuItem* WaitForEnd(BWindow* updating = nullptr);

	bool HasEnded() const;
	BPopUpMenu* Menu() const { return mMenu; }
	// The item's frame in screen coordinates while its menu is open;
	// invalid otherwise.
	BRect ItemFrameOnScreen(const BMenuItem* item) const;
	// The menus open now, top first.
	std::vector<BMenu*> OpenMenus() const;

private:
	friend void wait_for_menus_to_settle();

	struct Level
	{
		BMenu* menu;
		BWindow* window;
		BRect frame;
	};

	void _Run();
	// Waits for the next event, or for the pending submenu's moment; false
	// when that moment came instead.
	bool _NextEvent(WindowInputQueue::Event* event);
	void _Handle(const BMessage& event);
	void _PointerMoved(BPoint where);
	void _ButtonsPressed(BPoint where);
	void _ButtonsReleased(BPoint where, bigtime_t when);
	void _KeyTyped(char key);
	void _MoveSelection(int32 step);
	void _EnterSubmenu();
	void _Choose(BMenuItem* item);
	void _Finish(BMenuItem* chosen);

	BMenuItem* _HitTest(BPoint where, int32* level) const;
	void _OpenLevel(BMenu* menu, const BMenuItem* superitem);
	BRect _PlaceLevel(BRect bounds, const BMenuItem* superitem) const;
	void _CloseLevelsFrom(int32 level);
	void _Select(int32 level, BMenuItem* item);
	void _OpenSubmenuOf(int32 level, BMenuItem* item);
	void _ScheduleSubmenu(int32 level, BMenuItem* item);
	void _CancelPendingSubmenu();
	bool _IsIdleLocked() const;

	BPopUpMenu* mMenu;
	MenuTrackOptions mOptions;
	int32 mGrab = -1;

	// Under mLock: the queue, the levels as the settle wait sees them, and
	// the state of the track.
	mutable std::mutex mLock;
	std::condition_variable mChanged;
	std::deque<WindowInputQueue::Event> mEvents;
	std::vector<Level> mLevels;
	bool mBusy = true;
	bool mEnded = false;
	bigtime_t mSubmenuDeadline;
	BMenuItem* mChosen = nullptr;

	// The tracking thread's own.
	bool mDone = false;
	bool mReleasedOnce = false;
	bool mPressedSinceOpen = false;
	bigtime_t mOpenTime = 0;
	int32 mPendingLevel = -1;
	BMenuItem* mPendingItem = nullptr;
};

// The newest menu tree being tracked, null when none is.
std::shared_ptr<MenuTracker> current_menu_tracker();

// Blocks until every tracked menu has handled its input, opened the
// submenus that are due and drawn its windows, and every menu that ended has
// closed (and deleted itself if it does so): what a script waits for before
// its next step.
void wait_for_menus_to_settle();

} // namespace BPrivate

#endif // _MENU_TRACKER_H
