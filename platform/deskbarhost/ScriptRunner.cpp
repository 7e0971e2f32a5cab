/*
 * Plays a script against the tray host and the display server as if a person were at the pointer
 * and keyboard. Run parses each line and hands it to Execute, which moves the pointer, presses,
 * types, drops or sends messages, or writes pictures and menu dumps; the first line that fails
 * ends the script. The steps that act on the windows end in _Settle, which waits until timers,
 * windows, menus and closing alerts have come to rest, so the next line meets a finished state.
 * Script time passes through _AdvanceClock, and item views are touched only inside _WithItemView,
 * under the tray window's lock.
 */
#include <ScriptRunner.h>

#include <Alert.h>
#include <AppDefs.h>
#include <Clock.h>
#include <DataIO.h>
#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <MenuTracker.h>
#include <Message.h>
#include <MessageRunner.h>
#include <PeriodicWorker.h>
#include <PopUpMenu.h>
#include <Surface.h>
#include <TrayWindow.h>
#include <TypeConstants.h>
#include <View.h>
#include <Window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/stat.h>

namespace BPrivate {

namespace {

constexpr bigtime_t kMicrosecondsPerMillisecond = 1000;

// The part of the window's pixels that rect (window coordinates) covers.
status_t crop(const Surface& window, BRect rect, Surface* into)
{
	const int32 left = static_cast<int32>(std::floor(rect.left));
	const int32 top = static_cast<int32>(std::floor(rect.top));
	// The edges of a BRect are inclusive, so its width is one less than the pixels it covers: from
	// 10 to 25 is 16 pixels.
	const int32 width = rect.IntegerWidth() + 1;
	const int32 height = rect.IntegerHeight() + 1;
	// Nothing is clipped: a rect that sticks out of the window is refused, and `into` stays as it
	// was.
	if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > window.Width() ||
	    top + height > window.Height())
		return B_BAD_VALUE;
	into->SetSize(width, height);
	// Copied row by row, as a row of the window is usually longer than a row of the part.
	for (int32 y = 0; y < height; y++)
		std::memcpy(into->Row(y), window.PixelAt(left, top + y),
		            static_cast<size_t>(width) * Surface::kBytesPerPixel);
	return B_OK;
}

// Rounded down to a whole pixel: edges at 10 and 25 give 17, not 17.5.
BPoint centre_of(BRect frame)
{
	return BPoint(std::floor((frame.left + frame.right) / 2),
	              std::floor((frame.top + frame.bottom) / 2));
}

// One line per item, two blanks deeper per level, submenus whether open or not.
void dump_menu(const BMenu* menu, int32 depth, std::ostream& out)
{
	const std::string indent(2 * depth, ' ');
	for (int32 index = 0; index < menu->CountItems(); index++) {
		const BMenuItem* item = menu->ItemAt(index);
		// Handled before the label is read, since a separator is written as a fixed line instead.
		if (dynamic_cast<const BSeparatorItem*>(item) != nullptr) {
			out << indent << "----\n";
			continue;
		}
		// The marks come in a fixed order, so a marked, disabled item with a submenu reads "Label
		// [x] [-] >".
		out << indent << item->Label() << (item->IsMarked() ? " [x]" : "")
		    << (item->IsEnabled() ? "" : " [-]") << (item->Submenu() != nullptr ? " >" : "")
		    << "\n";
		if (item->Submenu() != nullptr)
			dump_menu(item->Submenu(), depth + 1, out);
	}
}

status_t read_message(const std::string& path, BMessage* message, std::string* error)
{
	std::ifstream file(path, std::ios::binary);
	if (!file) {
		*error = "cannot read " + path;
		return B_ENTRY_NOT_FOUND;
	}
	// The extra parentheses around the first argument keep this from being read as the declaration
	// of a function.
	const std::string bytes((std::istreambuf_iterator<char>(file)),
	                        std::istreambuf_iterator<char>());
	// Reads straight from bytes, which therefore has to live until Unflatten is done.
	BMemoryIO stream(bytes.data(), bytes.size());
	const status_t status = message->Unflatten(&stream);
	if (status != B_OK)
		*error = path + " holds no flattened message";
	return status;
}

} // namespace

ScriptRunner::ScriptRunner(DeskbarHost& host, VirtualClock& clock) : mHost(host), mClock(clock)
{
}

status_t ScriptRunner::Run(const std::string& text, std::string* error)
{
	std::istringstream lines(text);
	std::string line;
	// Blank and comment lines count too, so the number in an error is the line's place in the
	// file. After a quit command the loop ends before another line is read.
	for (int32 number = 1; !mQuitRequested && std::getline(lines, line); number++) {
		ScriptCommand command;
		std::string why = "interrupted";
		status_t status = mInterrupted ? static_cast<status_t>(B_INTERRUPTED) : B_OK;
		if (status == B_OK)
			status = parse_script_line(line, &command, &why);
		if (status == B_OK)
			status = Execute(command, &why);
		if (status != B_OK) {
			*error = "line " + std::to_string(number) + ": " + why;
			return status;
		}
	}
	return B_OK;
}

status_t ScriptRunner::RunFile(const char* path, std::string* error)
{
	// A directory opens as a stream with nothing in it: refused, not run as
	// an empty script.
	struct stat info;
	if (stat(path, &info) == 0 && S_ISDIR(info.st_mode)) {
		*error = std::string("the script ") + path + " is a directory";
		return B_IS_A_DIRECTORY;
	}
	std::ifstream file(path);
	if (!file) {
		*error = std::string("cannot read the script ") + path;
		return B_ENTRY_NOT_FOUND;
	}
	std::ostringstream text;
	// An empty file sets the fail bit of text, which does no harm: str() is then empty, and Run
	// returns B_OK without executing anything.
	text << file.rdbuf();
	return Run(text.str(), error);
}

// The switch has a case for each verb and no default, so the error at the end is reached only by a
// value outside the enum.
status_t ScriptRunner::Execute(const ScriptCommand& command, std::string* error)
{
	DisplayServer& server = DisplayServer::Default();
	switch (command.verb) {
	case ScriptVerb::kNothing:
		return B_OK;
	case ScriptVerb::kLoad:
		return _Load(command, error);
	case ScriptVerb::kTick:
		// Each tick is advanced and settled by itself, so what is due at one tick is handled
		// before the next. It also lets an interruption stop a long count between two ticks.
		for (int32 tick = 0; tick < command.count; tick++) {
			if (mInterrupted) {
				*error = "interrupted";
				return B_INTERRUPTED;
			}
			_AdvanceClock(kTickInterval);
		}
		return B_OK;
	case ScriptVerb::kSleep:
		// One single leap, however long. The product can't overflow, because parse_sleep limits
		// the milliseconds for this purpose.
		_AdvanceClock(command.milliseconds * kMicrosecondsPerMillisecond);
		return B_OK;
	case ScriptVerb::kMove:
		server.MovePointer(command.where);
		_Settle();
		return B_OK;
	case ScriptVerb::kMoveToItem: {
		const status_t status = _MoveToItem(command, error);
		_Settle();
		return status;
	}
	case ScriptVerb::kPress:
		return _Press(command, error);
	case ScriptVerb::kRelease: {
		BPoint where;
		uint32 buttons = 0;
		// Asks which buttons are down and releases exactly those, so the script need not repeat
		// what it pressed.
		server.GetPointer(&where, &buttons);
		server.ReleaseButtons(buttons);
		_Settle();
		return B_OK;
	}
	case ScriptVerb::kSnapshot:
		return _Snapshot(command, error);
	case ScriptVerb::kQuit:
		// Only raises the flag; the loop in Run sees it before the next line.
		mQuitRequested = true;
		return B_OK;
	case ScriptVerb::kMenuDump:
		return _MenuDump(command, error);
	case ScriptVerb::kChoose:
		return _Choose(command, error);
	case ScriptVerb::kKey:
		return _Key(command);
	case ScriptVerb::kDropColor:
		return _DropColor(command, error);
	case ScriptVerb::kDrop:
		return _Drop(command, error);
	case ScriptVerb::kSend:
		return _Send(command, error);
	case ScriptVerb::kAlertButton:
		return _AlertButton(command, error);
	}
	*error = "unknown command";
	return B_BAD_VALUE;
}

status_t ScriptRunner::_Load(const ScriptCommand& command, std::string* error)
{
	// The tray refuses a second item of one executable; the script has what
	// it asked for and goes on.
	if (mHost.HasItemOf(command.argument)) {
		// Goes to stderr only; *error stays untouched, as the line counts as done.
		std::fprintf(stderr, "deskbar: the item of %s is already in the tray\n",
		             command.argument.c_str());
		return B_OK;
	}
	const status_t status = mHost.AddItem(command.argument.c_str());
	if (status != B_OK)
		*error = "cannot load the item of " + command.argument;
	return status;
}

// Finds the item's view by name and runs `use` on it with the tray window locked. The view may be
// gone once the lock is released, so callers copy out what they need (a point, a frame, a token, a
// messenger) and never the pointer. `use` is not called if there is no such item.
status_t ScriptRunner::_WithItemView(const std::string& name, std::string* error,
                                     const std::function<void(BView*, BWindow*)>& use)
{
	BWindow* window = mHost.TrayWindow();
	if (window == nullptr || !window->Lock()) {
		*error = "the tray is gone";
		return B_ERROR;
	}
	BView* view = mHost.ItemView(name.c_str());
	if (view != nullptr)
		use(view, window);
	window->Unlock();
	// After the unlock the pointer is only compared with null, not followed.
	if (view == nullptr) {
		*error = "no item named " + name;
		return B_NAME_NOT_FOUND;
	}
	return B_OK;
}

status_t ScriptRunner::_MoveToItem(const ScriptCommand& command, std::string* error)
{
	BPoint centre;
	const status_t status = _WithItemView(command.argument, error, [&](BView* view, BWindow*) {
		centre = centre_of(view->ConvertToScreen(view->Bounds()));
	});
	if (status != B_OK)
		return status;
	// Done after the lock is released, with the centre computed under it. The caller settles
	// afterwards.
	DisplayServer::Default().MovePointer(centre);
	return B_OK;
}

status_t ScriptRunner::_Snapshot(const ScriptCommand& command, std::string* error)
{
	// What a window still has queued (a popup's repaint) belongs in the picture.
	_Settle();
	status_t status = B_OK;
	switch (command.snapshotSource) {
	case SnapshotSource::kScreen:
		status = DisplayServer::Default().WriteScreenPng(command.argument.c_str());
		break;
	case SnapshotSource::kItem:
		// This and the window case return directly since they write their own errors; only the
		// screen's status reaches the shared text below.
		return _SnapshotItem(command, error);
	case SnapshotSource::kWindow:
		return _SnapshotWindow(command, error);
	}
	if (status != B_OK)
		*error = "cannot write " + command.argument;
	return status;
}

status_t ScriptRunner::_SnapshotItem(const ScriptCommand& command, std::string* error)
{
	BRect frame;
	int32 token = -1;
	status_t status = _WithItemView(command.source, error, [&](BView* view, BWindow* window) {
		// In the parent's coordinates, not the screen's, because the picture is cut out of the
		// window's own pixels. The token is copied here too, so the window need not be locked
		// while they are read.
		frame = view->ConvertToParent(view->Bounds());
		token = window->_ServerToken();
	});
	if (status != B_OK)
		return status;

	// The tray view fills the window, so the item's frame in it is its
	// place in the window's pixels.
	Surface pixels;
	Surface item;
	status = DisplayServer::Default().ReadWindow(token, &pixels);
	// Each step runs only if the one before succeeded. An item that reaches outside the window
	// fails in crop rather than giving a smaller picture.
	if (status == B_OK)
		status = crop(pixels, frame, &item);
	if (status == B_OK)
		status = DisplayServer::Default().WritePng(item, command.argument.c_str());
	if (status != B_OK)
		*error = "cannot write " + command.argument;
	return status;
}

status_t ScriptRunner::_SnapshotWindow(const ScriptCommand& command, std::string* error)
{
	int32 token = -1;
	for (const BMessenger& messenger : window_messengers()) {
		// The token is tested first, so once a window is found no further one is locked and no
		// unlock is owed. If several windows share the title, the first in the list wins.
		if (token >= 0 || !messenger.LockTarget())
			continue;
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		if (BWindow* window = dynamic_cast<BWindow*>(looper)) {
			if (command.source == window->Title())
				token = window->_ServerToken();
		}
		looper->Unlock();
	}
	if (token < 0) {
		*error = "no window titled " + command.source;
		return B_NAME_NOT_FOUND;
	}
	const status_t status =
	    DisplayServer::Default().WriteWindowPng(token, command.argument.c_str());
	if (status != B_OK)
		*error = "cannot write " + command.argument;
	return status;
}

void ScriptRunner::_AdvanceClock(bigtime_t amount)
{
	// The clock moves first, so that _Settle finds everything that has become due at the new time.
	mClock.Advance(amount);
	_Settle();
}

void ScriptRunner::_Settle()
{
	// The readings due by now are read (the sensors' rounds, the sensor
	// file), so the tick below shows them, and no round is lost to a clock
	// that moves faster than the threads.
	sync_periodic_workers();
	// Every copy due by now is queued, then the tray has handled it.
	sync_message_runners();
	// Null if there is no tray window; the loop below then waits for the menus once and ends.
	BWindow* tray = mHost.TrayWindow();
	// A menu's choice goes to the tray, whose handler may open another menu
	// or an alert; round again until the tray has nothing left.
	do {
		if (tray != nullptr)
			wait_for_looper_idle(tray);
		wait_for_menus_to_settle();
	} while (tray != nullptr && tray->IsMessageWaiting());
	// Must come before the loop below, which waits on plain looper pointers: an alert that deleted
	// itself meanwhile would leave its pointer dangling.
	_WaitForClosingAlerts();
	// Windows the items opened (a popup) draw in threads of their own. Only
	// the tray's thread closes them, and it is idle now, so they stay alive
	// while they are waited for.
	for (const BMessenger& messenger : window_messengers()) {
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		// The tray was already waited for above. A messenger whose looper has ended gives null and
		// is passed over.
		if (looper != nullptr && looper != tray)
			wait_for_looper_idle(looper);
	}
}

} // namespace BPrivate

namespace BPrivate {

void ScriptRunner::_WaitForClosingAlerts()
{
	// An alert whose button was pressed deletes itself in its own thread;
	// it is waited for by messenger, which stays safe once it is gone.
	for (const BMessenger& messenger : window_messengers()) {
		if (!messenger.LockTarget())
			continue;
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		const BAlert* alert = dynamic_cast<BAlert*>(looper);
		// Read under the lock; after the unlock the alert may disappear at any moment, so only
		// this flag and the messenger are used from then on.
		const bool closing = alert != nullptr && alert->_IsClosing();
		looper->Unlock();
		// The lock has to be dropped before waiting, because a looper needs its own lock to quit.
		// The messenger turns invalid once the alert is gone, which ends the loop.
		while (closing && messenger.IsValid())
			std::this_thread::yield();
	}
}

// Gives the point a command aims at. An item is looked up when the command runs, not when it is
// parsed, so the point follows wherever its view is by then; on failure *where is left alone.
status_t ScriptRunner::_PlaceOf(const ScriptCommand& command, BPoint* where, std::string* error)
{
	if (command.item.empty()) {
		*where = command.where;
		return B_OK;
	}
	return _WithItemView(command.item, error, [&](BView* view, BWindow*) {
		*where = centre_of(view->ConvertToScreen(view->Bounds()));
	});
}

status_t ScriptRunner::_Press(const ScriptCommand& command, std::string* error)
{
	BPoint where;
	const status_t status = _PlaceOf(command, &where, error);
	if (status != B_OK)
		return status;
	DisplayServer& server = DisplayServer::Default();
	server.MovePointer(where);
	// The buttons stay down when this returns, until a release line or a choose lets go of them.
	server.PressButtons(command.buttons);
	_Settle();
	return B_OK;
}

status_t ScriptRunner::_MenuDump(const ScriptCommand& command, std::string* error)
{
	// A menu that the line before has caused to open must be up before it is looked for.
	_Settle();
	// Holding the shared pointer keeps the tracker alive while its menu is written out.
	std::shared_ptr<MenuTracker> tracker = current_menu_tracker();
	if (!tracker) {
		*error = "no menu is open";
		return B_ERROR;
	}
	// Opened only once a menu is known to be there, so without one an existing file is not
	// emptied.
	std::ofstream file(command.argument, std::ios::binary | std::ios::trunc);
	const BPopUpMenu* menu = tracker->Menu();
	file << (menu->Name() != nullptr ? menu->Name() : "") << "\n";
	// Depth 1, because the menu's own name stands unindented on the first line.
	dump_menu(menu, 1, file);
	// Closed before the test, since a failed write may show only when the buffer is flushed.
	file.close();
	if (!file) {
		*error = "cannot write " + command.argument;
		return B_IO_ERROR;
	}
	return B_OK;
}

status_t ScriptRunner::_Choose(const ScriptCommand& command, std::string* error)
{
	DisplayServer& server = DisplayServer::Default();
	_Settle();
	std::shared_ptr<MenuTracker> tracker = current_menu_tracker();
	if (!tracker) {
		*error = "no menu is open";
		return B_ERROR;
	}
	// A person lets go of the button that opened the menu first.
	BPoint pointer;
	uint32 buttons = 0;
	server.GetPointer(&pointer, &buttons);
	if (buttons != 0) {
		server.ReleaseButtons(buttons);
		_Settle();
	}
	BMenu* menu = tracker->Menu();
	// For the path "Colors", "Red" the first round rests on Colors and makes its submenu the
	// current menu; the second moves to Red and leaves the loop for the click. The parser never
	// yields an empty path, so the pointer has always been placed on an item by then.
	for (size_t step = 0; step < command.path.size(); step++) {
		const bool last = step + 1 == command.path.size();
		BMenuItem* item = nullptr;
		status_t status = _ChooseFrom(menu, command.path[step], last, &item, error);
		if (status != B_OK)
			return status;
		// An invalid frame is taken to mean that the menu holding the item is not on the screen,
		// so there is nowhere to point.
		const BRect frame = tracker->ItemFrameOnScreen(item);
		if (!frame.IsValid()) {
			*error = "the menu holding '" + command.path[step] + "' is not open";
			return B_ERROR;
		}
		server.MovePointer(centre_of(frame));
		_Settle();
		if (last)
			break;
		// Resting on the item opens its submenu.
		_AdvanceClock(MenuTracker::kSubmenuDelay);
		// Asked again after the delay, so a submenu that did not come up is reported here instead
		// of being searched for the next label.
		const std::vector<BMenu*> open = tracker->OpenMenus();
		if (std::find(open.begin(), open.end(), item->Submenu()) == open.end()) {
			*error = "the submenu of '" + command.path[step] + "' did not open";
			return B_ERROR;
		}
		menu = item->Submenu();
	}
	// The click lands wherever the pointer rests, which is the centre of the last item.
	server.PressButtons(DisplayServer::kPrimaryButton);
	server.ReleaseButtons(DisplayServer::kPrimaryButton);
	_Settle();
	return B_OK;
}

// Looks up one label among the direct items of `menu`. *item must be null on entry, as the search
// stops as soon as it is set; the caller passes a fresh pointer for each step. If a label occurs
// twice, the first item is taken.
status_t ScriptRunner::_ChooseFrom(BMenu* menu, const std::string& label, bool last,
                                   BMenuItem** item, std::string* error)
{
	for (int32 index = 0; index < menu->CountItems() && *item == nullptr; index++) {
		BMenuItem* candidate = menu->ItemAt(index);
		// Separators are passed over before their label is asked for.
		if (dynamic_cast<BSeparatorItem*>(candidate) == nullptr && label == candidate->Label())
			*item = candidate;
	}
	if (*item == nullptr) {
		*error = "no item '" + label + "' in the menu";
		return B_NAME_NOT_FOUND;
	}
	// Checked at every level: neither a click nor a rest on a disabled item is attempted, and the
	// script learns why.
	if (!(*item)->IsEnabled()) {
		*error = "the item '" + label + "' is disabled";
		return B_NOT_ALLOWED;
	}
	// Only items on the way need a submenu; the last one is clicked with or without.
	if (!last && (*item)->Submenu() == nullptr) {
		*error = "the item '" + label + "' has no submenu";
		return B_BAD_VALUE;
	}
	return B_OK;
}

status_t ScriptRunner::_Key(const ScriptCommand& command)
{
	// TypeKey gets the byte as a null-terminated string.
	const char bytes[2] = {command.key, '\0'};
	DisplayServer::Default().TypeKey(command.keyCode, bytes);
	_Settle();
	return B_OK;
}

status_t ScriptRunner::_DropColor(const ScriptCommand& command, std::string* error)
{
	BPoint where;
	status_t status = _PlaceOf(command, &where, error);
	if (status != B_OK)
		return status;
	BMessage drop(B_SIMPLE_DATA);
	// Four bytes in the order red, green, blue, alpha, which is the layout of rgb_color.
	drop.AddData("RGBColor", B_RGB_COLOR_TYPE, command.color, sizeof(command.color));
	DisplayServer::Default().DropMessage(drop, where);
	_Settle();
	return B_OK;
}

status_t ScriptRunner::_Drop(const ScriptCommand& command, std::string* error)
{
	BPoint where;
	BMessage drop;
	// The place is resolved before the file is read, so a missing item is reported first when both
	// are wrong.
	status_t status = _PlaceOf(command, &where, error);
	if (status == B_OK)
		status = read_message(command.argument, &drop, error);
	if (status != B_OK)
		return status;
	DisplayServer::Default().DropMessage(drop, where);
	_Settle();
	return B_OK;
}

status_t ScriptRunner::_Send(const ScriptCommand& command, std::string* error)
{
	BMessage message;
	status_t status = read_message(command.argument, &message, error);
	if (status != B_OK)
		return status;
	BMessenger target;
	// A messenger can leave the lock where the view pointer can't: if the view goes away in
	// between, sending fails instead of touching freed memory.
	status = _WithItemView(command.source, error,
	                       [&](BView* view, BWindow*) { target = BMessenger(view); });
	if (status != B_OK)
		return status;
	status = target.SendMessage(&message);
	if (status != B_OK)
		*error = "cannot send to " + command.source;
	// Sending only queues the message; this waits until the tray has handled it.
	_Settle();
	return status;
}

status_t ScriptRunner::_AlertButton(const ScriptCommand& command, std::string* error)
{
	_Settle();
	// The frontmost alert: the first of the visible windows that is one.
	DisplayServer& server = DisplayServer::Default();
	const std::vector<int32> visible = server.VisibleWindows();
	// One past the last place stands for "no alert yet". std::find gives the same value for a
	// window that is not visible, so hidden alerts fail the comparison below.
	size_t frontmost = visible.size();
	BRect button;
	bool hasButton = false;
	for (const BMessenger& messenger : window_messengers()) {
		if (!messenger.LockTarget())
			continue;
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		if (BAlert* alert = dynamic_cast<BAlert*>(looper)) {
			const size_t place =
			    std::find(visible.begin(), visible.end(), alert->_ServerToken()) - visible.begin();
			// The messengers come in no order relied on here. With the visible tokens 7, 4, 9 and
			// alerts 9 and 4, the alert 9 is taken first at place 2, then replaced by 4 at place
			// 1.
			if (place < frontmost) {
				frontmost = place;
				// Forgets a match in an alert further back, so its button can't be pressed in
				// place of the front one's.
				hasButton = false;
				for (int32 index = 0; index < alert->CountButtons() && !hasButton; index++) {
					hasButton = command.argument == alert->ButtonLabel(index);
					// Set on each pass; the loop ends right after a match, so the frame is then
					// the matching button's. Without a match it is never used.
					button = alert->_ButtonFrame(index);
				}
			}
		}
		looper->Unlock();
	}
	if (frontmost == visible.size()) {
		*error = "no alert is open";
		return B_ERROR;
	}
	if (!hasButton) {
		*error = "the alert has no button '" + command.argument + "'";
		return B_NAME_NOT_FOUND;
	}
	// All alerts are unlocked by now, so the one clicked is free to handle the press in its own
	// thread.
	server.MovePointer(centre_of(button));
	server.PressButtons(DisplayServer::kPrimaryButton);
	server.ReleaseButtons(DisplayServer::kPrimaryButton);
	// Also waits for the alert to be gone if the press has set it closing, so the next line no
	// longer finds it.
	_Settle();
	return B_OK;
}

} // namespace BPrivate
