// Runs a host script on the virtual clock: items loaded, time advanced,
// pointer input injected and snapshots written, one command a line (see
// ScriptCommand.h). The first line that cannot be parsed or carried out
// stops the script with an error naming that line.
//
//	ScriptRunner runner(host, clock);
//	std::string error;
//	status_t status = runner.Run("load build/src/calidra\ntick 2\nsnapshot out.png item Calidra\n",
//&error);
#ifndef _SCRIPT_RUNNER_H
#define _SCRIPT_RUNNER_H

#include <ScriptCommand.h>

#include <atomic>
#include <functional>
#include <string>

class BMenu;
class BMenuItem;
class BView;
class BWindow;

namespace BPrivate {

class DeskbarHost;
class VirtualClock;

class ScriptRunner
{
public:
	// How far one tick moves the clock: one period of an item's update.
	static constexpr bigtime_t kTickInterval = 1500000;

	// The clock must be the installed process clock.
	ScriptRunner(DeskbarHost& host, VirtualClock& clock);

	// Runs every line of text. B_OK when the script ran to its end or to
	// `quit` (QuitRequested() tells which); otherwise the error, and `error`
	// gets "line N: what went wrong".
	[[nodiscard]] status_t Run(const std::string& text, std::string* error);
	[[nodiscard]] status_t RunFile(const char* path, std::string* error);
	[[nodiscard]] status_t Execute(const ScriptCommand& command, std::string* error);

	// True once a `quit` line ran; the caller stops the host.
	bool QuitRequested() const { return mQuitRequested; }

	// From any thread: the script stops before its next step (a line, or
	// one tick of many) with B_INTERRUPTED.
	void Interrupt() { mInterrupted = true; }

private:
	status_t _Load(const ScriptCommand& command, std::string* error);
	// Calls use with the item's view and the tray window while the tray is
	// locked; the errors of a tray that is gone or has no such item.
	status_t _WithItemView(const std::string& name, std::string* error,
	                       const std::function<void(BView*, BWindow*)>& use);
	status_t _MoveToItem(const ScriptCommand& command, std::string* error);
	status_t _Snapshot(const ScriptCommand& command, std::string* error);
	status_t _SnapshotItem(const ScriptCommand& command, std::string* error);
	status_t _SnapshotWindow(const ScriptCommand& command, std::string* error);
	void _AdvanceClock(bigtime_t amount);
	void _Settle();
	void _WaitForClosingAlerts();

	// The menus, alerts, drops and messages a person or another program
	// would bring about.
	status_t _Press(const ScriptCommand& command, std::string* error);
	status_t _PlaceOf(const ScriptCommand& command, BPoint* where, std::string* error);
	status_t _MenuDump(const ScriptCommand& command, std::string* error);
	status_t _Choose(const ScriptCommand& command, std::string* error);
	status_t _ChooseFrom(BMenu* menu, const std::string& label, bool last, BMenuItem** item,
	                     std::string* error);
	status_t _Key(const ScriptCommand& command);
	status_t _DropColor(const ScriptCommand& command, std::string* error);
	status_t _Drop(const ScriptCommand& command, std::string* error);
	status_t _Send(const ScriptCommand& command, std::string* error);
	status_t _AlertButton(const ScriptCommand& command, std::string* error);

	DeskbarHost& mHost;
	VirtualClock& mClock;
	bool mQuitRequested = false;
	std::atomic<bool> mInterrupted = false;
};

} // namespace BPrivate

#endif // _SCRIPT_RUNNER_H
