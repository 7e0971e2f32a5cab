/*
 * Runs an open pop-up menu and its submenus on a thread of its own. Start() grabs the input and
 * starts the thread; DeliverInput() queues grabbed events, and _Run() takes them one at a time
 * until _Finish() records a choice or none. mLevels is the stack of open menus, the root first and
 * the deepest last, each in its own window. Only the tracker's thread changes that stack, under
 * mLock, so this thread reads it unlocked while other threads must lock. A registry keeps each
 * tracker reachable until its cleanup is over.
 */
#include "MenuTracker.h"

#include <AppDefs.h>
#include <Clock.h>
#include <DisplayServer.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <Window.h>

#include "MenuLook.h"

#include <algorithm>
#include <thread>

namespace BPrivate {

namespace {

// The window avoids focus and front, so opening a menu does not take the keyboard from the window
// in use; keys reach the menu through the input grab.
constexpr uint32 kMenuWindowFlags = B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE |
                                    B_NOT_MINIMIZABLE | B_NOT_RESIZABLE | B_AVOID_FOCUS |
                                    B_AVOID_FRONT;
// How often a synchronous Go() lets its window redraw.
constexpr bigtime_t kUpdateInterval = 50000;

// Every tracker from its start until it has closed and cleaned up.
struct TrackerRegistry
{
	// May be held while a tracker's mLock is taken, as HasEnded() does below. Never take it with
	// an mLock held, or the two orders can deadlock.
	std::mutex lock;
	std::condition_variable changed;
	std::vector<std::shared_ptr<MenuTracker>> trackers;
};

TrackerRegistry& registry()
{
	static TrackerRegistry instance;
	return instance;
}

// Accepts null, so hit tests and selections can be passed unchecked. IsEnabled() also covers a
// disabled menu.
bool is_selectable(const BMenuItem* item)
{
	return item != nullptr && item->IsEnabled() &&
	       dynamic_cast<const BSeparatorItem*>(item) == nullptr;
}

bool is_separator(const BMenuItem* item)
{
	return dynamic_cast<const BSeparatorItem*>(item) != nullptr;
}

} // namespace

void MenuTracker::Start()
{
	// The thread's lambda holds this reference, so the tracker lives until _Run() returns even if
	// its starter drops it.
	std::shared_ptr<MenuTracker> self = shared_from_this();
	{
		TrackerRegistry& trackers = registry();
		std::lock_guard guard(trackers.lock);
		trackers.trackers.push_back(self);
	}
	// Grabbed before Go() returns: the release of the button that opened
	// the menu must reach the menu, whenever its thread gets going.
	mGrab = DisplayServer::Default().GrabInput(self);
	std::thread([self] { self->_Run(); }).detach();
}

MenuTracker::MenuTracker(BPopUpMenu* menu, const MenuTrackOptions& options)
    : mMenu(menu), mOptions(options), mSubmenuDeadline(B_INFINITE_TIMEOUT)
{
}

MenuTracker::~MenuTracker() = default;

// Takes ownership of event in every case. After the end it is dropped; queued is declared before
// the guard, so it is then destroyed once mLock is free again.
void MenuTracker::DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done)
{
	WindowInputQueue::Event queued(std::unique_ptr<BMessage>(event), std::move(done));
	std::lock_guard guard(mLock);
	if (mEnded)
		return;
	mEvents.push_back(std::move(queued));
	mChanged.notify_all();
}

// Blocks until the tracker ends and returns the chosen item, null for none. With a window to
// update, it wakes at least every 50000 microseconds, about 20 times a second, to let that window
// redraw.
BMenuItem* MenuTracker::WaitForEnd(BWindow* updating)
{
	std::unique_lock guard(mLock);
	while (!mEnded) {
		if (updating == nullptr) {
			mChanged.wait(guard);
			continue;
		}
		const bigtime_t deadline = system_time() + kUpdateInterval;
		if (process_clock_wait_until(mChanged, guard, deadline) == B_TIMED_OUT) {
			// Redrawing with mLock held would stall the tracker's thread and DeliverInput().
			// mEnded is checked again once the lock is back.
			guard.unlock();
			updating->UpdateIfNeeded();
			guard.lock();
		}
	}
	return mChosen;
}

bool MenuTracker::HasEnded() const
{
	std::lock_guard guard(mLock);
	return mEnded;
}

// Adds the menu's place on the screen to the item's frame: an item 20 below the top of a menu
// opened at 100 starts at 120. An item whose menu is not open gives a default BRect.
BRect MenuTracker::ItemFrameOnScreen(const BMenuItem* item) const
{
	std::lock_guard guard(mLock);
	for (const Level& level : mLevels) {
		if (item->Menu() == level.menu) {
			BRect frame = item->Frame();
			frame.OffsetBy(level.frame.left, level.frame.top);
			return frame;
		}
	}
	return BRect();
}

std::vector<BMenu*> MenuTracker::OpenMenus() const
{
	std::lock_guard guard(mLock);
	std::vector<BMenu*> menus;
	for (const Level& level : mLevels)
		menus.push_back(level.menu);
	return menus;
}

void MenuTracker::_Run()
{
	rename_thread(find_thread(nullptr), "popup");
	mOpenTime = system_time();
	_OpenLevel(mMenu, nullptr);
	while (!mDone) {
		WindowInputQueue::Event event;
		if (_NextEvent(&event))
			_Handle(*event.message);
		else
			_OpenSubmenuOf(mPendingLevel, mPendingItem);
		// The event's latch is released here, once it has been handled.
	}
	// Closed before mEnded is set, so whoever WaitForEnd() wakes finds the menus already out of
	// their windows.
	_CloseLevelsFrom(0);
	DisplayServer::Default().ReleaseInputGrab(mGrab);

	// Read before mEnded is set: from then on a synchronous caller may go on and delete its menu.
	BPopUpMenu* menu = mMenu;
	const bool destroy = mOptions.async && menu->AsyncAutoDestruct();
	{
		std::lock_guard guard(mLock);
		mEnded = true;
		// Events that came in after the last one handled are discarded along with their latches,
		// so nobody waits on them.
		mEvents.clear();
		mChanged.notify_all();
	}
	// Nothing of the menu is touched after this, in this thread or in Go().
	if (destroy) {
		menu->_ForgetTracker();
		delete menu;
	}
	TrackerRegistry& trackers = registry();
	std::lock_guard guard(trackers.lock);
	auto self = std::find(trackers.trackers.begin(), trackers.trackers.end(), shared_from_this());
	if (self != trackers.trackers.end())
		trackers.trackers.erase(self);
	trackers.changed.notify_all();
}

// Returns true with the next event, or false when the submenu delay ran out with nothing queued. A
// queued event wins over an expired deadline, since it may change what is to open.
bool MenuTracker::_NextEvent(WindowInputQueue::Event* event)
{
	std::unique_lock guard(mLock);
	// Between here and the next mBusy = true the tracker counts as idle; the notification wakes
	// wait_for_menus_to_settle() to look again.
	mBusy = false;
	mChanged.notify_all();
	while (mEvents.empty()) {
		if (mSubmenuDeadline != B_INFINITE_TIMEOUT && system_time() >= mSubmenuDeadline)
			break;
		if (process_clock_wait_until(mChanged, guard, mSubmenuDeadline) == B_TIMED_OUT)
			break;
	}
	mBusy = true;
	if (mEvents.empty()) {
		// Cleared so that one delay is reported once.
		mSubmenuDeadline = B_INFINITE_TIMEOUT;
		return false;
	}
	*event = std::move(mEvents.front());
	mEvents.pop_front();
	return true;
}

void MenuTracker::_Handle(const BMessage& event)
{
	BPoint where;
	event.FindPoint(input_field::kScreenWhere, &where);
	int32 buttons = 0;
	event.FindInt32(input_field::kButtons, &buttons);
	switch (event.what) {
	case B_MOUSE_MOVED:
		_PointerMoved(where);
		break;
	case B_MOUSE_DOWN:
		_ButtonsPressed(where);
		break;
	case B_WINDOW_ACTIVATED: {
		// Another program has the keyboard now: the menu closes, as it does
		// for a click outside it.
		bool active = true;
		// An event without the field counts as active and leaves the menu open.
		event.FindBool(input_field::kActive, &active);
		if (!active)
			_Finish(nullptr);
		break;
	}
	case B_MOUSE_UP:
		// Only the release of the last button counts; with two held down, letting go of one does
		// nothing.
		if (buttons == 0) {
			// The time of the event is preferred to the time of handling, so a slow thread does
			// not make a quick click look long.
			int64 when = system_time();
			event.FindInt64(input_field::kWhen, &when);
			_ButtonsReleased(where, when);
		}
		break;
	case B_KEY_DOWN: {
		const char* bytes = nullptr;
		if (event.FindString(input_field::kBytes, &bytes) == B_OK && bytes[0] != '\0')
			_KeyTyped(bytes[0]);
		break;
	}
	}
}

void MenuTracker::_PointerMoved(BPoint where)
{
	int32 level = -1;
	BMenuItem* item = _HitTest(where, &level);
	if (level < 0) {
		// Off every menu: the deepest one shows no selection.
		_CancelPendingSubmenu();
		_Select(static_cast<int32>(mLevels.size()) - 1, nullptr);
		return;
	}
	// Borders and separators change nothing: the pointer crosses them on
	// its way into a submenu.
	if (item == nullptr || is_separator(item))
		return;
	const int32 next = level + 1;
	// Deeper menus close as the pointer moves to another item, but the submenu of the item under
	// it stays, losing only its own submenus.
	if (next < static_cast<int32>(mLevels.size())) {
		const bool keepsSubmenu = item != nullptr && item->Submenu() == mLevels[next].menu;
		_CloseLevelsFrom(keepsSubmenu ? next + 1 : next);
	}
	_Select(level, item);
	if (item != nullptr && item->Submenu() != nullptr && next >= static_cast<int32>(mLevels.size()))
		_ScheduleSubmenu(level, item);
	else
		_CancelPendingSubmenu();
}

void MenuTracker::_ButtonsPressed(BPoint where)
{
	int32 level = -1;
	_HitTest(where, &level);
	if (level < 0) {
		_Finish(nullptr);
		return;
	}
	mPressedSinceOpen = true;
}

// Over a menu, a release chooses an item or opens its submenu; elsewhere it closes everything,
// unless it ends the opening click. That click may end before _Run() sets mOpenTime: the
// difference is then negative and still counts as soon.
void MenuTracker::_ButtonsReleased(BPoint where, bigtime_t when)
{
	// True only for the first release, and only if no button was pressed on a menu before it.
	const bool openingRelease = !mPressedSinceOpen && !mReleasedOnce;
	mReleasedOnce = true;
	int32 level = -1;
	BMenuItem* item = _HitTest(where, &level);
	if (level >= 0) {
		if (item != nullptr && item->Submenu() != nullptr)
			_OpenSubmenuOf(level, item);
		else if (is_selectable(item))
			_Choose(item);
		// A border, a separator or a disabled item: the menu stays open.
		return;
	}
	// The release of the opening click keeps the menu open when it comes
	// inside the click-to-open area, soon, or when asked to.
	const bool staysOpen =
	    openingRelease &&
	    (mOptions.openAnyway ||
	     (mOptions.clickToOpen.IsValid() && mOptions.clickToOpen.Contains(where)) ||
	     when - mOpenTime <= DisplayServer::kClickSpeed);
	if (!staysOpen)
		_Finish(nullptr);
}

void MenuTracker::_KeyTyped(char key)
{
	switch (key) {
	case B_ESCAPE:
		_Finish(nullptr);
		break;
	case B_UP_ARROW:
		_MoveSelection(-1);
		break;
	case B_DOWN_ARROW:
		_MoveSelection(1);
		break;
	case B_RIGHT_ARROW:
		_EnterSubmenu();
		break;
	case B_LEFT_ARROW:
		// The root menu stays open; only submenus close this way.
		if (mLevels.size() > 1)
			_CloseLevelsFrom(static_cast<int32>(mLevels.size()) - 1);
		break;
	case B_RETURN: {
		BMenuItem* selected = mLevels.back().menu->CurrentSelection();
		if (selected != nullptr && selected->Submenu() != nullptr)
			_EnterSubmenu();
		else if (is_selectable(selected))
			_Choose(selected);
		break;
	}
	}
}

// Steps through the deepest open menu. With nothing selected the start lies just outside the list:
// -1 going down, count going up. With 3 items, up gives (3 - 1 + 3) % 3 = 2, the last, and down
// from item 2 gives (2 + 1 + 3) % 3 = 0. Adding count keeps the remainder from going negative.
void MenuTracker::_MoveSelection(int32 step)
{
	_CancelPendingSubmenu();
	const int32 level = static_cast<int32>(mLevels.size()) - 1;
	BMenu* menu = mLevels[level].menu;
	const int32 count = menu->CountItems();
	if (count == 0)
		return;
	BMenuItem* selected = menu->CurrentSelection();
	int32 index = selected != nullptr ? menu->IndexOf(selected) : (step > 0 ? -1 : count);
	// Round the menu once at most, over separators and disabled items.
	for (int32 tried = 0; tried < count; tried++) {
		index = (index + step + count) % count;
		if (is_selectable(menu->ItemAt(index))) {
			_Select(level, menu->ItemAt(index));
			return;
		}
	}
}

// The submenu is newly opened and its selection was cleared when it last closed, so the step down
// lands on its first selectable item.
void MenuTracker::_EnterSubmenu()
{
	const int32 level = static_cast<int32>(mLevels.size()) - 1;
	BMenuItem* selected = mLevels[level].menu->CurrentSelection();
	if (selected == nullptr || selected->Submenu() == nullptr || !selected->IsEnabled())
		return;
	_OpenSubmenuOf(level, selected);
	if (static_cast<int32>(mLevels.size()) > level + 1)
		_MoveSelection(1);
}

void MenuTracker::_Choose(BMenuItem* item)
{
	// Without deliversMessage nothing is sent or marked here; the item is still what WaitForEnd()
	// returns.
	if (mOptions.deliversMessage) {
		// The item's menu is drawn by its window's thread; marks change
		// under that window's lock.
		BWindow* window = nullptr;
		for (const Level& level : mLevels) {
			if (level.menu == item->Menu())
				window = level.window;
		}
		if (window != nullptr && window->Lock()) {
			item->Invoke();
			window->Unlock();
		}
	}
	_Finish(item);
}

void MenuTracker::_Finish(BMenuItem* chosen)
{
	// This locks mLock itself, so it has to come before the guard.
	_CancelPendingSubmenu();
	std::lock_guard guard(mLock);
	mChosen = chosen;
	// The loop in _Run() stops after the current event; the windows are closed there, not here.
	mDone = true;
}

// Searches from the deepest menu up, so a submenu overlapping its parent wins. A null item with a
// level set means a part of the menu without an item; level -1 means off every menu.
BMenuItem* MenuTracker::_HitTest(BPoint where, int32* level) const
{
	for (int32 index = static_cast<int32>(mLevels.size()) - 1; index >= 0; index--) {
		const Level& open = mLevels[index];
		if (!open.frame.Contains(where))
			continue;
		*level = index;
		return open.menu->_ItemAt(where - open.frame.LeftTop());
	}
	*level = -1;
	return nullptr;
}

void MenuTracker::_OpenLevel(BMenu* menu, const BMenuItem* superitem)
{
	// The layout sets the menu's bounds, which the placement below needs.
	menu->_LayoutItems();
	const BRect frame = _PlaceLevel(menu->Bounds(), superitem);
	const char* name = menu->Name();
	auto* window = new BWindow(frame, name != nullptr ? name : "menu", B_NO_BORDER_WINDOW_LOOK,
	                           B_FLOATING_ALL_WINDOW_FEEL, kMenuWindowFlags);
	window->AddChild(menu);
	// The first Show() hands the window's lock to its own thread.
	window->Show();
	std::lock_guard guard(mLock);
	mLevels.push_back({menu, window, frame});
}

// A root menu opens at the requested point, a submenu beside its parent. On a screen ending at
// 1023, a root menu 200 wide asked for at 900 would reach 1100, so it opens at 700. A submenu 80
// wide with no room right of a parent starting at 100 goes to 19 and ends at 99.
BRect MenuTracker::_PlaceLevel(BRect bounds, const BMenuItem* superitem) const
{
	const BRect screen = DisplayServer::Default().ScreenFrame();
	const float width = bounds.Width();
	const float height = bounds.Height();
	float left = mOptions.where.x;
	float top = mOptions.where.y;
	float leftIfNoRoom = left - width;
	if (superitem != nullptr) {
		const BRect parent = mLevels.back().frame;
		left = parent.right + 1;
		top = parent.top + superitem->Frame().top - menu_look::kBorder;
		leftIfNoRoom = parent.left - 1 - width;
	}
	// A menu that would leave the screen opens the other way; one that fits
	// neither way is pushed back onto the screen.
	if (left + width > screen.right)
		left = leftIfNoRoom;
	if (superitem == nullptr && top + height > screen.bottom)
		top = top - height;
	// The outer max wins for a menu larger than the screen, keeping its top left corner visible.
	left = std::max(screen.left, std::min(left, screen.right - width));
	top = std::max(screen.top, std::min(top, screen.bottom - height));
	return BRect(left, top, left + width, top + height);
}

// Closes from the deepest level up to and including first, so no submenu outlives its parent's
// window.
void MenuTracker::_CloseLevelsFrom(int32 first)
{
	while (static_cast<int32>(mLevels.size()) > std::max<int32>(first, 0)) {
		Level level;
		{
			// The level leaves the list before its window quits, so other threads reading mLevels
			// under mLock do not pick up a window about to go.
			std::lock_guard guard(mLock);
			level = mLevels.back();
			mLevels.pop_back();
		}
		if (level.window->Lock()) {
			level.menu->_Select(nullptr);
			// The menu belongs to its item or its creator; taking it out first keeps the quitting
			// window from deleting it.
			level.window->RemoveChild(level.menu);
			level.window->Quit();
		}
	}
	if (mPendingLevel >= static_cast<int32>(mLevels.size()))
		_CancelPendingSubmenu();
}

void MenuTracker::_Select(int32 level, BMenuItem* item)
{
	if (level < 0 || level >= static_cast<int32>(mLevels.size()))
		return;
	Level& open = mLevels[level];
	if (open.menu->CurrentSelection() == item)
		return;
	if (open.window->Lock()) {
		open.menu->_Select(item);
		open.window->Unlock();
	}
}

void MenuTracker::_OpenSubmenuOf(int32 level, BMenuItem* item)
{
	// Clears mPendingLevel and mPendingItem, which _Run() passes in; they arrive by value, so
	// level and item still hold.
	_CancelPendingSubmenu();
	if (level < 0 || level >= static_cast<int32>(mLevels.size()) || item == nullptr ||
	    item->Submenu() == nullptr || !item->IsEnabled() || item->Menu() != mLevels[level].menu)
		return;
	const int32 next = level + 1;
	if (next < static_cast<int32>(mLevels.size()) && mLevels[next].menu == item->Submenu())
		return;
	// Afterwards the parent is the last level, which _PlaceLevel() relies on to put the submenu
	// beside it.
	_CloseLevelsFrom(next);
	_Select(level, item);
	_OpenLevel(item->Submenu(), item);
}

void MenuTracker::_ScheduleSubmenu(int32 level, BMenuItem* item)
{
	// Moving about within the same item must not restart the delay, or the submenu would open only
	// once the pointer rests.
	if (mPendingItem == item && mPendingLevel == level)
		return;
	mPendingLevel = level;
	mPendingItem = item;
	// Only the deadline needs the lock, as _IsIdleLocked() reads it from other threads.
	std::lock_guard guard(mLock);
	mSubmenuDeadline = system_time() + kSubmenuDelay;
}

void MenuTracker::_CancelPendingSubmenu()
{
	mPendingLevel = -1;
	mPendingItem = nullptr;
	std::lock_guard guard(mLock);
	mSubmenuDeadline = B_INFINITE_TIMEOUT;
}

// Call with mLock held. A submenu delay still running counts as idle; one that has run out does
// not, because the submenu is about to open.
bool MenuTracker::_IsIdleLocked() const
{
	if (mEnded)
		return true;
	if (mBusy || !mEvents.empty())
		return false;
	return mSubmenuDeadline == B_INFINITE_TIMEOUT || system_time() < mSubmenuDeadline;
}

std::shared_ptr<MenuTracker> current_menu_tracker()
{
	TrackerRegistry& trackers = registry();
	std::lock_guard guard(trackers.lock);
	// Newest first, skipping trackers that have ended but are still cleaning up.
	for (auto tracker = trackers.trackers.rbegin(); tracker != trackers.trackers.rend();
	     ++tracker) {
		if (!(*tracker)->HasEnded())
			return *tracker;
	}
	return nullptr;
}

void wait_for_menus_to_settle()
{
	TrackerRegistry& trackers = registry();
	std::vector<std::shared_ptr<MenuTracker>> running;
	{
		std::lock_guard guard(trackers.lock);
		// The copies keep the trackers alive while the registry is unlocked, so their threads can
		// still take themselves off the list.
		running = trackers.trackers;
	}
	std::vector<BWindow*> windows;
	for (const std::shared_ptr<MenuTracker>& tracker : running) {
		std::unique_lock guard(tracker->mLock);
		tracker->mChanged.wait(guard, [&tracker] { return tracker->_IsIdleLocked(); });
		for (const MenuTracker::Level& level : tracker->mLevels)
			windows.push_back(level.window);
	}
	// An idle tracker changes no window until its next event.
	for (BWindow* window : windows)
		wait_for_looper_idle(window);
	// Ended trackers clean up (and may delete their menus) last of all.
	std::unique_lock guard(trackers.lock);
	// A tracker erases itself after deleting its menu, so once no ended tracker is listed that
	// cleanup is done.
	trackers.changed.wait(guard, [&trackers] {
		return std::all_of(
		    trackers.trackers.begin(), trackers.trackers.end(),
		    [](const std::shared_ptr<MenuTracker>& tracker) { return !tracker->HasEnded(); });
	});
}

} // namespace BPrivate
