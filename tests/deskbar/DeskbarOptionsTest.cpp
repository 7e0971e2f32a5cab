/*
 * Checks how the deskbar's command line becomes a DeskbarOptions, and that the usage text covers
 * the options and script commands. The tests call parse(), which builds the argument vector and
 * hands it to parse_deskbar_options(), then look at the status, the filled options and the error
 * text. Names with a fixed set of values are walked through in tables, with fresh options for each
 * row so that no value carries over from the row before.
 */
#include <DeskbarOptions.h>

#include <gtest/gtest.h>

#include <vector>

using BPrivate::DeskbarOptions;
using BPrivate::parse_deskbar_options;

namespace {

// Puts the program name first, as in a real argv, so the tests list only what follows it. The
// vector is taken by value: the insertion changes a copy, and size() and data() are read only
// after it.
status_t parse(std::vector<const char*> arguments, DeskbarOptions* options, std::string* error)
{
	arguments.insert(arguments.begin(), "deskbar");
	return parse_deskbar_options(static_cast<int>(arguments.size()), arguments.data(), options,
	                             error);
}

} // namespace

TEST(DeskbarOptions, WithoutArgumentsTheDefaults)
{
	// These defaults hold for any option left out, so changing one changes what a plain start
	// does.
	DeskbarOptions options;
	std::string error;
	ASSERT_EQ(parse({}, &options, &error), B_OK);
	EXPECT_FALSE(options.headless);
	EXPECT_EQ(options.board, "auto");
	EXPECT_EQ(options.devRoot, "");
	EXPECT_EQ(options.location, B_DESKBAR_RIGHT_TOP);
	EXPECT_TRUE(options.items.empty());
	EXPECT_EQ(options.script, "");
	EXPECT_FALSE(options.help);
	EXPECT_EQ(options.panel, BPrivate::PanelMode::kAuto);
}

TEST(DeskbarOptions, EveryPanelModeName)
{
	using BPrivate::PanelMode;
	const struct
	{
		const char* name;
		PanelMode mode;
	} kNames[] = {
	    {"auto", PanelMode::kAuto},
	    {"xembed", PanelMode::kXEmbed},
	    {"sni", PanelMode::kSni},
	    {"window", PanelMode::kWindow},
	};
	for (const auto& entry : kNames) {
		SCOPED_TRACE(entry.name);
		DeskbarOptions options;
		std::string error;
		ASSERT_EQ(parse({"--panel", entry.name}, &options, &error), B_OK) << error;
		EXPECT_EQ(options.panel, entry.mode);
	}
}

TEST(DeskbarOptions, EveryOptionTakesItsValue)
{
	DeskbarOptions options;
	std::string error;
	// --item may be repeated and keeps its order, so /a/calidra comes before /b/other. --help is
	// only recorded: the parse still returns B_OK with the other values filled in.
	ASSERT_EQ(parse({"--headless", "--board", "sim:lm78,temp0=40", "--dev-root", "/tmp/dev",
	                 "--location", "left-bottom", "--item", "/a/calidra", "--item", "/b/other",
	                 "--script", "run.txt", "--help"},
	                &options, &error),
	          B_OK)
	    << error;
	EXPECT_TRUE(options.headless);
	EXPECT_EQ(options.board, "sim:lm78,temp0=40");
	EXPECT_EQ(options.devRoot, "/tmp/dev");
	EXPECT_EQ(options.location, B_DESKBAR_LEFT_BOTTOM);
	EXPECT_EQ(options.items, (std::vector<std::string>{"/a/calidra", "/b/other"}));
	EXPECT_EQ(options.script, "run.txt");
	EXPECT_TRUE(options.help);
}

TEST(DeskbarOptions, EveryLocationName)
{
	const struct
	{
		const char* name;
		deskbar_location location;
	} kNames[] = {
	    {"top", B_DESKBAR_TOP},
	    {"bottom", B_DESKBAR_BOTTOM},
	    {"left-top", B_DESKBAR_LEFT_TOP},
	    {"right-top", B_DESKBAR_RIGHT_TOP},
	    {"left-bottom", B_DESKBAR_LEFT_BOTTOM},
	    {"right-bottom", B_DESKBAR_RIGHT_BOTTOM},
	};
	for (const auto& entry : kNames) {
		SCOPED_TRACE(entry.name);
		DeskbarOptions options;
		std::string error;
		ASSERT_EQ(parse({"--location", entry.name}, &options, &error), B_OK);
		EXPECT_EQ(options.location, entry.location);
	}
}

TEST(DeskbarOptions, BadArgumentsAreNamed)
{
	// The second column is text the error must contain, so the user learns which argument was
	// wrong. Names are case-sensitive: "Top" and "SNI" are refused. An option never serves as
	// another's value: in "--board --script f" the complaint is that --board lacks one. Unlike
	// --item, --script may be given only once.
	const struct
	{
		std::vector<const char*> arguments;
		const char* named;
	} kCases[] = {
	    {{"--frob"}, "--frob"},
	    {{"calidra"}, "calidra"},
	    {{"--board"}, "--board"},
	    {{"--item", ""}, "--item"},
	    {{"--location", "middle"}, "middle"},
	    {{"--location", "Top"}, "Top"},
	    {{"--script", "a", "--script", "b"}, "--script"},
	    {{"--headless=yes"}, "--headless=yes"},
	    {{"--board", "--script", "f"}, "--board needs a value"},
	    {{"--item", "--headless"}, "--item needs a value"},
	    {{"--panel", "tray"}, "tray"},
	    {{"--panel", "SNI"}, "SNI"},
	    {{"--panel"}, "--panel needs a value"},
	};
	for (const auto& bad : kCases) {
		SCOPED_TRACE(bad.named);
		DeskbarOptions options;
		std::string error;
		EXPECT_EQ(parse(bad.arguments, &options, &error), B_BAD_VALUE);
		EXPECT_NE(error.find(bad.named), std::string::npos) << error;
	}
}

TEST(DeskbarOptions, HelpNamesEveryOptionAndCommand)
{
	const std::string usage = BPrivate::deskbar_usage("deskbar");
	// Looked up as plain substrings. An option or command added to the program is covered only
	// once its word is listed here as well.
	for (const char* word : {"--headless",
	                         "--board",
	                         "--dev-root",
	                         "--location",
	                         "--item",
	                         "--script",
	                         "--help",
	                         "--panel MODE",
	                         "xembed",
	                         "sni",
	                         "load PATH",
	                         "tick [N]",
	                         "sleep MS",
	                         "move X Y",
	                         "move item NAME",
	                         "press BUTTONS X Y",
	                         "release",
	                         "snapshot FILE",
	                         "quit",
	                         "w83697hf",
	                         "it8705f",
	                         "right-bottom",
	                         "menu-dump FILE",
	                         "choose LABEL > ... > LABEL",
	                         "key NAME",
	                         "drop-color R G B A X Y",
	                         "drop FILE X Y",
	                         "send NAME FILE",
	                         "alert-button LABEL",
	                         "\"item NAME\""}) {
		EXPECT_NE(usage.find(word), std::string::npos) << word;
	}
}
