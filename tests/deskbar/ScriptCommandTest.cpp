#include <ScriptCommand.h>

#include <gtest/gtest.h>

using namespace BPrivate;

namespace {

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
};

} // namespace

TEST(ScriptCommand, GoodLines)
{
	for (const GoodLine& good : kGoodLines) {
		SCOPED_TRACE(good.line);
		ScriptCommand command;
		std::string error;
		ASSERT_EQ(parse_script_line(good.line, &command, &error), B_OK) << error;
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
		ScriptCommand command;
		std::string error;
		EXPECT_EQ(parse_script_line(line, &command, &error), B_BAD_VALUE);
		EXPECT_FALSE(error.empty());
		EXPECT_EQ(command.verb, ScriptVerb::kNothing);
	}
}
