/*
 * Plays a script against the host and the display server, one line after the other. Run parses
 * each line and hands the command to Execute, which loads an item, advances the clock, works the
 * pointer or writes a picture. Steps that touch the clock or the pointer end in _Settle, which
 * waits until the tray and the other windows have handled what was caused, so the next line starts
 * from a finished state. Locks are held just while a view or a title is looked up, not while
 * waiting or writing. The first failing line ends the run.
 */
#include <ScriptRunner.h>

#include <Clock.h>
#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <Looper.h>
#include <MessageRunner.h>
#include <Surface.h>
#include <TrayWindow.h>
#include <View.h>
#include <Window.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace BPrivate {

namespace {

constexpr bigtime_t kMicrosecondsPerMillisecond = 1000;

// The part of the window's pixels that rect (window coordinates) covers.
status_t crop(const Surface& window, BRect rect, Surface* into)
{
	const int32 left = static_cast<int32>(std::floor(rect.left));
	const int32 top = static_cast<int32>(std::floor(rect.top));
	// BRect edges are inclusive: a rect from 10 to 25 covers 16 pixels, its width of 15 plus one.
	const int32 width = rect.IntegerWidth() + 1;
	const int32 height = rect.IntegerHeight() + 1;
	// Nothing is clipped: a rect that is empty or sticks out of the window is refused before into
	// is touched, which also keeps the copy below within the window's pixels.
	if (left < 0 || top < 0 || width <= 0 || height <= 0 || left + width > window.Width() ||
	    top + height > window.Height())
		return B_BAD_VALUE;
	into->SetSize(width, height);
	for (int32 y = 0; y < height; y++)
		std::memcpy(into->Row(y), window.PixelAt(left, top + y),
		            static_cast<size_t>(width) * Surface::kBytesPerPixel);
	return B_OK;
}

} // namespace

ScriptRunner::ScriptRunner(DeskbarHost& host, VirtualClock& clock) : mHost(host), mClock(clock)
{
}

status_t ScriptRunner::Run(const std::string& text, std::string* error)
{
	std::istringstream lines(text);
	std::string line;
	// number counts blank and comment lines too, so the error names the line's place in the text.
	// Once quit has run, the flag ends the loop before another line is read; Run does not clear
	// it.
	for (int32 number = 1; !mQuitRequested && std::getline(lines, line); number++) {
		ScriptCommand command;
		std::string why;
		status_t status = parse_script_line(line, &command, &why);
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
	std::ifstream file(path);
	if (!file) {
		*error = std::string("cannot read the script ") + path;
		return B_ENTRY_NOT_FOUND;
	}
	std::ostringstream text;
	// The whole file is read before its first command runs. An empty file gives an empty text, and
	// Run returns B_OK.
	text << file.rdbuf();
	return Run(text.str(), error);
}

status_t ScriptRunner::Execute(const ScriptCommand& command, std::string* error)
{
	DisplayServer& server = DisplayServer::Default();
	switch (command.verb) {
	case ScriptVerb::kNothing:
		return B_OK;
	case ScriptVerb::kLoad:
		return _Load(command, error);
	case ScriptVerb::kTick:
		// The clock settles after each tick: "tick 3" is three steps of 1.5 s, the work of one
		// handled before the next, whereas sleep makes a single jump.
		for (int32 tick = 0; tick < command.count; tick++)
			_AdvanceClock(kTickInterval);
		return B_OK;
	case ScriptVerb::kSleep:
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
		server.MovePointer(command.where);
		server.PressButtons(command.buttons);
		_Settle();
		return B_OK;
	// Asks which buttons are down and releases those, as the script does not name them.
	case ScriptVerb::kRelease: {
		BPoint where;
		uint32 buttons = 0;
		server.GetPointer(&where, &buttons);
		server.ReleaseButtons(buttons);
		_Settle();
		return B_OK;
	}
	case ScriptVerb::kSnapshot:
		return _Snapshot(command, error);
	case ScriptVerb::kQuit:
		mQuitRequested = true;
		return B_OK;
	}
	*error = "unknown command";
	return B_BAD_VALUE;
}

status_t ScriptRunner::_Load(const ScriptCommand& command, std::string* error)
{
	const status_t status = mHost.AddItem(command.argument.c_str());
	if (status != B_OK)
		*error = "cannot load the item of " + command.argument;
	return status;
}

status_t ScriptRunner::_MoveToItem(const ScriptCommand& command, std::string* error)
{
	BWindow* window = mHost.TrayWindow();
	if (window == nullptr || !window->Lock()) {
		*error = "the tray is gone";
		return B_ERROR;
	}
	// The view is found and measured under the window's lock. After Unlock the pointer is compared
	// with null only, as the item may be gone by then.
	BView* view = mHost.ItemView(command.argument.c_str());
	BPoint centre;
	if (view != nullptr) {
		const BRect frame = view->ConvertToScreen(view->Bounds());
		// Rounded down to a whole pixel: edges at 100 and 115 give 107.5, so 107.
		centre = BPoint(std::floor((frame.left + frame.right) / 2),
		                std::floor((frame.top + frame.bottom) / 2));
	}
	// Unlocked before Execute calls _Settle: the tray's thread needs this lock to handle the
	// messages that are waited for.
	window->Unlock();
	if (view == nullptr) {
		*error = "no item named " + command.argument;
		return B_NAME_NOT_FOUND;
	}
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
	BWindow* window = mHost.TrayWindow();
	if (window == nullptr || !window->Lock()) {
		*error = "the tray is gone";
		return B_ERROR;
	}
	BView* view = mHost.ItemView(command.source.c_str());
	BRect frame;
	if (view != nullptr)
		frame = view->ConvertToParent(view->Bounds());
	const int32 token = window->_ServerToken();
	window->Unlock();
	if (view == nullptr) {
		*error = "no item named " + command.source;
		return B_NAME_NOT_FOUND;
	}

	// The tray view fills the window, so the item's frame in it is its
	// place in the window's pixels.
	Surface pixels;
	Surface item;
	status_t status = DisplayServer::Default().ReadWindow(token, &pixels);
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
		// Once a title has matched, the remaining windows are skipped without being locked, so the
		// first match wins. A window that cannot be locked, having closed meanwhile, is passed
		// over.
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
	mClock.Advance(amount);
	_Settle();
}

// The order matters: what the runners send must be in the tray's queue before the wait for the
// tray starts, or it could look idle too early. Callers must not hold the tray's lock.
void ScriptRunner::_Settle()
{
	// Every copy due by now is queued, then the tray has handled it.
	sync_message_runners();
	BWindow* tray = mHost.TrayWindow();
	if (tray != nullptr)
		wait_for_looper_idle(tray);
	// Windows the items opened (a popup) draw in threads of their own. Only
	// the tray's thread closes them, and it is idle now, so they stay alive
	// while they are waited for.
	for (const BMessenger& messenger : window_messengers()) {
		BLooper* looper = nullptr;
		messenger.Target(&looper);
		if (looper != nullptr && looper != tray)
			wait_for_looper_idle(looper);
	}
}

} // namespace BPrivate
