// The options file: read as the settings are, options only, and the command
// line winning over it.
#include <DeskbarOptions.h>
#include <OptionsFile.h>
#include <ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using namespace BPrivate;

namespace {

// Tests how an options file turns into arguments and notices, and how those arguments combine with
// a command line. Each test writes a file at Path(), which read_options_file() splits into
// accepted arguments and one notice for each thing left out. The last test carries on through
// with_options_file() and parse_deskbar_options() to the final values. The fixture is built anew
// for each test, so no test sees another's file.
class OptionsFileTest : public testing::Test
{
protected:
	std::string Path() const { return mDirectory / "options"; }

	ScratchDirectory mDirectory{"deskbar-options"};
};

} // namespace

TEST_F(OptionsFileTest, OnlyABoundedRegularFileIsRead)
{
	const struct
	{
		const char* what;
		// A plain function pointer, so the lambdas can capture nothing and get the path as their
		// argument. An ASSERT in one of them returns from that lambda only.
		void (*make)(const std::string& path);
		const char* says;
	} kCases[] = {
	    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
	     ": not a regular file: its options are left out"},
	    {"an endless device",
	     [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
	     ": not a regular file: its options are left out"},
	    {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); },
	     ": not a regular file: its options are left out"},
	    {"a file past the bound",
	     [](const std::string& path) {
		     // A valid option comes first, so a reader that took just the part within the bound
		     // would return --headless and fail the check for empty arguments.
		     std::ofstream(path) << "--headless\n" << std::string(kMaxOptionsFileSize, '#') << "\n";
	     },
	     ": larger than 64 KiB: its options are left out"},
	};
	for (const auto& file : kCases) {
		SCOPED_TRACE(file.what);
		// The path is used again for every kind of file, and mkfifo() fails on a name that exists.
		// For the device, this removes the link and not its target.
		std::filesystem::remove_all(Path());
		file.make(Path());
		const OptionsFileContents contents = read_options_file(Path());
		EXPECT_TRUE(contents.arguments.empty());
		EXPECT_EQ(contents.notices, std::vector<std::string>{Path() + file.says});
	}
}

TEST_F(OptionsFileTest, ActionsAndBadLinesAreLeftOutOneLineEach)
{
	// The length 17 is given because the literal holds a NUL: built from the pointer alone, the
	// string would end after --script.
	std::ofstream(Path()) << "--help\n--location bottom\n--list-sensors\n--script /tmp/s\n"
	                         "--autostart on\n--version\n--scale 9\n--frob\n--headless\n"
	                      << std::string("--script\0 /tmp/s\n", 17) << "--headless --help\n";
	const OptionsFileContents contents = read_options_file(Path());
	EXPECT_EQ(contents.arguments, (std::vector<std::string>{"--location", "bottom", "--headless"}));
	EXPECT_EQ(contents.notices,
	          (std::vector<std::string>{
	              Path() + ":1: --help is an action, not an option: left out",
	              Path() + ":3: --list-sensors is an action, not an option: left out",
	              Path() + ":4: --script is an action, not an option: left out",
	              Path() + ":5: --autostart is an action, not an option: left out",
	              Path() + ":6: --version is an action, not an option: left out",
	              Path() + ":7: --scale takes 1, 2, 3 or 4, not '9': line left out",
	              Path() + ":8: unknown argument '--frob': line left out",
	              Path() + ":10: a NUL byte in the line: line left out",
	              Path() + ":11: one option a line: line left out",
	          }));
}

TEST_F(OptionsFileTest, TheCommandLineWinsOverEveryOptionTheFileSets)
{
	// --item adds up within the file, but a single --item on the command line replaces the file's
	// whole list: /opt/c stands alone, not after /opt/a and /opt/b.
	std::ofstream(Path()) << "--item /opt/a\n--board sim:lm78\n--location bottom\n--scale 2\n"
	                         "--item /opt/b\n";
	const struct
	{
		const char* what;
		std::vector<const char*> commandLine;
		std::vector<std::string> items;
		const char* board;
		deskbar_location location;
		int32 scale;
		bool boardFromFile;
	} kCases[] = {
	    {"nothing", {}, {"/opt/a", "/opt/b"}, "sim:lm78", B_DESKBAR_BOTTOM, 2, true},
	    {"its own items", {"--item", "/opt/c"}, {"/opt/c"}, "sim:lm78", B_DESKBAR_BOTTOM, 2, true},
	    {"its own board",
	     {"--board", "none"},
	     {"/opt/a", "/opt/b"},
	     "none",
	     B_DESKBAR_BOTTOM,
	     2,
	     false},
	    {"its own place and scale",
	     {"--location", "top", "--scale", "3"},
	     {"/opt/a", "/opt/b"},
	     "sim:lm78",
	     B_DESKBAR_TOP,
	     3,
	     true},
	};
	for (const auto& run : kCases) {
		SCOPED_TRACE(run.what);
		// Read again for each case, since with_options_file() gets the contents by pointer and
		// boardLine depends on the command line.
		OptionsFileContents contents = read_options_file(Path());
		std::vector<char*> argv = {const_cast<char*>("deskbar")};
		for (const char* argument : run.commandLine)
			argv.push_back(const_cast<char*>(argument));
		const std::vector<const char*> combined =
		    with_options_file(static_cast<int>(argv.size()), argv.data(), &contents);
		DeskbarOptions options;
		std::string error;
		ASSERT_EQ(parse_deskbar_options(static_cast<int>(combined.size()), combined.data(),
		                                &options, &error),
		          B_OK)
		    << error;
		EXPECT_EQ(options.items, run.items);
		EXPECT_EQ(options.board, run.board);
		EXPECT_EQ(options.location, run.location);
		EXPECT_EQ(options.scale, run.scale);
		// boardLine stays set only while the file's board is the one in force; with --board none
		// it must be empty.
		EXPECT_EQ(contents.boardLine.empty(), !run.boardFromFile);
	}
}
