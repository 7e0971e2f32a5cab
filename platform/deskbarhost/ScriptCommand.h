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
//	menu-dump FILE             the whole tree of the open pop-up menu
//	choose LABEL > ... > LABEL in the open pop-up menu, rest on each submenu's
//	                           item, then click the last item
//	key NAME                   Escape, Return, Up, Down, Left or Right
//	drop-color R G B A X Y     drop "RGBColor" (B_RGB_COLOR_TYPE) at X Y
//	drop FILE X Y              drop the flattened message in FILE at X Y
//	send NAME FILE             post the flattened message in FILE to the
//	                           view of the item NAME
//	alert-button LABEL         press that button of the frontmost alert
//	snapshot FILE [screen | item NAME | window TITLE]
//	                           a PNG of the screen (the default), exactly the
//	                           item's view, or the window with that title
//	quit                       stop the script; the host removes its items
//
// Wherever a screen point X Y is taken (press, drop-color, drop), `item NAME`
// may stand instead: the centre of that item's view. Blank lines and lines
// starting with '#' are skipped. PATH, NAME, TITLE and LABEL run to the end
// of the line; send's FILE is its last word.
#ifndef _SCRIPT_COMMAND_H
#define _SCRIPT_COMMAND_H

#include <Point.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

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
	kMenuDump,
	kChoose,
	kKey,
	kDropColor,
	kDrop,
	kSend,
	kAlertButton,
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
	// press, drop-color, drop: the item whose centre stands for `where`,
	// empty when `where` is given.
	std::string item;
	// choose: the labels from the top menu down.
	std::vector<std::string> path;
	// key: the first byte it types and its key code.
	char key = 0;
	int32 keyCode = 0;
	// drop-color: red, green, blue, alpha.
	uint8 color[4] = {};
};

// B_OK with the command (kNothing for a blank or comment line), or
// B_BAD_VALUE with error saying what is wrong with the line.
[[nodiscard]] status_t parse_script_line(const std::string& line, ScriptCommand* command,
                                         std::string* error);

} // namespace BPrivate

#endif // _SCRIPT_COMMAND_H
