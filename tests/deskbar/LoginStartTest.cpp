// Login start: `deskbar --autostart on|off` writes or removes the XDG
// autostart entry, and nothing else the host does writes one.
#include <AutostartEntry.h>
#include <ChildProcess.h>
#include <DeskbarOptions.h>
#include <FileText.h>
#include <ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

#include "DesktopSession.h"
#include "HostProcessFixture.h"

using BPrivate::AutostartEntry;
using BPrivate::DeskbarOptions;

namespace {

// The action must stand alone and its value is matched exactly, so ON in capitals is refused.
TEST(LoginStartOptions, OnOffAloneOrRefused)
{
	const struct
	{
		std::vector<const char*> arguments;
		status_t status;
		// Empty when no valid value was read. Where another argument is the fault, the value stays
		// set although the status is an error, so a caller has to look at the status first.
		std::optional<bool> autostart;
		const char* error;
	} kCases[] = {
	    {{"--autostart", "on"}, B_OK, true, ""},
	    {{"--autostart", "off"}, B_OK, false, ""},
	    {{"--autostart", "yes"},
	     B_BAD_VALUE,
	     std::nullopt,
	     "--autostart takes on or off, not 'yes'"},
	    {{"--autostart", "ON"}, B_BAD_VALUE, std::nullopt, "--autostart takes on or off, not 'ON'"},
	    {{"--board", "sim:lm78", "--autostart", "on"},
	     B_BAD_VALUE,
	     true,
	     "--autostart takes no other argument"},
	    {{"--autostart", "off", "--headless"},
	     B_BAD_VALUE,
	     false,
	     "--autostart takes no other argument"},
	};
	for (const auto& entry : kCases) {
		// The parser is given a whole argv, so the program's name comes first.
		std::vector<const char*> argv = {"deskbar"};
		argv.insert(argv.end(), entry.arguments.begin(), entry.arguments.end());
		SCOPED_TRACE(entry.arguments.front() + std::string(" ") + entry.arguments[1]);
		DeskbarOptions options;
		std::string error;
		EXPECT_EQ(BPrivate::parse_deskbar_options(static_cast<int>(argv.size()), argv.data(),
		                                          &options, &error),
		          entry.status);
		EXPECT_EQ(options.autostart, entry.autostart);
		EXPECT_EQ(error, entry.error);
	}
}

// A program's path and the argument expected for it on the Exec line. Two tests share the table:
// one compares the text, the other has the desktop's checker read entries made from the same
// paths.
struct ExecCase
{
	const char* path;
	const char* argument;
};

// Plain paths stay bare and a space brings quotes. A percent sign is doubled, as it would
// otherwise start a field code. Inside the quotes $, the quote, the backtick and the backslash are
// escaped, and then the backslashes are escaped again for the entry's string value: $ ends up
// behind two backslashes in the file, and one backslash becomes four.
constexpr ExecCase kExecCases[] = {
    {"/usr/bin/deskbar", "/usr/bin/deskbar"},
    {"/opt/my-tray_2.0/bin/deskbar", "/opt/my-tray_2.0/bin/deskbar"},
    {"/home/me/My Apps/deskbar", "\"/home/me/My Apps/deskbar\""},
    {"/home/me/100%/deskbar", "\"/home/me/100%%/deskbar\""},
    {"/home/$me/\"q\"/`x`/deskbar", "\"/home/\\\\$me/\\\\\"q\\\\\"/\\\\`x\\\\`/deskbar\""},
    {"/home/a\\b/deskbar", "\"/home/a\\\\\\\\b/deskbar\""},
};

TEST(LoginStartEntry, ExecQuotesOnlyWhatTheLineWouldReadOtherwise)
{
	for (const ExecCase& entry : kExecCases) {
		SCOPED_TRACE(entry.path);
		EXPECT_EQ(AutostartEntry::ExecArgument(entry.path), entry.argument);
	}
}

// An entry as a user leaves it after editing: a comment, a translation, an
// old Exec, a key that kept it off, a key of the session's, an action.
constexpr char kEditedEntry[] = "# my login programs\n"
                                "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Deskbar\n"
                                "Name[de]=Startleiste\n"
                                "Exec=/opt/old/deskbar\n"
                                "Hidden=true\n"
                                "X-GNOME-Autostart-Delay=10\n"
                                "Actions=Quit;\n"
                                "\n"
                                "[Desktop Action Quit]\n"
                                "Name=Quit\n"
                                "Exec=pkill deskbar\n";

// What the desktop's own checker says of the entry, for every path above,
// and of the entries the build installs. Skipped, saying why, where the
// checker is missing, except in CI ($CI set), where that is a failure.
TEST(LoginStartEntry, TheDesktopValidatorAcceptsEveryEntry)
{
	const std::string validator = desktop::FindProgram("desktop-file-validate");
	if (validator.empty()) {
		const std::string why =
		    "desktop-file-validate (Debian: desktop-file-utils) is not on $PATH";
		// A CI variable that is set but empty counts as not set, so the test is then skipped.
		const char* ci = getenv("CI");
		if (ci != nullptr && ci[0] != '\0')
			FAIL() << why << ", and CI must run this test";
		GTEST_SKIP() << why;
	}
	const ScratchDirectory scratch("deskbar-entry");
	const std::string written = scratch / "deskbar.desktop";
	for (const ExecCase& entry : kExecCases) {
		SCOPED_TRACE(entry.path);
		// Each path is tried in a fresh entry and in one merged into the edited text, since
		// merging must leave a valid entry too.
		for (const std::string& contents : {AutostartEntry::Contents(entry.path),
		                                    AutostartEntry::Merged(kEditedEntry, entry.path)}) {
			// The temporary stream truncates the old file and closes at the end of the statement,
			// so the checker reads the complete new text.
			std::ofstream(written) << contents;
			std::string complaints;
			EXPECT_TRUE(ChildProcess::Run({validator, written}, ChildProcess::EnvironmentWith({}),
			                              &complaints))
			    << complaints << contents;
		}
	}
	// These two come from the build and not from AutostartEntry, so they are checked as they are.
	for (const char* installed : {CALIDRA_DESKTOP_ENTRY, DESKBAR_DESKTOP_ENTRY}) {
		SCOPED_TRACE(installed);
		std::string complaints;
		EXPECT_TRUE(ChildProcess::Run({validator, installed}, ChildProcess::EnvironmentWith({}),
		                              &complaints))
		    << complaints;
	}
}

// The host runs as a process with its configuration folder inside the scratch directory, so
// switching login start on or off here does not touch the autostart folder of whoever runs the
// tests.
class LoginStartTest : public HostProcessFixture
{
protected:
	std::string EntryPath() const { return ConfigFolder() + "/autostart/deskbar.desktop"; }
	std::string AutostartFolder() const { return ConfigFolder() + "/autostart"; }
};

} // namespace

TEST_F(LoginStartTest, OnWritesTheEntryOffRemovesIt)
{
	std::string output;
	ASSERT_TRUE(RunHost({"--autostart", "on"}, &output));
	EXPECT_EQ(output, "Wrote " + EntryPath() + ": the Deskbar starts at login.\n");
	// The whole text is compared, so a key added to or dropped from a new entry has to be changed
	// here as well.
	EXPECT_EQ(file_text(EntryPath()),
	          std::string("[Desktop Entry]\n"
	                      "Type=Application\n"
	                      "Name=Deskbar\n"
	                      "Comment=The tray, with the items it showed when it "
	                      "last stopped\n"
	                      "Exec=") +
	              kDeskbarExecutable +
	              "\n"
	              "Terminal=false\n"
	              "NoDisplay=true\n");
	// The mode of a newly made entry. One that exists already keeps its own, which the next test
	// shows with 0600.
	EXPECT_EQ(std::filesystem::status(EntryPath()).permissions(), std::filesystem::perms(0644));
	// On again replaces it, and leaves nothing else behind.
	ASSERT_TRUE(RunHost({"--autostart", "on"}, &output));
	// Counts what is in the folder: a temporary file left over from replacing the entry would make
	// it 2.
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(AutostartFolder()),
	                        std::filesystem::directory_iterator()),
	          1);

	ASSERT_TRUE(RunHost({"--autostart", "off"}, &output));
	EXPECT_EQ(output, "Removed " + EntryPath() + ": the Deskbar no longer starts at login.\n");
	EXPECT_FALSE(std::filesystem::exists(EntryPath()));
	// Off when it is already off is no error, and says so.
	EXPECT_TRUE(RunHost({"--autostart", "off"}, &output));
	EXPECT_EQ(output, "No " + EntryPath() + ": the Deskbar already does not start at login.\n");
}

// Switching on over an existing entry changes what is needed to start this host and keeps the
// rest, comments, translations and unknown keys included.
TEST_F(LoginStartTest, OnOverAnEditedEntryKeepsTheUsersLinesAndMode)
{
	std::filesystem::create_directories(AutostartFolder());
	std::ofstream(EntryPath()) << kEditedEntry;
	// Different from the 0644 of a new entry, so that a file recreated with the usual mode would
	// be noticed.
	std::filesystem::permissions(EntryPath(), std::filesystem::perms(0600));

	std::string output;
	ASSERT_TRUE(RunHost({"--autostart", "on"}, &output));
	// Exec is replaced where it stood, and Hidden=true is gone because it would keep the entry
	// off. The missing Comment, Terminal and NoDisplay go at the end of the main group, after its
	// blank line and before the action's heading. The action has an Exec of its own, which must
	// not be touched.
	EXPECT_EQ(file_text(EntryPath()), std::string("# my login programs\n"
	                                              "[Desktop Entry]\n"
	                                              "Type=Application\n"
	                                              "Name=Deskbar\n"
	                                              "Name[de]=Startleiste\n"
	                                              "Exec=") +
	                                      kDeskbarExecutable +
	                                      "\n"
	                                      "X-GNOME-Autostart-Delay=10\n"
	                                      "Actions=Quit;\n"
	                                      "\n"
	                                      "Comment=The tray, with the items it showed when it "
	                                      "last stopped\n"
	                                      "Terminal=false\n"
	                                      "NoDisplay=true\n"
	                                      "[Desktop Action Quit]\n"
	                                      "Name=Quit\n"
	                                      "Exec=pkill deskbar\n");
	EXPECT_EQ(std::filesystem::status(EntryPath()).permissions(), std::filesystem::perms(0600));
}

TEST_F(LoginStartTest, OnLeavesWhatIsNoEntryAlone)
{
	std::filesystem::create_directories(AutostartFolder());
	// A FIFO stands for anything at that path that is not a regular file. Opening it without a
	// partner at the other end would block, so the host has to look at the type first.
	ASSERT_EQ(mkfifo(EntryPath().c_str(), 0600), 0);
	const std::string log = Directory() + "/log";
	ChildProcess host;
	// RunHost reports only success or failure; this test needs the exact exit code, so it starts
	// the process itself.
	ASSERT_TRUE(host.Start({kDeskbarExecutable, "--autostart", "on"},
	                       ChildProcess::EnvironmentWith({"XDG_CONFIG_HOME=" + ConfigFolder()}),
	                       log, ChildProcess::OutputMode::kTruncate));
	EXPECT_EQ(ChildProcess::ExitCode(host.Wait()), 1);
	EXPECT_EQ(host.Output(),
	          "deskbar: " + EntryPath() + " is not an autostart entry; left as it is\n");
	// Still a FIFO: it was neither replaced by an entry nor removed.
	EXPECT_TRUE(std::filesystem::is_fifo(EntryPath()));
}

TEST_F(LoginStartTest, NothingElseWritesAnEntry)
{
	const std::string script = Directory() + "/script";
	// Loading an item and ticking make this an ordinary run, in which the host has something to
	// remember.
	std::ofstream(script) << "load " << DESKBAR_TEST_APP << "\ntick 2\nquit\n";
	std::string output;
	for (const std::vector<std::string>& arguments :
	     {std::vector<std::string>{"--headless", "--script", script},
	      std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
		SCOPED_TRACE(arguments.front());
		EXPECT_TRUE(RunHost(arguments, &output));
	}
	// Shows that the runs did write in the configuration folder, so the missing autostart folder
	// below means that no entry was made, not that the host looked elsewhere.
	EXPECT_TRUE(std::filesystem::exists(ConfigFolder()));
	EXPECT_FALSE(std::filesystem::exists(AutostartFolder()));
}
