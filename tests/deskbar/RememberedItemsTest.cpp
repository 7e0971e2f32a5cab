/*
 * Checks that the list of remembered items copes with a bad node in its place, a save killed
 * halfway and a changed file mode. Two tests run the in-process host and read its standard error;
 * the other two call Save and Load directly. SetUp runs the base fixture's first and then makes
 * the list's folder, which Save needs.
 */
#include "DeskbarTestFixture.h"

#include <RememberedItems.h>
#include <ScopedEnvironment.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <vector>

#include "HostileNodes.h"

using BPrivate::DeskbarHostOptions;
using BPrivate::RememberedItems;

namespace {

class RememberedItemsTest : public DeskbarTestFixture
{
protected:
	void SetUp() override
	{
		DeskbarTestFixture::SetUp();
		ASSERT_EQ(mkdir(ListDirectory().c_str(), 0700), 0);
	}

	// The list alone in a directory of its own, so what a save leaves shows.
	std::string ListDirectory() const { return Directory() + "/lists"; }
	std::string ListFile() const { return ListDirectory() + "/items"; }

	std::vector<std::string> ListDirectoryNames() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(ListDirectory()))
			names.push_back(entry.path().filename().string());
		return names;
	}

	// The size sets how many bytes a save has to write, which is how the killed save is made to
	// outgrow its limit.
	static std::vector<RememberedItems::Entry> OneEntry(const char* path, size_t archiveBytes)
	{
		std::vector<RememberedItems::Entry> entries(1);
		entries[0].path = path;
		entries[0].archive.AddString("class", std::string(archiveBytes, 'a').c_str());
		return entries;
	}
};

TEST_F(RememberedItemsTest, AFifoInTheListsPlaceIsUnreadableAtOnce)
{
	ASSERT_EQ(mkfifo(ListFile().c_str(), 0600), 0);
	DeskbarHostOptions options = Options();
	options.itemsFile = ListFile();

	testing::internal::CaptureStderr();
	{
		// Opening a FIFO for reading normally blocks until a writer comes, so the watchdog has to
		// be in place before Start.
		FifoWatchdog watchdog(ListFile());
		// An unreadable list is reported but does not stop the host, which starts with no items.
		ASSERT_EQ(host.Start(options), B_OK);
		EXPECT_FALSE(watchdog.Finish()) << "the host waited on the FIFO";
	}
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said.rfind("deskbar: cannot read the remembered items in " + ListFile() + ": ", 0),
	          0u)
	    << said;
	EXPECT_EQ(host.CountItems(), 0);
}

TEST_F(RememberedItemsTest, AKilledSaveLeavesNoTemporaryFileAfterTheNextStart)
{
	const RememberedItems list(ListFile());
	ASSERT_EQ(list.Save(OneEntry("/old/app", 10)), B_OK);
	const std::string oldBytes = [this] {
		std::ifstream in(ListFile(), std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}();

	// The save is killed in the middle of writing, as by a file too large
	// for its limit: SIGXFSZ ends the process unless it is handled.
	const pid_t child = fork();
	if (child == 0) {
		// An ignored signal would make the write fail with an error instead of killing the
		// process, so the default action is restored. All these settings touch the child alone.
		signal(SIGXFSZ, SIG_DFL);
		const struct rlimit noCore = {0, 0};
		setrlimit(RLIMIT_CORE, &noCore);
		// The limit is the old list's size, so a list with a 4096-byte string cannot fit and the
		// write is cut off.
		const struct rlimit small = {static_cast<rlim_t>(oldBytes.size()),
		                             static_cast<rlim_t>(oldBytes.size())};
		setrlimit(RLIMIT_FSIZE, &small);
		// _exit keeps the child from running the test program's exit handlers. Getting this far
		// means the save was not killed, and the parent's WIFSIGNALED check fails.
		_exit(list.Save(OneEntry("/new/app", 4096)) == B_OK ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(child, &status, 0), child);
	ASSERT_TRUE(WIFSIGNALED(status));
	EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

	std::vector<RememberedItems::Entry> entries;
	// The old entry must still be whole, so a save may not write over the list in place. Loading
	// comes before the folder is listed, since a leftover need only be gone after the next load.
	EXPECT_EQ(list.Load(&entries), B_OK);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].path, "/old/app");
	EXPECT_EQ(ListDirectoryNames(), std::vector<std::string>{"items"});
}

TEST_F(RememberedItemsTest, ASavedListKeepsItsMode)
{
	const RememberedItems list(ListFile());
	ASSERT_EQ(list.Save(OneEntry("/some/app", 10)), B_OK);
	ASSERT_EQ(chmod(ListFile().c_str(), 0640), 0);
	ASSERT_EQ(list.Save(OneEntry("/other/app", 10)), B_OK);
	// Comparing the full st_mode checks the file type along with the permissions.
	EXPECT_EQ(node_info(ListFile()).st_mode, static_cast<mode_t>(S_IFREG | 0640));
	EXPECT_EQ(ListDirectoryNames(), std::vector<std::string>{"items"});
}

TEST_F(RememberedItemsTest, ASettingsDirectoryThatIsAFileIsNamedWhenTheListCannotBeWritten)
{
	const std::string notADirectory = Directory() + "/config-file";
	std::ofstream(notADirectory) << "not a directory";
	const ScopedEnvironment configHome("XDG_CONFIG_HOME", notADirectory.c_str());
	DeskbarHostOptions options = Options();
	// With no file named, the host falls back to deskbar_items under XDG_CONFIG_HOME.
	options.itemsFile.clear();

	testing::internal::CaptureStderr();
	ASSERT_EQ(host.Start(options), B_OK);
	// Stopped inside the capture, so that messages from both start and stop are caught. TearDown
	// stops the host once more.
	host.Stop();
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_NE(said.find("deskbar: cannot write " + notADirectory + "/deskbar_items: "),
	          std::string::npos)
	    << said;
}

} // namespace
