// What a user meets of an installation of Calidra, wherever it was installed
// (a prefix staged in the build tree, or /usr by the package): the files it
// holds, the host run on a script with Calidra in its tray, the host's
// desktop module on a display that does not answer, and Calidra started as
// a user starts it, which starts the host beside it.
#ifndef INSTALLED_PROGRAMS_TEST_H
#define INSTALLED_PROGRAMS_TEST_H

#include <Bitmap.h>
#include <CalidraVersion.h>

#include <ChildProcess.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <signal.h>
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

namespace installed {

// Every file an installation holds, under its prefix, and nothing else.
inline const std::set<std::string> kFiles = {
    "bin/calidra",
    "bin/deskbar",
    "lib/calidra/calidra-item.so",
    "lib/calidra/libplatform_app.so",
    "lib/calidra/libplatform_board.so",
    "lib/calidra/libplatform_deskbar.so",
    "lib/calidra/libplatform_deskbarhost.so",
    "lib/calidra/libplatform_hwmon.so",
    "lib/calidra/libplatform_interface.so",
    "lib/calidra/libplatform_kernel.so",
    "lib/calidra/libplatform_resources.so",
    "lib/calidra/libplatform_sdl.so",
    "lib/calidra/libplatform_server.so",
    "lib/calidra/libplatform_storage.so",
    "lib/calidra/libplatform_support.so",
    "share/applications/calidra.desktop",
    "share/applications/deskbar.desktop",
    "share/man/man1/calidra.1",
    "share/man/man1/deskbar.1",
};

// 45 degrees is past temperature 0's default danger level, 38.5 below
// temperature 1's warning level.
constexpr char kBoard[] = "sim:w83697hf,temp0=45,temp1=38.5";
// The installed programs run the system's tools.
constexpr char kSystemPath[] = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
// Far longer than any step takes, and well inside the test's time-out, so a
// step that hangs fails the test there.
constexpr auto kStepLimit = std::chrono::seconds(60);

inline std::set<std::string> FilesUnder(const std::string& prefix)
{
	std::set<std::string> files;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(prefix)) {
		if (!entry.is_directory())
			files.insert(std::filesystem::relative(entry.path(), prefix).string());
	}
	return files;
}

inline std::string Read(const std::string& path)
{
	std::ifstream file(path);
	std::stringstream text;
	text << file.rdbuf();
	return text.str();
}

// The picture as a bitmap, for the pixel assertions.
inline std::unique_ptr<BBitmap> ReadPng(const std::string& path)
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

// Which process listens on the socket at path, or -1.
inline pid_t SocketOwner(const std::string& path)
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

inline bool IsRunning(pid_t pid)
{
	// A reaped process is gone; one left unreaped by its new parent is a zombie.
	const std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
	const size_t end = stat.rfind(')');
	return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

} // namespace installed

class InstalledProgramsTest : public testing::Test
{
protected:
	void SetUp() override
	{
		mScratch.emplace(kScratchName, "/tmp");
		mDirectory = mScratch->Path();
		for (const char* folder : {"/run", "/config", "/package"})
			ASSERT_TRUE(std::filesystem::create_directory(mDirectory + folder));
		std::filesystem::permissions(mDirectory + "/run", std::filesystem::perms::owner_all);
	}

	void TearDown() override
	{
		if (mHost > 0 && installed::IsRunning(mHost) && _IsInstalledHost(mHost))
			kill(mHost, SIGKILL);
		mScratch.reset();
	}

	// What a user runs: the system's tools, a session of folders of its
	// own, no display.
	std::vector<std::string> UserEnvironment() const
	{
		return ChildProcess::EnvironmentWith(
		    {installed::kSystemPath, "XDG_RUNTIME_DIR=" + mDirectory + "/run",
		     "XDG_CONFIG_HOME=" + mDirectory + "/config", "DISPLAY=", "WAYLAND_DISPLAY="});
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
		const auto giveUp = std::chrono::steady_clock::now() + installed::kStepLimit;
		while (!child.Poll() && std::chrono::steady_clock::now() < giveUp)
			std::this_thread::sleep_for(desktop::kPollInterval);
		const bool finished = child.Poll().has_value();
		const std::optional<int> status = child.Stop();
		if (finished && ChildProcess::ExitCode(status) == 0)
			return testing::AssertionSuccess();
		return testing::AssertionFailure()
		       << arguments.front() << (finished ? " failed" : " did not finish") << ":\n"
		       << installed::Read(log);
	}

	// The programs installed under prefix, run as a user would.
	void ExpectProgramsWork(const std::string& prefix)
	{
		mPrefix = prefix;
		const std::string calidraPath = prefix + "/bin/calidra";
		const std::string deskbarPath = prefix + "/bin/deskbar";
		std::string version;
		EXPECT_TRUE(Run({calidraPath, "--version"}, &version));
		EXPECT_EQ(version, std::string("calidra ") + kCalidraVersion + "\n");

		// The installed host, scripted, with the installed Calidra in its tray.
		const std::string script = mDirectory + "/script";
		const std::string tray = mDirectory + "/tray.png";
		std::ofstream(script) << "load " << calidraPath << "\ntick 3\nsnapshot " << tray
		                      << " item Calidra\nquit\n";
		ASSERT_TRUE(
		    Step({deskbarPath, "--headless", "--board", installed::kBoard, "--script", script}));
		std::unique_ptr<BBitmap> shown = installed::ReadPng(tray);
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
		ASSERT_TRUE(silent.Start({deskbarPath, "--board", installed::kBoard, "--script", quit},
		                         ChildProcess::EnvironmentWith(
		                             {installed::kSystemPath, "DISPLAY=:4711", "WAYLAND_DISPLAY=",
		                              "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR=" + mDirectory + "/run",
		                              "XDG_CONFIG_HOME=" + mDirectory + "/config"}),
		                         mDirectory + "/silent.log", ChildProcess::OutputMode::kTruncate));
		ASSERT_TRUE(desktop::WaitUntil([&] { return silent.Poll().has_value(); }))
		    << "deskbar did not quit";
		const std::string said = installed::Read(mDirectory + "/silent.log");
		EXPECT_NE(said.find("cannot open the display ("), std::string::npos) << said;
		EXPECT_EQ(said.find("module"), std::string::npos) << said;

		// Started as a user starts it, Calidra starts the installed host
		// beside it, which loads the installed module and keeps it. The host
		// keeps Calidra's output, so that goes to a file.
		std::filesystem::remove_all(mDirectory + "/config");
		ChildProcess calidra;
		ASSERT_TRUE(calidra.Start({calidraPath}, UserEnvironment(), mDirectory + "/output",
		                          ChildProcess::OutputMode::kAppend));
		ASSERT_TRUE(desktop::WaitUntil([&] { return calidra.Poll().has_value(); }))
		    << "calidra did not quit";
		mHost = installed::SocketOwner(mDirectory + "/run/deskbar/socket");
		ASSERT_GT(mHost, 0) << "no Deskbar answers";
		EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(mHost) + "/exe"),
		          deskbarPath)
		    << "calidra found another Deskbar";
		ASSERT_EQ(kill(mHost, SIGTERM), 0);
		EXPECT_TRUE(desktop::WaitUntil([&] { return !installed::IsRunning(mHost); }));
		EXPECT_NE(installed::Read(mDirectory + "/config/deskbar_items").find(calidraPath),
		          std::string::npos);
		EXPECT_TRUE(std::filesystem::exists(mDirectory + "/config/Calidra"))
		    << "the item wrote no settings";
	}

	static constexpr char kScratchName[] = "calidra-package";
	std::optional<ScratchDirectory> mScratch;
	std::string mDirectory;
	pid_t mHost = -1;

private:
	bool _IsInstalledHost(pid_t pid) const
	{
		std::error_code error;
		const std::string executable =
		    std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
		// Once the installation is gone the link names a deleted file.
		return !mPrefix.empty() && executable.rfind(mPrefix + "/bin/deskbar", 0) == 0;
	}

	std::string mPrefix;
};

#endif // INSTALLED_PROGRAMS_TEST_H
