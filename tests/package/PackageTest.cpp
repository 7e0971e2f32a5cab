// The Debian package's whole life on this machine: made by CPack from this
// build, its fields and file list read back, installed with dpkg, the
// installed host run on a script with the installed Calidra and the
// installed Calidra started as a user starts it, then removed again.
//
// It installs into /usr, so it needs root, which CI has: with $CI set, not
// being root is a failure; elsewhere it is skipped, saying why. Runs in
// other checkouts wait for each other on a lock, and whatever happens after
// the install, TearDown removes the package and stops the host it started.
#include <Bitmap.h>
#include <CalidraVersion.h>

#include <ChildProcess.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "DesktopSession.h"
#include "ExpectedItem.h"
#include "Pixels.h"
#include "PngFile.h"

namespace {

constexpr char kPackage[] = "calidra";
// In /tmp, which every machine has; never through a link someone left there.
constexpr char kLockFile[] = "/tmp/calidra-package-test.lock";
constexpr char kScratchParent[] = "/tmp";
constexpr char kScratchName[] = "calidra-package";
const std::string kScratchPrefix = std::string(kScratchParent) + "/" + kScratchName + "-";
constexpr auto kLockWait = std::chrono::seconds(120);
// Far longer than any step takes, and well inside the test's time-out, so a
// step that hangs fails the test with the package still removed.
constexpr auto kStepLimit = std::chrono::seconds(60);
// dpkg runs ldconfig and friends from the system folders.
constexpr char kSystemPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";

// Every file the package holds, and nothing else.
const std::set<std::string> kPackageFiles = {
    "/usr/bin/calidra",
    "/usr/bin/deskbar",
    "/usr/lib/calidra/calidra-item.so",
    "/usr/lib/calidra/libplatform_app.so",
    "/usr/lib/calidra/libplatform_board.so",
    "/usr/lib/calidra/libplatform_deskbar.so",
    "/usr/lib/calidra/libplatform_deskbarhost.so",
    "/usr/lib/calidra/libplatform_hwmon.so",
    "/usr/lib/calidra/libplatform_interface.so",
    "/usr/lib/calidra/libplatform_kernel.so",
    "/usr/lib/calidra/libplatform_resources.so",
    "/usr/lib/calidra/libplatform_sdl.so",
    "/usr/lib/calidra/libplatform_server.so",
    "/usr/lib/calidra/libplatform_storage.so",
    "/usr/lib/calidra/libplatform_support.so",
    "/usr/share/applications/calidra.desktop",
    "/usr/share/applications/deskbar.desktop",
    "/usr/share/man/man1/calidra.1",
    "/usr/share/man/man1/deskbar.1",
};
// Folders only the package made.
const char* const kPackageFolders[] = {"/usr/lib/calidra"};
// What the programs load at run time, by package.
const char* const kDependencies[] = {"libsdl2-2.0-0", "libfreetype6", "libfontconfig1",
                                     "libpng16-16", "fonts-dejavu-core"};

// 45 degrees is past temperature 0's default danger level, 38.5 below
// temperature 1's warning level.
constexpr char kBoard[] = "sim:w83697hf,temp0=45,temp1=38.5";

std::string Read(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The picture as a bitmap, for the pixel assertions.
std::unique_ptr<BBitmap> ReadPng(const std::string& path)
{
	PngFile file;
	if (!read_png(path, &file))
		return nullptr;
	auto bitmap = std::make_unique<BBitmap>(
	    BRect(0, 0, static_cast<float>(file.width) - 1, static_cast<float>(file.height) - 1),
	    B_RGBA32);
	for (int y = 0; y < file.height; y++) {
		for (int x = 0; x < file.width; x++) {
			const unsigned char* pixel = file.PixelAt(x, y);
			pixels::SetPixel(*bitmap, x, y, {pixel[0], pixel[1], pixel[2], 255});
		}
	}
	return bitmap;
}

// The files of `dpkg-deb --contents` output, made absolute; folders left out.
std::set<std::string> FilesOf(const std::string& listing)
{
	std::set<std::string> files;
	std::istringstream lines(listing);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.empty() || line[0] == 'd')
			continue;
		const std::string path = line.substr(line.rfind(' ') + 1);
		files.insert(path.substr(path.find('/')));
	}
	return files;
}

// The package names a Depends field lists, without their versions.
std::set<std::string> NamesOf(const std::string& depends)
{
	std::set<std::string> names;
	std::istringstream entries(depends);
	std::string entry;
	while (std::getline(entries, entry, ',')) {
		entry.erase(0, entry.find_first_not_of(' '));
		names.insert(entry.substr(0, entry.find_first_of(" \n")));
	}
	return names;
}

// Which process listens on the socket at path, or -1.
pid_t SocketOwner(const std::string& path)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path))
		return -1;
	std::copy(path.begin(), path.end(), address.sun_path);
	const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	ucred peer = {};
	socklen_t size = sizeof(peer);
	const bool known =
	    connection >= 0 &&
	    connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
	    getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
	if (connection >= 0)
		close(connection);
	return known ? peer.pid : -1;
}

bool IsRunning(pid_t pid)
{
	// A reaped process is gone; one left unreaped by its new parent is a zombie.
	const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
	const size_t end = stat.rfind(')');
	return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

bool IsInstalledHost(pid_t pid)
{
	std::error_code error;
	const std::string executable =
	    std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
	// Once the package is gone the link names a deleted file.
	return executable.rfind("/usr/bin/deskbar", 0) == 0;
}

class PackageTest : public testing::Test
{
protected:
	void SetUp() override
	{
		const std::string why = _WhyNot();
		if (!why.empty()) {
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << why << ", and CI must run it";
			GTEST_SKIP() << why;
		}
		ASSERT_TRUE(_Lock()) << "another run of this test held " << kLockFile << " too long";
		mScratch.emplace(kScratchName, kScratchParent);
		mDirectory = mScratch->Path();
		for (const char* folder : {"/run", "/config", "/package"})
			ASSERT_TRUE(std::filesystem::create_directory(mDirectory + folder));
		std::filesystem::permissions(mDirectory + "/run", std::filesystem::perms::owner_all);
		// A run that was killed before its TearDown left the package behind,
		// and perhaps the host it started.
		if (std::filesystem::exists(kLeftoverMarker))
			_RemoveLeftovers();
		if (_Installed())
			GTEST_SKIP() << "the package " << kPackage
			             << " is installed here already; this test would replace and remove it";
	}

	void TearDown() override
	{
		if (mHost > 0 && IsRunning(mHost) && IsInstalledHost(mHost))
			kill(mHost, SIGKILL);
		if (std::filesystem::exists(kLeftoverMarker))
			_Remove();
		mScratch.reset();
		if (mLock >= 0)
			close(mLock);
	}

	// What a user runs: the system's tools, a session of folders of its
	// own, no display.
	std::vector<std::string> UserEnvironment() const
	{
		return ChildProcess::EnvironmentWith({kSystemPath, "XDG_RUNTIME_DIR=" + mDirectory + "/run",
		                                      "XDG_CONFIG_HOME=" + mDirectory + "/config",
		                                      "DISPLAY=", "WAYLAND_DISPLAY="});
	}

	// A query whose answer is its output.
	bool Run(const std::vector<std::string>& arguments, std::string* output = nullptr)
	{
		std::string ignored;
		return ChildProcess::Run(arguments, UserEnvironment(), output ? output : &ignored);
	}

	// A step that runs to its end within kStepLimit, its output kept in the
	// log for a failure to show.
	testing::AssertionResult Step(const std::vector<std::string>& arguments)
	{
		const std::string log = mDirectory + "/step.log";
		std::filesystem::remove(log);
		ChildProcess child;
		if (!child.Start(arguments, UserEnvironment(), log, ChildProcess::OutputMode::kAppend))
			return testing::AssertionFailure() << "cannot start " << arguments.front();
		const auto giveUp = std::chrono::steady_clock::now() + kStepLimit;
		while (!child.Poll() && std::chrono::steady_clock::now() < giveUp)
			std::this_thread::sleep_for(desktop::kPollInterval);
		const bool finished = child.Poll().has_value();
		const std::optional<int> status = child.Stop();
		if (finished && ChildProcess::ExitCode(status) == 0)
			return testing::AssertionSuccess();
		return testing::AssertionFailure()
		       << arguments.front() << (finished ? " failed" : " did not finish") << ":\n"
		       << Read(log);
	}

	std::string Field(const std::string& package, const std::string& field)
	{
		std::string value;
		EXPECT_TRUE(Run({mDpkgDeb, "--field", package, field}, &value)) << field;
		return value;
	}

	void Install(const std::string& package)
	{
		std::ofstream(kLeftoverMarker) << package << "\n";
		ASSERT_TRUE(Step({mDpkg, "--install", package}));
		ASSERT_TRUE(_Installed());
	}

	// The marker stays until TearDown has purged what dpkg still keeps.
	void Remove() { ASSERT_TRUE(Step({mDpkg, "--remove", kPackage})); }

	const std::string kLeftoverMarker = CALIDRA_BINARY_DIR "/tests/package/installed-by-test";
	std::string mDpkg;
	std::string mDpkgDeb;
	std::string mDpkgQuery;
	std::optional<ScratchDirectory> mScratch;
	std::string mDirectory;
	pid_t mHost = -1;

private:
	std::string _WhyNot()
	{
		mDpkg = desktop::FindProgram("dpkg");
		mDpkgDeb = desktop::FindProgram("dpkg-deb");
		mDpkgQuery = desktop::FindProgram("dpkg-query");
		if (mDpkg.empty() || mDpkgDeb.empty() || mDpkgQuery.empty())
			return "the package test needs dpkg, dpkg-deb and dpkg-query (a Debian system)";
		if (geteuid() != 0)
			return "the package test installs into /usr with dpkg, which needs root";
		return "";
	}

	bool _Lock()
	{
		mLock = open(kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
		const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
		while (mLock >= 0 && flock(mLock, LOCK_EX | LOCK_NB) != 0) {
			if (std::chrono::steady_clock::now() > giveUp)
				return false;
			std::this_thread::sleep_for(desktop::kPollInterval);
		}
		return mLock >= 0;
	}

	bool _Installed()
	{
		std::string status;
		Run({mDpkgQuery, "--show", "--showformat=${Status}", kPackage}, &status);
		return status == "install ok installed";
	}

	void _RemoveLeftovers()
	{
		std::ifstream marker(kLeftoverMarker);
		std::string package;
		pid_t host = -1;
		std::getline(marker, package);
		if (marker >> host && host > 0 && IsRunning(host) && IsInstalledHost(host))
			kill(host, SIGKILL);
		_Remove();
		// The package was made in that run's scratch folder.
		const std::filesystem::path scratch =
		    std::filesystem::path(package).parent_path().parent_path();
		if (scratch.string().rfind(kScratchPrefix, 0) == 0) {
			std::error_code ignored;
			std::filesystem::remove_all(scratch, ignored);
		}
	}

	void _Remove()
	{
		EXPECT_TRUE(Step({mDpkg, "--purge", kPackage}));
		std::filesystem::remove(kLeftoverMarker);
	}

	int mLock = -1;
};

} // namespace

TEST_F(PackageTest, InstallsRunsAndRemovesCleanly)
{
	std::string architecture;
	ASSERT_TRUE(Run({mDpkg, "--print-architecture"}, &architecture));
	architecture.erase(architecture.find_last_not_of('\n') + 1);
	ASSERT_TRUE(Step({CALIDRA_CPACK, "--config", CALIDRA_BINARY_DIR "/CPackConfig.cmake", "-B",
	                  mDirectory + "/package"}));
	const std::string package =
	    mDirectory + "/package/calidra_" + kCalidraVersion + "_" + architecture + ".deb";
	ASSERT_TRUE(std::filesystem::exists(package)) << package;

	// What the package says of itself and holds.
	EXPECT_EQ(Field(package, "Package"), "calidra\n");
	const std::string description = Field(package, "Description");
	EXPECT_EQ(description.substr(0, description.find('\n')),
	          "tray monitor of motherboard temperatures and fans");
	EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 1) << description;
	const std::set<std::string> depends = NamesOf(Field(package, "Depends"));
	for (const char* dependency : kDependencies)
		EXPECT_TRUE(depends.count(dependency) == 1) << "Depends lacks " << dependency;
	std::string listing;
	ASSERT_TRUE(Run({mDpkgDeb, "--contents", package}, &listing));
	EXPECT_EQ(FilesOf(listing), kPackageFiles) << listing;

	ASSERT_NO_FATAL_FAILURE(Install(package));
	std::string version;
	EXPECT_TRUE(Run({"/usr/bin/calidra", "--version"}, &version));
	EXPECT_EQ(version, std::string("calidra ") + kCalidraVersion + "\n");

	// The installed host, scripted, with the installed Calidra in its tray.
	const std::string script = mDirectory + "/script";
	const std::string tray = mDirectory + "/tray.png";
	std::ofstream(script) << "load /usr/bin/calidra\ntick 3\nsnapshot " << tray
	                      << " item Calidra\nquit\n";
	ASSERT_TRUE(Step({"/usr/bin/deskbar", "--headless", "--board", kBoard, "--script", script}));
	std::unique_ptr<BBitmap> shown = ReadPng(tray);
	ASSERT_NE(shown, nullptr) << "no snapshot " << tray;
	ItemPicture picture(62);
	picture.Place('4', 0, 'D').Place('5', 9, 'D').Place(kDegree, 18, 'D');
	picture.Place('3', 26, 'N').Place('8', 35, 'N').Place('.', 44, 'N').Place('5', 48, 'N');
	picture.Place(kDegree, 57, 'N');
	EXPECT_TRUE(pixels::PictureEquals(*shown, 0, 0, picture.Rows(), kLegend));

	// On a display that does not answer, the installed host loads its
	// desktop module, which reports SDL's reason, not a missing module.
	const std::string quit = mDirectory + "/quit";
	std::ofstream(quit) << "quit\n";
	ChildProcess silent;
	ASSERT_TRUE(silent.Start(
	    {"/usr/bin/deskbar", "--board", kBoard, "--script", quit},
	    ChildProcess::EnvironmentWith({kSystemPath, "DISPLAY=:4711", "WAYLAND_DISPLAY=",
	                                   "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=" + mDirectory + "/run",
	                                   "XDG_CONFIG_HOME=" + mDirectory + "/config"}),
	    mDirectory + "/silent.log", ChildProcess::OutputMode::kTruncate));
	ASSERT_TRUE(desktop::WaitUntil([&] { return silent.Poll().has_value(); }))
	    << "deskbar did not quit";
	const std::string said = Read(mDirectory + "/silent.log");
	EXPECT_NE(said.find("cannot open the display ("), std::string::npos) << said;
	EXPECT_EQ(said.find("module"), std::string::npos) << said;

	// Started as a user starts it, Calidra starts the installed host beside
	// it, which loads the installed module and keeps it. The host keeps
	// Calidra's output, so that goes to a file.
	std::filesystem::remove_all(mDirectory + "/config");
	ChildProcess calidra;
	ASSERT_TRUE(calidra.Start({"/usr/bin/calidra"}, UserEnvironment(), mDirectory + "/output",
	                          ChildProcess::OutputMode::kAppend));
	ASSERT_TRUE(desktop::WaitUntil([&] { return calidra.Poll().has_value(); }))
	    << "calidra did not quit";
	mHost = SocketOwner(mDirectory + "/run/deskbar/socket");
	std::ofstream(kLeftoverMarker, std::ios::app) << mHost << "\n";
	ASSERT_GT(mHost, 0) << "no Deskbar answers";
	EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(mHost) + "/exe"),
	          "/usr/bin/deskbar")
	    << "calidra found another Deskbar";
	ASSERT_EQ(kill(mHost, SIGTERM), 0);
	EXPECT_TRUE(desktop::WaitUntil([&] { return !IsRunning(mHost); }));
	EXPECT_NE(Read(mDirectory + "/config/deskbar_items").find("/usr/bin/calidra"),
	          std::string::npos);
	EXPECT_TRUE(std::filesystem::exists(mDirectory + "/config/Calidra"))
	    << "the item wrote no settings";

	ASSERT_NO_FATAL_FAILURE(Remove());
	for (const std::string& file : kPackageFiles)
		EXPECT_FALSE(std::filesystem::exists(file)) << file << " is left";
	for (const char* folder : kPackageFolders)
		EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " is left";
	ASSERT_TRUE(Step({mDpkg, "--purge", kPackage}));
	std::string status;
	Run({mDpkgQuery, "--show", "--showformat=${Status}", kPackage}, &status);
	EXPECT_EQ(status, "") << "dpkg still knows the package once purged";
}
