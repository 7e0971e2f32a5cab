// The host and the application as separate processes: starting side by side,
// ending on signals, the application finding the host of its build, and the
// host's command line.
#include "DeskbarTestFixture.h"

#include <ChildProcess.h>
#include <Deskbar.h>
#include <DeskbarClient.h>
#include <DeskbarExecutable.h>
#include <DeskbarProtocol.h>
#include <SocketDirectory.h>

#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using BPrivate::DeskbarClient;

namespace {

// A command line the host refuses ends with this status, while the other failures tested here end
// with 1, so a caller can tell the two apart.
constexpr int kExitUsage = 2;

// Asks the condition every 20 ms until it holds or the patience runs out. The wait is in real
// time, on the steady clock, because the programs waited for are other processes, which the
// fixture's virtual clock does not drive. The condition is asked before the deadline is looked at,
// so it gets at least one try.
bool eventually(const std::function<bool()>& condition)
{
	const auto giveUp = std::chrono::steady_clock::now() + ChildProcess::kPatience;
	while (!condition()) {
		if (std::chrono::steady_clock::now() >= giveUp)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return true;
}

// The process that answers on the user's socket, or -1.
pid_t serving_host()
{
	std::string path;
	if (BPrivate::find_socket_path(&path, false) != B_OK)
		return -1;
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ucred peer = {};
	socklen_t size = sizeof(peer);
	// For a connected stream socket the kernel reports the process that called listen, so the pid
	// does not rest on anything the host says about itself. If any step fails the answer is -1,
	// which callers must not pass to kill.
	const bool known =
	    connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
	    getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
	close(connection);
	return known ? peer.pid : -1;
}

// The fixture points this process at its scratch directories through the environment, and the
// programs started here inherit that, so BDeskbar and DeskbarClient in the test reach the same
// socket as the children. The fixture's own in-process host is not started; the locals named host
// are separate processes.
class HostProcessTest : public DeskbarTestFixture
{
protected:
	std::string Output(const std::string& name) const { return Directory() + "/" + name + ".out"; }
	std::string SettingsFile() const { return Directory() + "/config/Calidra"; }

	// Starts the program without a display, so a host keeps to its virtual
	// screen; `replaced` entries ("NAME=value") replace the test's own.
	static bool StartHeadless(ChildProcess& child, std::vector<std::string> arguments,
	                          const std::string& outputFile,
	                          const std::vector<std::string>& replaced = {})
	{
		// The two display variables are taken out of the environment, not set to empty. Truncating
		// matters to the tests that start one program after another with the same output file:
		// what they read is from the latest run alone.
		return child.Start(std::move(arguments),
		                   ChildProcess::EnvironmentWith(replaced, {"DISPLAY", "WAYLAND_DISPLAY"}),
		                   outputFile, ChildProcess::OutputMode::kTruncate);
	}
};

} // namespace

// Six hosts race for one socket, each bringing the same item. One must win and keep running; the
// other five must hand their item over and exit with 0, since giving way is a success.
TEST_F(HostProcessTest, HostsStartedTogetherLeaveOneThatServesAndHasTheItem)
{
	constexpr int kHosts = 6;
	ChildProcess hosts[kHosts];
	for (int index = 0; index < kHosts; index++) {
		ASSERT_TRUE(StartHeadless(hosts[index],
		                          {kDeskbarExecutable, "--headless", "--item", DESKBAR_TEST_APP},
		                          Output("host" + std::to_string(index))));
	}
	// Poll gives nothing while a child runs and its status once it has ended. The wait is for
	// exactly one running host, so a race that ended all six would also time out here.
	ASSERT_TRUE(eventually([&] {
		int running = 0;
		for (ChildProcess& host : hosts)
			running += host.Poll() ? 0 : 1;
		return running == 1;
	})) << "more than one host stayed";

	ChildProcess* winner = nullptr;
	for (ChildProcess& host : hosts) {
		// Poll is asked again for children already seen to have ended, so it has to go on
		// returning their status after the first time.
		if (!host.Poll()) {
			winner = &host;
			continue;
		}
		SCOPED_TRACE(host.Output());
		EXPECT_EQ(ChildProcess::ExitCode(host.Poll()), 0);
		EXPECT_NE(host.Output().find("a Deskbar already runs; the items were handed to it"),
		          std::string::npos);
	}
	ASSERT_NE(winner, nullptr);
	// The hosts that gave way took nothing with them: the winner's socket.
	EXPECT_EQ(serving_host(), winner->Pid());
	// Asked from the test process while the winner still runs. The name must be there whether the
	// winner loaded the item itself or was handed it.
	EXPECT_TRUE(BDeskbar().HasItem(kTestItemName));

	kill(winner->Pid(), SIGTERM);
	EXPECT_EQ(ChildProcess::ExitCode(winner->Wait()), 0) << winner->Output();
	EXPECT_FALSE(DeskbarClient::HostAnswers());
}

// Without a script a signal is the normal way to end, so the exit code is 0. With one, the signal
// cuts the script short and the code is 1. In both modes the item must still be destroyed in
// order.
TEST_F(HostProcessTest, EveryModeEndsCleanlyOnASignal)
{
	// So many ticks that the script is still running when the signal arrives; a script that ended
	// by itself would not test the signal.
	const std::string script = Directory() + "/long-script";
	std::ofstream(script) << "tick 100000000\n";
	const struct
	{
		const char* what;
		int signal;
		bool scripted;
		int exitCode;
	} kCases[] = {
	    {"SIGINT", SIGINT, false, 0},
	    {"SIGTERM", SIGTERM, false, 0},
	    {"SIGHUP", SIGHUP, false, 0},
	    {"SIGINT, scripted", SIGINT, true, 1},
	    {"SIGTERM, scripted", SIGTERM, true, 1},
	    {"SIGHUP, scripted", SIGHUP, true, 1},
	};
	for (const auto& ending : kCases) {
		SCOPED_TRACE(ending.what);
		// A file left by the previous case would satisfy the check at the end, so it goes first.
		// Its being there afterwards then proves that this run wrote it.
		std::filesystem::remove(SettingsFile());
		std::vector<std::string> arguments = {kDeskbarExecutable, "--headless", "--item",
		                                      CALIDRA_EXECUTABLE};
		if (ending.scripted) {
			arguments.push_back("--script");
			arguments.push_back(script);
		}
		ChildProcess host;
		ASSERT_TRUE(StartHeadless(host, arguments, Output("host")));
		// The signal has to wait for the item: sent earlier, it could end the host before there
		// was an item to write any settings.
		ASSERT_TRUE(eventually([] { return BDeskbar().HasItem("Calidra"); })) << host.Output();

		kill(host.Pid(), ending.signal);
		const std::optional<int> status = host.Wait();
		EXPECT_EQ(ChildProcess::ExitCode(status), ending.exitCode) << host.Output();
		// The item was destroyed, so it wrote its settings, and the socket went.
		EXPECT_TRUE(std::filesystem::exists(SettingsFile()));
		EXPECT_FALSE(DeskbarClient::HostAnswers());
	}
}

TEST_F(HostProcessTest, TheApplicationStartsTheHostOfItsBuild)
{
	// Neither beside the application nor on PATH.
	ChildProcess application;
	// The narrowed PATH replaces the test's own, so a deskbar installed elsewhere on the caller's
	// PATH cannot be picked up by mistake.
	ASSERT_TRUE(StartHeadless(application, {CALIDRA_EXECUTABLE}, Output("calidra"),
	                          {"PATH=/usr/bin:/bin"}));
	// The application ends by itself and successfully, while the host it started goes on running
	// with its item.
	EXPECT_EQ(ChildProcess::ExitCode(application.Wait()), 0) << application.Output();

	EXPECT_TRUE(BDeskbar().HasItem("Calidra"));
	const pid_t host = serving_host();
	// This has to be an ASSERT: with -1, the kill below would signal every process the user is
	// allowed to signal, and with 0 the test's own process group.
	ASSERT_GT(host, 0);
	kill(host, SIGTERM);
	// This host is no child of the test, so there is no status to wait for. Its end is seen from
	// outside, by the socket falling silent and the settings appearing; each is polled by itself,
	// so their order does not matter.
	EXPECT_TRUE(eventually([] { return !DeskbarClient::HostAnswers(); }));
	EXPECT_TRUE(eventually([this] { return std::filesystem::exists(SettingsFile()); }));
}

TEST_F(HostProcessTest, AnApplicationThatCannotReachAHostSaysSoAndFails)
{
	// Where the socket's directory should be, a file.
	const std::string runtime = Directory() + "/unusable";
	std::filesystem::create_directory(runtime);
	std::ofstream(runtime + "/deskbar") << "";

	ChildProcess application;
	// The unusable folder is given to the application alone; the test's own environment keeps the
	// fixture's runtime directory.
	ASSERT_TRUE(StartHeadless(application, {CALIDRA_EXECUTABLE}, Output("calidra"),
	                          {"XDG_RUNTIME_DIR=" + runtime}));
	EXPECT_EQ(ChildProcess::ExitCode(application.Wait()), 1);
	// The output is compared whole, so a second complaint or a stray line of logging would fail
	// the test too.
	EXPECT_EQ(application.Output(), "calidra: cannot reach or start the Deskbar: its socket "
	                                "directory is not usable: error 0x8000000f (operation not "
	                                "allowed)\n");
}

TEST_F(HostProcessTest, UsageErrorsExitWithTwoAndPointToHelp)
{
	// In the second case --board is followed by another option. That must be reported as a missing
	// value; taking --script as the name of a board would give a misleading message about the
	// wrong thing.
	const struct
	{
		std::vector<std::string> arguments;
		const char* says;
	} kCases[] = {
	    {{"--frob"}, "deskbar: unknown argument '--frob'\n"},
	    {{"--board", "--script", "f"}, "deskbar: --board needs a value\n"},
	    {{"--board", "sim:z80"}, "deskbar: unknown chip model \"z80\""},
	};
	for (const auto& usage : kCases) {
		SCOPED_TRACE(usage.says);
		std::vector<std::string> arguments = {kDeskbarExecutable, "--headless"};
		arguments.insert(arguments.end(), usage.arguments.begin(), usage.arguments.end());
		ChildProcess host;
		ASSERT_TRUE(StartHeadless(host, arguments, Output("host")));
		EXPECT_EQ(ChildProcess::ExitCode(host.Wait()), kExitUsage);
		const std::string said = host.Output();
		// Searching backwards from position 0 can match only at the start, so this asks whether
		// the output begins with the message. The third message has no line end, which leaves open
		// what follows it.
		EXPECT_EQ(said.rfind(usage.says, 0), 0u) << said;
		EXPECT_NE(said.find("Try '" + std::string(kDeskbarExecutable) + " --help'.\n"),
		          std::string::npos)
		    << said;
	}
}

// On Linux a directory can be opened for reading and only the reads fail, so without a check of
// its own it could pass for an empty script. The command line itself is well formed, hence 1 and
// not the usage status.
TEST_F(HostProcessTest, AScriptThatIsADirectoryFailsTheHost)
{
	ChildProcess host;
	ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless", "--script", Directory()},
	                          Output("host")));
	EXPECT_EQ(ChildProcess::ExitCode(host.Wait()), 1);
	EXPECT_NE(host.Output().find("the script " + Directory() + " is a directory"),
	          std::string::npos)
	    << host.Output();
}

// The runs share one settings folder, and each depends on what the one before left there. An item
// that kills the host is left out of the next start, tried once more after that, and dropped for
// good when it kills the host again.
TEST_F(HostProcessTest, AnItemThatTakesTheHostDownIsSkippedOnceThenForgotten)
{
	// The expected messages name the program by its resolved path, so links and relative parts
	// have to be gone before the texts are built.
	const std::string fragile = std::filesystem::canonical(DESKBAR_FRAGILE_APP).string();
	const std::string load = Directory() + "/load";
	std::ofstream(load) << "load " << fragile << "\nquit\n";
	const std::string tick = Directory() + "/tick";
	std::ofstream(tick) << "tick\n";
	const std::string skipped =
	    "deskbar: skipping the item of " + fragile + ": its loading did not finish last time";
	const std::string forgotten =
	    "deskbar: forgetting the item of " + fragile + ": its loading did not finish twice";
	// Set for the later starts and not for the first, which must load the item without harm and
	// end with 0 so that it is remembered.
	const std::string dies = std::string(kTestItemDieWhileLoading) + "=1";

	ChildProcess first;
	ASSERT_TRUE(StartHeadless(first, {kDeskbarExecutable, "--headless", "--script", load},
	                          Output("first")));
	ASSERT_EQ(ChildProcess::ExitCode(first.Wait()), 0) << first.Output();

	// Each later start restores the item, whose module now ends the host.
	const struct
	{
		const char* what;
		bool killed;
		std::string says;
	} kStarts[] = {
	    {"the first death", true, ""},  {"the start after it", false, skipped},
	    {"the second try", true, ""},   {"the start after the second death", false, forgotten},
	    {"any start after", false, ""},
	};
	// The order of the cases is the test: death, skipped, death, forgotten, silence. Running one
	// by itself or swapping two would change what the host finds in its settings.
	for (const auto& start : kStarts) {
		SCOPED_TRACE(start.what);
		ChildProcess host;
		ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless", "--script", tick},
		                          Output("host"), {dies}));
		const std::optional<int> status = host.Wait();
		// The status is dereferenced below, so a host that gave none has to end the test here.
		ASSERT_TRUE(status);
		const std::string said = host.Output();
		if (start.killed) {
			// SIGKILL cannot be caught, so the dying host has no chance to note what happened.
			// What the next start knows of the unfinished loading must have been written before
			// the module was loaded.
			EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << said;
			continue;
		}
		EXPECT_EQ(ChildProcess::ExitCode(status), 0) << said;
		// Both sides are booleans, so each message must be present exactly when it is expected. In
		// the last start, which expects the empty text, neither may appear: the item is no longer
		// mentioned at all.
		EXPECT_EQ(said.find(skipped) != std::string::npos, start.says == skipped) << said;
		EXPECT_EQ(said.find(forgotten) != std::string::npos, start.says == forgotten) << said;
	}
}

TEST_F(HostProcessTest, AnApplicationGivesUpOnAHostThatDoesNotAnswer)
{
	ChildProcess host;
	ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless"}, Output("host")));
	ASSERT_TRUE(eventually([] { return DeskbarClient::HostAnswers(); })) << host.Output();
	// Stopped, its socket still takes connections and requests, and never
	// answers them.
	kill(host.Pid(), SIGSTOP);

	ChildProcess application;
	ASSERT_TRUE(StartHeadless(application, {CALIDRA_EXECUTABLE}, Output("calidra")));
	const std::optional<int> status = application.Wait();
	// The host is woken before anything is checked. A stopped process runs no signal handler, so
	// without this it could not end with 0 when it is told to stop below.
	kill(host.Pid(), SIGCONT);
	EXPECT_EQ(ChildProcess::ExitCode(status), 1);
	EXPECT_EQ(application.Output(),
	          "calidra: cannot reach or start the Deskbar: it did not answer in time\n");
	EXPECT_EQ(ChildProcess::ExitCode(host.Stop()), 0) << host.Output();
}

TEST_F(HostProcessTest, AStartedHostSaysWhenItServes)
{
	// What an application hands the host it starts: the host closes it once
	// its socket answers, so the application waits for exactly that.
	int ready[2];
	// Both ends start out closing on exec, and the next call lifts that from the write end alone.
	// The host thus inherits the end it must close and not the read end, under the same number
	// that the variable tells it.
	ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
	ASSERT_EQ(fcntl(ready[1], F_SETFD, 0), 0);
	ChildProcess host;
	ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless"}, Output("host"),
	                          {std::string(BPrivate::deskbar_protocol::kReadyDescriptorVariable) +
	                           "=" + std::to_string(ready[1])}));
	// The read end reports the end of the pipe only when no write end is left open. If the test
	// kept its copy, the wait below would run out however promptly the host closed its own.
	close(ready[1]);

	// A closed pipe is reported as a hang-up, which poll returns whether or not it was asked for,
	// so POLLIN is enough here for both data and closing.
	pollfd watched = {ready[0], POLLIN, 0};
	const int waited = poll(&watched, 1,
	                        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
	                                             ChildProcess::kPatience)
	                                             .count()));
	char byte = 0;
	EXPECT_EQ(waited, 1) << "the host kept the descriptor open";
	// Reading is left out when poll timed out, because the read would block for as long as the
	// host held the descriptor. A result of 0 is the end of the pipe; a byte written by the host
	// would give 1.
	if (waited == 1) {
		EXPECT_EQ(read(ready[0], &byte, 1), 0) << "closed, nothing written";
	}
	close(ready[0]);
	// Asked once, without the patience used elsewhere: the closed descriptor promises that the
	// socket answers already.
	EXPECT_TRUE(DeskbarClient::HostAnswers());
	EXPECT_EQ(ChildProcess::ExitCode(host.Stop()), 0) << host.Output();
}

TEST_F(HostProcessTest, RealPortsRefusedAreNoUsageError)
{
	// Only where the machine offers no port device: the host must never
	// touch real ports from a test.
	if (std::filesystem::exists("/dev/port"))
		GTEST_SKIP() << "this machine has /dev/port";
	ChildProcess host;
	ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless", "--board", "ports"},
	                          Output("host")));
	// The command line is right and it is the machine that cannot serve it, so the code is 1, and
	// the single line of output does not send the user to the help.
	EXPECT_EQ(ChildProcess::ExitCode(host.Wait()), 1);
	const std::string said = host.Output();
	EXPECT_EQ(said.rfind("deskbar: cannot open /dev/port", 0), 0u) << said;
	EXPECT_EQ(said.find("--help"), std::string::npos) << said;
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Whatever stands at the path of the options file, the host says what it leaves out and still
// starts, runs the script and exits with 0. The same unknown board on the command line is a usage
// error.
TEST_F(HostProcessTest, NoOptionsFileStopsAStart)
{
	const std::string options = Directory() + "/config/deskbar/options";
	std::filesystem::create_directories(Directory() + "/config/deskbar");
	const std::string script = Directory() + "/quit";
	std::ofstream(script) << "quit\n";
	const struct
	{
		const char* what;
		// ASSERT_EQ returns from the function it stands in, so it needs one that returns void, and
		// a failure there leaves the lambda but not the test.
		void (*make)(const std::string& path);
		std::string says;
	} kFiles[] = {
	    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
	     "deskbar: " + options + ": not a regular file: its options are left out\n"},
	    {"a board that cannot be had",
	     [](const std::string& path) { std::ofstream(path) << "--board sim:z80\n"; },
	     "deskbar: " + options + ":1: unknown chip model \"z80\""},
	    {"an action", [](const std::string& path) { std::ofstream(path) << "--version\n"; },
	     "deskbar: " + options + ":1: --version is an action, not an option: left out\n"},
	};
	for (const auto& file : kFiles) {
		SCOPED_TRACE(file.what);
		// The file of the previous case has to go first: mkfifo fails on an existing path, and
		// writing to the FIFO left by the first case would block, as nothing reads it.
		std::filesystem::remove(options);
		file.make(options);
		ChildProcess host;
		ASSERT_TRUE(StartHeadless(host, {kDeskbarExecutable, "--headless", "--script", script},
		                          Output("host")));
		// Opening a FIFO for reading blocks until somebody writes, so a host that opened the file
		// before looking at its type would hang here.
		const std::optional<int> status = host.Wait();
		const std::string said = host.Output();
		EXPECT_EQ(ChildProcess::ExitCode(status), 0) << said;
		EXPECT_NE(said.find(file.says), std::string::npos) << said;
	}
}

// A host that stops without its held tray leaves that tray's threads behind
// on purpose; under ThreadSanitizer that is not a leak to report.
static std::string abandoned_threads_allowed()
{
	// The caller's options are kept and this one is put last, where it overrides an earlier
	// setting of the same name: halt_on_error=1 becomes halt_on_error=1:report_thread_leaks=0.
	const char* options = std::getenv("TSAN_OPTIONS");
	return std::string("TSAN_OPTIONS=") + (options != nullptr ? options : "") +
	       ":report_thread_leaks=0";
}

// One item blocks the tray's thread for good, so the host cannot shut down in order. It must still
// answer its socket, and a signal must end it with 1, scripted or not, because the settings were
// not saved.
TEST_F(HostProcessTest, AHostWhoseTrayAnItemHoldsAnswersAndEndsOnASignal)
{
	const std::string script = Directory() + "/long-script";
	std::ofstream(script) << "tick 100000000\n";
	const struct
	{
		const char* what;
		int signal;
		bool scripted;
	} kCases[] = {
	    {"SIGTERM", SIGTERM, false},
	    {"SIGINT", SIGINT, false},
	    {"SIGHUP", SIGHUP, false},
	    {"SIGTERM, scripted", SIGTERM, true},
	};
	for (const auto& ending : kCases) {
		SCOPED_TRACE(ending.what);
		std::vector<std::string> arguments = {kDeskbarExecutable, "--headless",
		                                      "--item",           CALIDRA_EXECUTABLE,
		                                      "--item",           DESKBAR_BLOCKING_APP};
		if (ending.scripted) {
			arguments.push_back("--script");
			arguments.push_back(script);
		}
		ChildProcess host;
		ASSERT_TRUE(StartHeadless(host, arguments, Output("host"), {abandoned_threads_allowed()}));
		ASSERT_TRUE(eventually([] { return DeskbarClient::HostAnswers(); })) << host.Output();

		// Held, the tray cannot say where it is; the socket still answers.
		BMessage reply;
		// B_OK tells that a reply came back. What the reply holds is not looked at, since the held
		// tray has no location to give.
		EXPECT_EQ(DeskbarClient::Request(BMessage(BPrivate::deskbar_protocol::kGetLocation), &reply,
		                                 false),
		          B_OK);

		kill(host.Pid(), ending.signal);
		const std::optional<int> status = host.Wait();
		const std::string said = host.Output();
		EXPECT_EQ(ChildProcess::ExitCode(status), 1) << said;
		EXPECT_NE(said.find("deskbar: an item does not let the tray go; stopping without it, "
		                    "its settings not saved\n"),
		          std::string::npos)
		    << said;
		EXPECT_FALSE(DeskbarClient::HostAnswers());
	}
}
