/*
 * Gives single script lines to parse_script_line and compares the resulting ScriptCommand with
 * table rows, field by field. Lines that must parse go through a shared helper that reports a
 * refusal; lines that must be refused call the parser directly, because there the status and
 * reason are what is tested. Only parsing happens: no host runs, and the files and items named in
 * the lines need not exist.
 */
#include <ScriptCommand.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BPrivate;

namespace {

// Each row spells out all fields, including those its verb does not use, so a parser that disturbs
// an unrelated field is caught. The resting values are a count of 1, no milliseconds, no buttons,
// a default point and the screen as snapshot source.
struct GoodLine
{
	const char* line;
	ScriptVerb verb;
	std::string argument;
	std::string source;
	SnapshotSource snapshotSource;
	int32 count;
	bigtime_t milliseconds;
	BPoint where;
	uint32 buttons;
};

// Blanks around a line and a carriage return at its end are dropped, but blanks inside a name
// stay: "load /opt/my apps/calidra " yields "/opt/my apps/calidra". Button names map to the bits
// 1, 2 and 4, and a number is taken as the mask itself, so "press 3 1 1" holds primary and
// secondary together. In a snapshot line the file is a single word and the item or window name is
// the rest.
const GoodLine kGoodLines[] = {
    {"", ScriptVerb::kNothing, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"   \t", ScriptVerb::kNothing, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"# tick 5", ScriptVerb::kNothing, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"load /opt/my apps/calidra ", ScriptVerb::kLoad, "/opt/my apps/calidra", "",
     SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"tick", ScriptVerb::kTick, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"  tick 12\r", ScriptVerb::kTick, "", "", SnapshotSource::kScreen, 12, 0, BPoint(), 0},
    {"sleep 0", ScriptVerb::kSleep, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"sleep 2500", ScriptVerb::kSleep, "", "", SnapshotSource::kScreen, 1, 2500, BPoint(), 0},
    {"move 10 -3", ScriptVerb::kMove, "", "", SnapshotSource::kScreen, 1, 0, BPoint(10, -3), 0},
    {"move item My Item", ScriptVerb::kMoveToItem, "My Item", "", SnapshotSource::kScreen, 1, 0,
     BPoint(), 0},
    {"press primary 5 6", ScriptVerb::kPress, "", "", SnapshotSource::kScreen, 1, 0, BPoint(5, 6),
     1},
    {"press secondary 0 0", ScriptVerb::kPress, "", "", SnapshotSource::kScreen, 1, 0, BPoint(0, 0),
     2},
    {"press tertiary 1 1", ScriptVerb::kPress, "", "", SnapshotSource::kScreen, 1, 0, BPoint(1, 1),
     4},
    {"press 3 1 1", ScriptVerb::kPress, "", "", SnapshotSource::kScreen, 1, 0, BPoint(1, 1), 3},
    {"release", ScriptVerb::kRelease, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
    {"snapshot out.png", ScriptVerb::kSnapshot, "out.png", "", SnapshotSource::kScreen, 1, 0,
     BPoint(), 0},
    {"snapshot out.png screen", ScriptVerb::kSnapshot, "out.png", "", SnapshotSource::kScreen, 1, 0,
     BPoint(), 0},
    {"snapshot a.png item Calidra", ScriptVerb::kSnapshot, "a.png", "Calidra",
     SnapshotSource::kItem, 1, 0, BPoint(), 0},
    {"snapshot w.png window Sensor values ", ScriptVerb::kSnapshot, "w.png", "Sensor values",
     SnapshotSource::kWindow, 1, 0, BPoint(), 0},
    {"quit", ScriptVerb::kQuit, "", "", SnapshotSource::kScreen, 1, 0, BPoint(), 0},
};

// Verbs are case-sensitive, and those that take nothing refuse extra words. A tick count must be
// at least 1, though "sleep 0" is good. Numbers are whole, and the twenty-digit sleep is too large
// for 64 bits. Colour parts run from 0 to 255, a press needs a button other than 0, and no step of
// a choose path may be empty.
const char* const kMalformedLines[] = {
    "frob",
    "Tick",
    "load",
    "tick 0",
    "tick -1",
    "tick 2 3",
    "tick x",
    "sleep",
    "sleep -5",
    "sleep 1.5",
    "sleep 99999999999999999999",
    "move",
    "move 1",
    "move 1 2 3",
    "move 1.5 2",
    "move item",
    "press primary 1",
    "press left 1 2",
    "press 0 1 2",
    "press primary a b",
    "release now",
    "snapshot",
    "snapshot a.png item",
    "snapshot a.png window",
    "snapshot a.png screen extra",
    "snapshot a.png printer",
    "quit now",
    "press primary item",
    "menu-dump",
    "choose",
    "choose A >  > B",
    "choose > A",
    "choose A >",
    "key Tab",
    "key",
    "key Up Down",
    "drop-color 1 2 3 4 5",
    "drop-color 1 2 3 256 5 6",
    "drop-color 1 2 3 -1 5 6",
    "drop-color 1 2 3 4 item",
    "drop file.msg 1",
    "drop file.msg item",
    "send Calidra",
    "alert-button",
};

// The verbs that stand for a person's or another program's doings.
struct InputLine
{
	const char* line;
	ScriptVerb verb;
	std::string argument;
	// The addressee of a send line: "send Calidra command.msg" puts Calidra here and the file in
	// argument, although the file comes last.
	std::string source;
	// Filled when a press, drop or drop-color line ends in "item" and a name instead of two
	// coordinates; where then keeps its default. "move item" and "snapshot ... item" do not use
	// it: their names go to argument and source.
	std::string item;
	BPoint where;
	// The steps of a choose line, split at " > ". Runs of blanks inside a step are kept, because
	// they belong to the menu label: "4    (min. RPM: 1328) " loses only its last blank.
	std::vector<std::string> path;
	// The key as one character code, 0 when the line is no key line. The arrows are 0x1c to 0x1f
	// in the order left, right, up, down.
	char key;
	// The first four numbers of a drop-color line in the order written; in "drop-color 255 0 16
	// 255 100 5" the last two are the point.
	std::vector<int32> color;
};

const InputLine kInputLines[] = {
    {"press secondary item Calidra",
     ScriptVerb::kPress,
     "",
     "",
     "Calidra",
     BPoint(),
     {},
     0,
     {0, 0, 0, 0}},
    {"menu-dump /tmp/menu dump.txt",
     ScriptVerb::kMenuDump,
     "/tmp/menu dump.txt",
     "",
     "",
     BPoint(),
     {},
     0,
     {0, 0, 0, 0}},
    {"choose Sensor Settings > Fan 1 > Fan Divisor > 4    (min. RPM: 1328) ",
     ScriptVerb::kChoose,
     "",
     "",
     "",
     BPoint(),
     {"Sensor Settings", "Fan 1", "Fan Divisor", "4    (min. RPM: 1328)"},
     0,
     {0, 0, 0, 0}},
    {"choose Quit", ScriptVerb::kChoose, "", "", "", BPoint(), {"Quit"}, 0, {0, 0, 0, 0}},
    {"key Escape", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x1b, {0, 0, 0, 0}},
    {"key Return", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x0a, {0, 0, 0, 0}},
    {"key Up", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x1e, {0, 0, 0, 0}},
    {"key Down", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x1f, {0, 0, 0, 0}},
    {"key Left", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x1c, {0, 0, 0, 0}},
    {"key Right", ScriptVerb::kKey, "", "", "", BPoint(), {}, 0x1d, {0, 0, 0, 0}},
    {"drop-color 255 0 16 255 100 5",
     ScriptVerb::kDropColor,
     "",
     "",
     "",
     BPoint(100, 5),
     {},
     0,
     {255, 0, 16, 255}},
    {"drop-color 1 2 3 4 item Calidra",
     ScriptVerb::kDropColor,
     "",
     "",
     "Calidra",
     BPoint(),
     {},
     0,
     {1, 2, 3, 4}},
    {"drop colour.msg 7 8",
     ScriptVerb::kDrop,
     "colour.msg",
     "",
     "",
     BPoint(7, 8),
     {},
     0,
     {0, 0, 0, 0}},
    {"drop colour.msg item My Item",
     ScriptVerb::kDrop,
     "colour.msg",
     "",
     "My Item",
     BPoint(),
     {},
     0,
     {0, 0, 0, 0}},
    {"send Calidra command.msg",
     ScriptVerb::kSend,
     "command.msg",
     "Calidra",
     "",
     BPoint(),
     {},
     0,
     {0, 0, 0, 0}},
    {"alert-button Not now ",
     ScriptVerb::kAlertButton,
     "Not now",
     "",
     "",
     BPoint(),
     {},
     0,
     {0, 0, 0, 0}},
};

// The command a good line parses into; a line refused fails the test.
ScriptCommand parsed(const char* line)
{
	ScriptCommand command;
	std::string error;
	// EXPECT and not ASSERT, which cannot be used in a function that returns a value. After a
	// refusal the caller still compares the fields, so further failures may follow this one.
	EXPECT_EQ(parse_script_line(line, &command, &error), B_OK) << error;
	return command;
}

} // namespace

TEST(ScriptCommand, GoodLines)
{
	for (const GoodLine& good : kGoodLines) {
		// Names the line in each failure below, as the loop would otherwise hide which row was
		// wrong.
		SCOPED_TRACE(good.line);
		const ScriptCommand command = parsed(good.line);
		EXPECT_EQ(command.verb, good.verb);
		EXPECT_EQ(command.argument, good.argument);
		EXPECT_EQ(command.source, good.source);
		EXPECT_EQ(command.snapshotSource, good.snapshotSource);
		EXPECT_EQ(command.count, good.count);
		EXPECT_EQ(command.milliseconds, good.milliseconds);
		EXPECT_EQ(command.where, good.where);
		EXPECT_EQ(command.buttons, good.buttons);
	}
}

TEST(ScriptCommand, MalformedLinesAreRefusedWithAReason)
{
	for (const char* line : kMalformedLines) {
		SCOPED_TRACE(line);
		// A new command for each line, so the check of the verb cannot be met or spoiled by the
		// line before.
		ScriptCommand command;
		std::string error;
		EXPECT_EQ(parse_script_line(line, &command, &error), B_BAD_VALUE);
		EXPECT_FALSE(error.empty());
		// A refused line must not leave its verb behind: "tick 0" is recognised as a tick, yet the
		// command still has to say kNothing.
		EXPECT_EQ(command.verb, ScriptVerb::kNothing);
	}
}

TEST(ScriptCommand, InputLines)
{
	for (const InputLine& good : kInputLines) {
		SCOPED_TRACE(good.line);
		const ScriptCommand command = parsed(good.line);
		EXPECT_EQ(command.verb, good.verb);
		EXPECT_EQ(command.argument, good.argument);
		EXPECT_EQ(command.source, good.source);
		EXPECT_EQ(command.item, good.item);
		EXPECT_EQ(command.where, good.where);
		EXPECT_EQ(command.path, good.path);
		EXPECT_EQ(command.key, good.key);
		// Copied into a vector because comparing arrays with == would compare addresses; this way
		// a failure also prints all four parts.
		const std::vector<int32> color(command.color, command.color + 4);
		EXPECT_EQ(color, good.color);
	}
}
