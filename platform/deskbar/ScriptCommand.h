// One line of a host script, parsed. The commands:
//
//	load PATH                  add the item of the executable PATH
//	tick [N]                   advance the clock 1.5 s, N times (default 1)
//	sleep MS                   advance the clock MS milliseconds
//	move X Y                   pointer to a screen point
//	move item NAME             pointer to the centre of that item's view
//	press BUTTONS X Y          pointer to X Y, then press BUTTONS: primary,
//	                           secondary, tertiary or a number
//	release                    release every button
//	snapshot FILE [screen | item NAME | window TITLE]
//	                           a PNG of the screen (the default), exactly the
//	                           item's view, or the window with that title
//	quit                       stop the script; the host removes its items
//
// Blank lines and lines starting with '#' are skipped. PATH, NAME and TITLE
// run to the end of the line.
#ifndef _SCRIPT_COMMAND_H
#define _SCRIPT_COMMAND_H

#include <Point.h>
#include <SupportDefs.h>

#include <string>

namespace BPrivate {

enum class ScriptVerb {
	kNothing,
	kLoad,
	kTick,
	kSleep,
	kMove,
	kMoveToItem,
	kPress,
	kRelease,
	kSnapshot,
	kQuit,
};

enum class SnapshotSource {
	kScreen,
	kItem,
	kWindow,
};

struct ScriptCommand
{
	ScriptVerb verb = ScriptVerb::kNothing;
	// load: the path; move item: the item's name; snapshot: the file.
	std::string argument;
	// snapshot: the item's name or the window's title.
	std::string source;
	SnapshotSource snapshotSource = SnapshotSource::kScreen;
	// tick: how many.
	int32 count = 1;
	// sleep.
	bigtime_t milliseconds = 0;
	// move, press.
	BPoint where;
	// press.
	uint32 buttons = 0;
};

// B_OK with the command (kNothing for a blank or comment line), or
// B_BAD_VALUE with error saying what is wrong with the line.
[[nodiscard]] status_t parse_script_line(const std::string& line, ScriptCommand* command,
                                         std::string* error);

} // namespace BPrivate

#endif // _SCRIPT_COMMAND_H
