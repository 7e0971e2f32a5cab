// The Deskbar host: the tray with its items, for as long as the user's
// session runs it, or for one script on a virtual clock.
#include <AppDefs.h>
#include <Application.h>
#include <AutostartEntry.h>
#include <BEntry.h>
#include <Clock.h>
#include <Deskbar.h>
#include <DeskbarClient.h>
#include <DeskbarHost.h>
#include <DeskbarOptions.h>
#include <DeskbarProtocol.h>
#include <DeviceRoot.h>
#include <DisplayServer.h>
#include <DisplayStart.h>
#include <Entry.h>
#include <HeadlessBackend.h>
#include <HostBoard.h>
#include <OptionsFile.h>
#include <PortDevice.h>
#include <ScriptRunner.h>
#include <SensorList.h>
#include <StatusText.h>
#include <StopSignals.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BPrivate;

namespace {

constexpr char kDeskbarSignature[] = "application/x-vnd.Be-TSKB";
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;

int fail(const std::string& message)
{
	std::fprintf(stderr, "deskbar: %s\n", message.c_str());
	return kExitFailure;
}

int fail_usage(const std::string& message, const char* programName)
{
	std::fprintf(stderr, "deskbar: %s\nTry '%s --help'.\n", message.c_str(), programName);
	return kExitUsage;
}

// The application that started this host waits for it to serve its socket:
// the descriptor it handed over is closed then. Items' own children never
// see it.
int take_ready_descriptor()
{
	const char* value = std::getenv(deskbar_protocol::kReadyDescriptorVariable);
	if (value == nullptr)
		return -1;
	char* end = nullptr;
	const long descriptor = std::strtol(value, &end, 10);
	const bool named =
	    end != value && *end == '\0' && descriptor > STDERR_FILENO && descriptor <= INT_MAX;
	unsetenv(deskbar_protocol::kReadyDescriptorVariable);
	struct stat info;
	if (!named || fstat(static_cast<int>(descriptor), &info) != 0 || !S_ISFIFO(info.st_mode) ||
	    fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC) != 0)
		return -1;
	return static_cast<int>(descriptor);
}

// Another host serves the user: the items asked for here go to it.
int hand_items_over(const std::vector<std::string>& items)
{
	if (items.empty())
		return fail("a Deskbar already runs");
	// It took the socket's lock before binding: give it time to listen.
	const auto giveUp =
	    std::chrono::steady_clock::now() + std::chrono::microseconds(DeskbarClient::kStartTimeout);
	while (!DeskbarClient::HostAnswers()) {
		if (std::chrono::steady_clock::now() >= giveUp)
			return fail("a Deskbar already runs but does not answer");
		std::this_thread::sleep_for(
		    std::chrono::microseconds(DeskbarClient::kConnectRetryInterval));
	}
	// It says itself what it cannot add, as it does for any application.
	for (const std::string& item : items) {
		entry_ref ref;
		if (get_ref_for_path(item.c_str(), &ref) == B_OK)
			(void)BDeskbar().AddItem(&ref);
	}
	std::fprintf(stderr, "deskbar: a Deskbar already runs; the items were handed to it\n");
	return 0;
}

// Runs the script, or waits for a signal to stop; the host is stopped
// afterwards either way, so every item writes its settings.
int run_host(DeskbarHost& host, const DeskbarOptions& options, VirtualClock* clock,
             StopSignals& signals)
{
	int result = 0;
	if (clock != nullptr) {
		ScriptRunner runner(host, *clock);
		// A signal stops the script between two of its steps.
		signals.OnStop([&runner] { runner.Interrupt(); });
		std::string error;
		if (runner.RunFile(options.script.c_str(), &error) != B_OK) {
			std::fprintf(stderr, "deskbar: %s: %s\n", options.script.c_str(), error.c_str());
			result = kExitFailure;
		}
		signals.OnStop(nullptr);
	} else {
		signals.Wait();
	}
	host.Stop();
	return result;
}

// A virtual screen of the size asked, or the display the environment offers,
// which display began opening; headless says which came.
status_t set_up_display(const DeskbarOptions& options, std::optional<DisplayStart>& display,
                        std::string* notice, bool* headless)
{
	notice->clear();
	*headless = true;
	if (!display) {
		return DisplayServer::Default().SetBackend(
		    std::make_unique<HeadlessBackend>(options.screenWidth, options.screenHeight));
	}
	const status_t status = display->Install(notice);
	// Only a virtual screen comes with a reason, or when forced.
	*headless = options.headless || !notice->empty();
	return status;
}

// The name the help shows, without the directory it was started from.
const char* program_name(const char* path)
{
	const char* slash = std::strrchr(path, '/');
	return slash != nullptr ? slash + 1 : path;
}

// Login starts the executable that was asked, wherever it is installed.
int set_autostart(bool on)
{
	std::string entry;
	if (AutostartEntry::Path(&entry) != B_OK)
		return fail("no settings directory for the autostart entry");
	if (!on) {
		const status_t status = AutostartEntry::Disable();
		if (status == B_ENTRY_NOT_FOUND) {
			std::printf("No %s: the Deskbar already does not start at login.\n", entry.c_str());
			return 0;
		}
		if (status != B_OK)
			return fail("cannot remove " + entry);
		std::printf("Removed %s: the Deskbar no longer starts at login.\n", entry.c_str());
		return 0;
	}
	char executable[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
	if (length <= 0)
		return fail("cannot tell where this executable is");
	executable[length] = '\0';
	const status_t status = AutostartEntry::Enable(executable);
	if (status == B_BAD_TYPE)
		return fail(entry + " is not an autostart entry; left as it is");
	if (status != B_OK)
		return fail("cannot write " + entry + ": " + status_text(status));
	std::printf("Wrote %s: the Deskbar starts at login.\n", entry.c_str());
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	const int readyDescriptor = take_ready_descriptor();
	DeskbarOptions options;
	std::string error;
	OptionsFileContents fromFile = read_options_file(options_file_path());
	for (const std::string& notice : fromFile.notices)
		std::fprintf(stderr, "deskbar: %s\n", notice.c_str());
	const std::vector<const char*> combined = with_options_file(argc, argv, &fromFile);
	if (parse_deskbar_options(static_cast<int>(combined.size()), combined.data(), &options,
	                          &error) != B_OK) {
		return fail_usage(error, argv[0]);
	}
	if (options.help) {
		std::fputs(deskbar_usage(program_name(argv[0])).c_str(), stdout);
		return 0;
	}
	if (options.version) {
		std::fputs(deskbar_version().c_str(), stdout);
		return 0;
	}
	if (options.autostart.has_value())
		return set_autostart(*options.autostart);
	if (options.listSensors)
		return print_sensor_list(options, &error) == B_OK ? 0 : fail(error);

	// Before any thread starts: every thread inherits the blocked signals,
	// so only the stop's own thread sees them, and waits on the clock from
	// the start.
	StopSignals signals;
	std::unique_ptr<VirtualClock> clock;
	if (!options.script.empty()) {
		clock = std::make_unique<VirtualClock>();
		set_process_clock(clock.get());
	}

	// SDL connects to the display while the board scans its sensors: neither
	// needs the other.
	std::optional<DisplayStart> display;
	if (options.screenWidth == 0)
		display.emplace(DisplayServer::Default(), options.headless, options.scale);

	// A malformed board is the option's fault, as any other bad value; real
	// ports refused are the machine's.
	HostBoard board;
	status_t boardStatus = board.Start(options, &error);
	if (boardStatus == B_BAD_VALUE && !fromFile.boardLine.empty()) {
		// The file's board, not the command line's: a bad line is skipped.
		std::fprintf(stderr, "deskbar: %s: %s: line left out\n", fromFile.boardLine.c_str(),
		             error.c_str());
		options.board = kDefaultBoard;
		boardStatus = board.Start(options, &error);
	}
	if (boardStatus == B_NOT_ALLOWED)
		return fail(error);
	if (boardStatus != B_OK)
		return fail_usage(error, argv[0]);
	// The items' lines stay in order with anything else written here.
	std::setvbuf(stdout, nullptr, _IOLBF, 0);

	std::string notice;
	bool headless = true;
	if (set_up_display(options, display, &notice, &headless) != B_OK)
		return fail("cannot set up the display");
	if (!notice.empty())
		std::fprintf(stderr, "deskbar: %s\n", notice.c_str());
	DisplayServer::Default().SetSnapshotScale(options.scale);

	DeskbarHostOptions hostOptions;
	hostOptions.location = options.location;
	hostOptions.items = options.items;
	hostOptions.panel = panel_mode_for_display(options.panel, headless);
	hostOptions.readyDescriptor = readyDescriptor;
	// A script may run beside the user's own Deskbar: it then keeps to itself.
	hostOptions.serveSocket = !(clock != nullptr && DeskbarClient::HostAnswers());

	BApplication application(kDeskbarSignature);
	DeskbarHost host;
	status_t status = host.Start(hostOptions);
	if (status == B_BUSY && clock != nullptr) {
		// Another host won the socket since: the script keeps to itself.
		hostOptions.serveSocket = false;
		status = host.Start(hostOptions);
	}
	if (status == B_BUSY)
		return hand_items_over(options.items);
	if (status != B_OK) {
		return fail("cannot start the Deskbar (" + status_text(status) +
		            "; is $XDG_RUNTIME_DIR usable?)");
	}

	int result = 0;
	std::thread worker([&] {
		result = run_host(host, options, clock.get(), signals);
		application.PostMessage(B_QUIT_REQUESTED);
	});
	application.Run();
	worker.join();

	board.Stop();
	if (clock != nullptr)
		set_process_clock(nullptr);
	signals.Stopped();
	return result;
}
