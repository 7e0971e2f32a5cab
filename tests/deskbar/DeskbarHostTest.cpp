/*
 * Runs a DeskbarHost inside the test process and checks how it adds, places, refuses, removes and
 * remembers tray items. The usual course is to start the host, add the module lying beside an
 * executable under the same path plus "-item.so", and compare the host's answers with what the
 * item's view recorded, read through Observe(). Tests about remembering stop and restart the same
 * host, and some edit the list at ItemsFile() or its ".loading" journal in between. Refusals are
 * told apart by status and, where the reason matters, by captured stderr, so the wording of those
 * messages is under test too.
 */
#include "DeskbarTestFixture.h"

#include <CalidraBuildStamp.h>

#include <BEntry.h>
#include <Deskbar.h>
#include <Entry.h>
#include <Looper.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using BPrivate::DeskbarHost;

namespace {

class DeskbarHostTest : public DeskbarTestFixture
{
protected:
	// Reads the frame under the window's lock, because the view belongs to the tray window's
	// thread. A missing view yields the default, invalid BRect, which equals none of the frames
	// expected here, so the comparison in the calling test fails without a null pointer being
	// followed.
	BRect ItemFrame()
	{
		BWindow* window = host.TrayWindow();
		EXPECT_TRUE(window->Lock());
		BView* view = host.ItemView(kTestItemName);
		const BRect frame = view != nullptr ? view->Frame() : BRect();
		window->Unlock();
		return frame;
	}
};

} // namespace

TEST_F(DeskbarHostTest, AnItemJoinsTheTrayAndLivesInItsThread)
{
	StartForgetful();
	// Starts at -1 so that the check for a positive id also proves that AddItem wrote one.
	int32 id = -1;
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP, &id), B_OK);
	EXPECT_GT(id, 0);
	EXPECT_EQ(host.ItemNames(), std::vector<std::string>{kTestItemName});

	const TestItemObservations seen = Observe();
	EXPECT_EQ(seen.liveViews, 1);
	EXPECT_EQ(seen.attachThread, host.TrayWindow()->Thread());
	EXPECT_EQ(seen.parentLowColor, (rgb_color{216, 216, 216, 255}));
	EXPECT_EQ(seen.findAppStatus, B_OK);
	// Asked from the item's hook with the tray locked: the empty tray then.
	EXPECT_EQ(seen.deskbarLocation, B_DESKBAR_RIGHT_TOP);
	EXPECT_EQ(seen.deskbarFrame, BRect(1020, 0, 1023, 20));

	// BRect edges are inclusive: the empty tray spans 1020 to 1023, 4 pixels, and the 30 pixel
	// item widens it to 990 to 1023, 34 pixels. The right edge stays put, so the tray grows to the
	// left.
	EXPECT_EQ(host.Frame(), BRect(990, 0, 1023, 20));
	EXPECT_EQ(ItemFrame(), BRect(2, 2, 31, 17));
}

TEST_F(DeskbarHostTest, AddItemRefusesWhatItCannotOrMustNotAdd)
{
	StartForgetful();
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);

	// The twin is a different file, so only the name of its view can give the clash away. That
	// name is known once the view exists, which is why the last check looks at the twin's own
	// count of live views.
	const std::string twin = DESKBAR_TWIN_APP;
	const std::string lonely = Directory() + "/lonely";
	// Only the executable is copied, so nothing lies at the path where its module would be looked
	// for.
	std::filesystem::copy_file(DESKBAR_TEST_APP, lonely);
	const std::string broken = Directory() + "/broken";
	std::filesystem::copy_file(DESKBAR_TEST_APP, broken);
	std::ofstream(broken + "-item.so") << "not a module";

	// The statuses keep two kinds of failure apart: B_ENTRY_NOT_FOUND when the executable or its
	// module is absent, B_ERROR when the files exist but the item is a duplicate or cannot be
	// loaded.
	const struct
	{
		const char* what;
		std::string path;
		status_t expected;
	} kCases[] = {
	    {"the same executable again", DESKBAR_TEST_APP, B_ERROR},
	    {"another executable whose view has the same name", twin, B_ERROR},
	    {"an executable that does not exist", Directory() + "/missing", B_ENTRY_NOT_FOUND},
	    {"an executable without a module", lonely, B_ENTRY_NOT_FOUND},
	    {"a module that cannot be loaded", broken, B_ERROR},
	};
	for (const auto& refused : kCases) {
		SCOPED_TRACE(refused.what);
		EXPECT_EQ(host.AddItem(refused.path.c_str()), refused.expected);
	}
	EXPECT_EQ(host.CountItems(), 1);
	EXPECT_EQ(Observe().liveViews, 1);
	// The twin's view was made, refused and destroyed.
	EXPECT_EQ(Observe(twin).liveViews, 0);
}

TEST_F(DeskbarHostTest, ModulesThatWouldHangOrCrashTheHostAreNeverOpened)
{
	StartForgetful();
	const std::string module = std::string(DESKBAR_TEST_APP) + "-item.so";
	// Copies the executable alone, under a name of its own, so that each case can put its own kind
	// of module beside it.
	const auto app_beside = [this](const std::string& name) {
		const std::string path = Directory() + "/" + name;
		std::filesystem::copy_file(DESKBAR_TEST_APP, path);
		return path;
	};
	// Cuts a fresh copy of the module; the original must stay whole, since the last step of the
	// test loads it.
	const auto app_with_cut_module = [&](const std::string& name, std::uintmax_t length) {
		const std::string path = app_beside(name);
		std::filesystem::copy_file(module, path + "-item.so");
		std::filesystem::resize_file(path + "-item.so", length);
		return path;
	};

	// Cut inside its segments: mapped, their missing pages would fault.
	const std::string cutInItsCode = app_with_cut_module("cut-in-its-code", 8192);
	const std::string headerOnly = app_with_cut_module("header-only", 100);
	const std::string fifo = app_beside("fifo");
	// Opening a FIFO for reading blocks until a writer comes, and none does here. A host that
	// simply opened the module would hang the test instead of failing it.
	ASSERT_EQ(mkfifo((fifo + "-item.so").c_str(), 0600), 0);
	const std::string folder = app_beside("folder");
	std::filesystem::create_directory(folder + "-item.so");
	// The reverse case: the module is whole and the executable's own path is the FIFO, so the
	// refusal has to come from looking at the executable.
	const std::string fifoApp = Directory() + "/fifo-app";
	ASSERT_EQ(mkfifo(fifoApp.c_str(), 0600), 0);
	std::filesystem::copy_file(module, fifoApp + "-item.so");

	for (const std::string& refused : {cutInItsCode, headerOnly, fifo, folder, fifoApp}) {
		SCOPED_TRACE(refused);
		testing::internal::CaptureStderr();
		EXPECT_EQ(host.AddItem(refused.c_str()), B_ERROR);
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(said.find("deskbar: cannot load the item of " + refused), std::string::npos)
		    << said;
	}
	EXPECT_EQ(host.CountItems(), 0);
	// After five refusals a good item must still load, which shows that they left the host usable.
	EXPECT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
}

TEST_F(DeskbarHostTest, AModuleOfAnotherBuildIsRefusedBeforeItIsMapped)
{
	StartForgetful();
	// The message is compared as a whole and names the resolved path, so a symbolic link in the
	// build directory must be resolved here as well.
	const std::string app = std::filesystem::canonical(DESKBAR_FOREIGN_APP).string();
	testing::internal::CaptureStderr();
	EXPECT_EQ(host.AddItem(app.c_str()), B_ERROR);
	const std::string said = testing::internal::GetCapturedStderr();
	EXPECT_EQ(said, "deskbar: cannot load the item of " + app + ": " + app +
	                    "-item.so was built by another build of the platform; this host is " +
	                    CALIDRA_BUILD_STAMP + "\n");
	// /proc/self/maps lists the files mapped into this process, host included, so a module still
	// mapped after the refusal would show up by its path.
	std::ifstream maps("/proc/self/maps");
	const std::string mapped((std::istreambuf_iterator<char>(maps)), {});
	EXPECT_EQ(mapped.find(app + "-item.so"), std::string::npos) << "the module was mapped";
	EXPECT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
}

TEST_F(DeskbarHostTest, AnItemWhoseLoadingDidNotFinishIsSkippedOnceThenForgotten)
{
	ASSERT_EQ(host.Start(Options()), B_OK);
	// This first run puts the item on the remembered list; the journal lines written later refer
	// to it by its canonical path.
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	host.Stop();
	const std::string app = std::filesystem::canonical(DESKBAR_TEST_APP).string();
	const std::string journal = ItemsFile() + ".loading";
	// Captures only what Start() prints. The host is left running so that the caller can count its
	// items, and the caller has to stop it before the next start.
	const auto start = [this](const char* what) {
		SCOPED_TRACE(what);
		testing::internal::CaptureStderr();
		EXPECT_EQ(host.Start(Options()), B_OK);
		return testing::internal::GetCapturedStderr();
	};

	// As a run that died inside the item's loading leaves it.
	std::ofstream(journal) << "1 0 " << app << "\n";
	// The leading 1 in the journal line is the number of unfinished loads. At 1 the item sits out
	// this start but stays on the list.
	EXPECT_EQ(start("after one unfinished load"),
	          "deskbar: skipping the item of " + app + ": its loading did not finish last time\n");
	EXPECT_EQ(host.CountItems(), 0);
	host.Stop();
	// Still remembered: the start after tries it again, and it loads.
	EXPECT_EQ(start("after the skip"), "");
	EXPECT_EQ(host.CountItems(), 1);
	// A load that finished leaves no journal behind, so the next start has nothing to hold against
	// the item.
	EXPECT_FALSE(std::filesystem::exists(journal));
	host.Stop();

	// With a count of 2 the item is dropped from the list. The temporary stream closes at the end
	// of the statement, so the line is in the file before the host starts.
	std::ofstream(journal) << "2 0 " << app << "\n";
	EXPECT_EQ(start("after a second unfinished load"),
	          "deskbar: forgetting the item of " + app + ": its loading did not finish twice\n");
	EXPECT_EQ(host.CountItems(), 0);
	host.Stop();
	// Silence and an empty tray together show that the entry has left the list; a mere skip would
	// have been announced again or have loaded the item.
	EXPECT_EQ(start("once forgotten"), "");
	EXPECT_EQ(host.CountItems(), 0);
}

TEST_F(DeskbarHostTest, ARememberedItemWhoseModuleIsDamagedIsSkippedUntilItLoadsAgain)
{
	const std::string app = Directory() + "/damaged-once";
	const std::string module = app + "-item.so";
	std::filesystem::copy_file(DESKBAR_TEST_APP, app);
	// Keeps the whole module in memory, so that put_module can write either a prefix of it or all
	// of it.
	const std::vector<char> whole = [] {
		std::ifstream file(std::string(DESKBAR_TEST_APP) + "-item.so", std::ios::binary);
		return std::vector<char>(std::istreambuf_iterator<char>(file), {});
	}();
	// Put in place under a new inode: the host of this process has the
	// module mapped, and its pages must not change under it.
	const auto put_module = [&](size_t length) {
		// The stream is a temporary and is closed before the rename, so the name never points to a
		// half-written file.
		std::ofstream(module + ".new", std::ios::binary).write(whole.data(), length);
		std::filesystem::rename(module + ".new", module);
	};
	put_module(whole.size());
	ASSERT_EQ(host.Start(Options()), B_OK);
	ASSERT_EQ(host.AddItem(app.c_str()), B_OK);
	host.Stop();
	// One full run: start, count, stop. The count is taken before Stop(), and the host is down
	// again when the next module is put in place.
	const auto start = [this](const char* what) {
		SCOPED_TRACE(what);
		testing::internal::CaptureStderr();
		EXPECT_EQ(host.Start(Options()), B_OK);
		const std::string said = testing::internal::GetCapturedStderr();
		const size_t count = host.CountItems();
		host.Stop();
		return std::make_pair(said, count);
	};

	put_module(8192);
	EXPECT_EQ(start("cut short"),
	          std::make_pair("deskbar: skipping the item of " + app + ": " + module +
	                             " is cut short: a segment lies past its end; remembered until "
	                             "it loads again\n",
	                         size_t(0)));
	// Being skipped once must not drop the entry: the second start meets the same damage, and the
	// whole module after it loads without a new AddItem.
	EXPECT_EQ(start("still cut short").second, 0u);
	put_module(whole.size());
	EXPECT_EQ(start("whole again"), std::make_pair(std::string(), size_t(1)));

	// A damaged module is kept on the list, but one that is gone is forgotten, with a message that
	// names the missing module.
	std::filesystem::remove(module);
	std::filesystem::remove(app);
	EXPECT_EQ(start("gone"), std::make_pair("deskbar: forgetting the item of " + app +
	                                            ": no item module " + module + "\n",
	                                        size_t(0)));
	EXPECT_EQ(start("once forgotten"), std::make_pair(std::string(), size_t(0)));
}

TEST_F(DeskbarHostTest, AJournalCutShortMarksNothing)
{
	ASSERT_EQ(host.Start(Options()), B_OK);
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	host.Stop();
	const std::string app = std::filesystem::canonical(DESKBAR_TEST_APP).string();
	// Lines a kill in the middle of writing leaves, and lines of no item.
	std::ofstream(ItemsFile() + ".loading")
	    << "1 0\n1\n0 0 " << app << "\n-3 0 " << app << "\n1 0 relative/path\n1 0 "
	    << app.substr(0, app.size() - 1);

	// None of the journal lines may count against the item: they lack a path, carry a count of 0
	// or -3, name a relative path, or end one character short of the real one. So the start is
	// silent and the item loads.
	testing::internal::CaptureStderr();
	ASSERT_EQ(host.Start(Options()), B_OK);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(host.CountItems(), 1);
}

TEST_F(DeskbarHostTest, RemoveItemDestroysTheView)
{
	StartForgetful();
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	ASSERT_EQ(Observe().liveViews, 1);

	EXPECT_EQ(host.RemoveItem(kTestItemName), B_OK);
	EXPECT_EQ(Observe().liveViews, 0);
	EXPECT_EQ(host.CountItems(), 0);
	// Without items the tray shrinks back to its empty width of 4 pixels.
	EXPECT_EQ(host.Frame(), BRect(1020, 0, 1023, 20));
	EXPECT_EQ(host.RemoveItem(kTestItemName), B_NAME_NOT_FOUND);
}

TEST_F(DeskbarHostTest, AnItemRemovingItselfGoesAfterItsHookReturns)
{
	StartForgetful();
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	ASSERT_EQ(BMessenger(host.ItemView(kTestItemName)).SendMessage(kTestItemRemoveYourself), B_OK);
	// SendMessage returns before the view has handled the message. Without this wait the
	// observations could be read while the removal is still under way.
	BPrivate::wait_for_looper_idle(host.TrayWindow());

	const TestItemObservations seen = Observe();
	EXPECT_EQ(seen.removeStatus, B_OK);
	EXPECT_EQ(seen.liveViews, 0);
	EXPECT_EQ(host.CountItems(), 0);
}

TEST_F(DeskbarHostTest, SetLocationMovesTheTrayAndBDeskbarSaysWhereItIs)
{
	StartForgetful();
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);

	// One 30 x 16 item: a tray 34 x 21, the item 2 pixels in from its edge,
	// at the right end of a bar along the top or bottom.
	const struct
	{
		deskbar_location location;
		BRect tray;
		BRect item;
		bool expanded;
	} kCases[] = {
	    {B_DESKBAR_TOP, BRect(0, 0, 1023, 20), BRect(992, 2, 1021, 17), false},
	    {B_DESKBAR_BOTTOM, BRect(0, 747, 1023, 767), BRect(992, 2, 1021, 17), false},
	    {B_DESKBAR_LEFT_TOP, BRect(0, 0, 33, 20), BRect(2, 2, 31, 17), true},
	    {B_DESKBAR_RIGHT_TOP, BRect(990, 0, 1023, 20), BRect(2, 2, 31, 17), true},
	    {B_DESKBAR_LEFT_BOTTOM, BRect(0, 747, 33, 767), BRect(2, 2, 31, 17), false},
	    {B_DESKBAR_RIGHT_BOTTOM, BRect(990, 747, 1023, 767), BRect(2, 2, 31, 17), false},
	};
	// Each move goes through BDeskbar, while ItemFrame() asks the host directly, so both have to
	// agree. Item frames are relative to the tray, which is why the bottom bar at y 747 still has
	// its item at y 2.
	BDeskbar deskbar;
	for (const auto& expected : kCases) {
		SCOPED_TRACE(testing::Message() << "location " << expected.location);
		ASSERT_EQ(deskbar.SetLocation(expected.location, true), B_OK);
		EXPECT_EQ(deskbar.Frame(), expected.tray);
		EXPECT_EQ(ItemFrame(), expected.item);
		// Preset to the wrong answer, so that a Location() which leaves the flag alone fails the
		// check. Expansion is asked for at every location, yet only the two upper corners report
		// it.
		bool expanded = !expected.expanded;
		EXPECT_EQ(deskbar.Location(&expanded), expected.location);
		EXPECT_EQ(expanded, expected.expanded);
	}
	// One call for each of the six cases. The invalid location is tried only after this count is
	// checked.
	EXPECT_EQ(host.CountSetLocationCalls(), 6);
	EXPECT_TRUE(deskbar.IsRunning());
	EXPECT_TRUE(deskbar.HasItem(kTestItemName));
	EXPECT_FALSE(deskbar.HasItem("Calidra"));
	EXPECT_EQ(deskbar.SetLocation(static_cast<deskbar_location>(6)), B_BAD_VALUE);
}

TEST_F(DeskbarHostTest, BDeskbarAddsAndRemovesItemsInTheHostsProcess)
{
	StartForgetful();
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(DESKBAR_TEST_APP, &ref), B_OK);
	BDeskbar deskbar;
	int32 id = -1;
	ASSERT_EQ(deskbar.AddItem(&ref, &id), B_OK);
	EXPECT_GT(id, 0);
	EXPECT_EQ(deskbar.AddItem(&ref), B_ERROR);
	EXPECT_EQ(deskbar.RemoveItem(kTestItemName), B_OK);
	EXPECT_EQ(Observe().liveViews, 0);
}

TEST_F(DeskbarHostTest, ItemsComeBackFromTheirArchivesAtTheNextStart)
{
	ASSERT_EQ(host.Start(Options()), B_OK);
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	host.Stop();
	// Stopping the host destroys the view, so a live view seen after the restart must be a new
	// one.
	ASSERT_EQ(Observe().liveViews, 0);
	// The module stays loaded: its count runs on over earlier tests.
	const int32 constructionsBefore = Observe().archiveConstructions;

	ASSERT_EQ(host.Start(Options()), B_OK);
	EXPECT_EQ(host.ItemNames(), std::vector<std::string>{kTestItemName});
	TestItemObservations seen = Observe();
	EXPECT_EQ(seen.archiveConstructions, constructionsBefore + 1);
	EXPECT_EQ(seen.liveViews, 1);
	EXPECT_EQ(seen.attachThread, host.TrayWindow()->Thread());
	EXPECT_EQ(ItemFrame(), BRect(2, 2, 31, 17));

	// An item removed on purpose stays away.
	ASSERT_EQ(host.RemoveItem(kTestItemName), B_OK);
	host.Stop();
	ASSERT_EQ(host.Start(Options()), B_OK);
	EXPECT_EQ(host.CountItems(), 0);
}

TEST_F(DeskbarHostTest, ADamagedListOfItemsStartsAnEmptyTray)
{
	// Written before the start, since that is when the list is read. The damage must neither fail
	// Start() nor keep a new item from being added.
	std::ofstream(ItemsFile()) << "not a message at all";
	ASSERT_EQ(host.Start(Options()), B_OK);
	EXPECT_EQ(host.CountItems(), 0);
	EXPECT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
}

TEST_F(DeskbarHostTest, AListThatCannotBeWrittenIsSaidOnce)
{
	// A directory in the place of the list makes writing the file fail, whatever the user's
	// permissions.
	ASSERT_TRUE(std::filesystem::create_directory(ItemsFile()));
	testing::internal::CaptureStderr();
	ASSERT_EQ(host.Start(Options()), B_OK);
	ASSERT_EQ(host.AddItem(DESKBAR_TEST_APP), B_OK);
	host.Stop();
	const std::string said = testing::internal::GetCapturedStderr();
	const std::string cannotWrite = "deskbar: cannot write " + ItemsFile();
	const size_t first = said.find(cannotWrite);
	EXPECT_NE(first, std::string::npos) << said;
	// If the message was missing altogether, first + 1 wraps round to 0 and this search finds
	// nothing either, so only the check above fails.
	EXPECT_EQ(said.find(cannotWrite, first + 1), std::string::npos) << said;
}

TEST_F(DeskbarHostTest, OneHostAProcess)
{
	StartForgetful();
	// Neither a second host nor a second Start() on the running one is allowed, and the refusals
	// must leave the first host running.
	DeskbarHost second;
	EXPECT_EQ(second.Start(Options()), B_NOT_ALLOWED);
	EXPECT_EQ(host.Start(Options()), B_NOT_ALLOWED);
	EXPECT_TRUE(host.IsRunning());
	EXPECT_FALSE(second.IsRunning());
}
