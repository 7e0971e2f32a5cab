/*
 * Checks how an application's item module is located, loaded and used to rebuild a view. The path
 * rules are tested as pure string work; an install tree in the scratch directory then shows the
 * in-process host following them. The last test loads a module without the host and takes its view
 * through an archive and back.
 */
#include "DeskbarTestFixture.h"

#include <Archivable.h>
#include <ItemModule.h>
#include <Message.h>
#include <View.h>

#include <memory>
#include <string>
#include <vector>

using BPrivate::ItemModule;

namespace {

// Adds nothing to the fixture; gtest takes the suite's name from the type.
class InstalledItemTest : public DeskbarTestFixture
{
};

class ModuleInstantiationTest : public DeskbarTestFixture
{
};

} // namespace

TEST(ItemModuleCandidates, BesideTheExecutableThenUnderItsInstallPrefix)
{
	// The order of the paths counts. A second path appears only when the executable's folder is
	// named exactly bin: /opt/tray/bin/calidra drops bin and gains lib/calidra, while build/src
	// and bin.old give one path each.
	const struct
	{
		const char* executable;
		std::vector<std::string> expected;
	} kCases[] = {
	    {"/usr/bin/calidra", {"/usr/bin/calidra-item.so", "/usr/lib/calidra/calidra-item.so"}},
	    {"/opt/tray/bin/calidra",
	     {"/opt/tray/bin/calidra-item.so", "/opt/tray/lib/calidra/calidra-item.so"}},
	    {"/bin/calidra", {"/bin/calidra-item.so", "/lib/calidra/calidra-item.so"}},
	    {"/home/me/build/src/calidra", {"/home/me/build/src/calidra-item.so"}},
	    {"/home/me/bin.old/calidra", {"/home/me/bin.old/calidra-item.so"}},
	    {"calidra", {"calidra-item.so"}},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.executable);
		EXPECT_EQ(ItemModule::CandidatePaths(entry.executable), entry.expected);
	}
}

TEST_F(InstalledItemTest, TheHostFindsTheModuleUnderThePrefix)
{
	// An ASSERT inside the helper returns only from the helper; this wrapper ends the test as
	// well.
	ASSERT_NO_FATAL_FAILURE(StartForgetful());

	const std::string app = Directory() + "/usr/bin/deskbar_test_app";
	const std::string libraries = Directory() + "/usr/lib/deskbar_test_app";
	std::filesystem::create_directories(Directory() + "/usr/bin");
	std::filesystem::create_directories(libraries);
	// Only the executable is copied, so no module lies beside it and the path under the prefix is
	// the only one that can succeed.
	std::filesystem::copy_file(DESKBAR_TEST_APP, app);
	std::filesystem::create_symlink(std::string(DESKBAR_TEST_APP) + "-item.so",
	                                libraries + "/deskbar_test_app-item.so");

	EXPECT_EQ(host.AddItem(app.c_str()), B_OK);
	EXPECT_EQ(host.ItemNames(), std::vector<std::string>{kTestItemName});
}

// The twin's class is in its module alone, whose symbols the loader keeps to
// it: instantiation finds the class among the images the platform loaded.
TEST_F(ModuleInstantiationTest, AClassOnlyALoadedModuleExportsIsBuiltFromItsArchive)
{
	// Declared before the views, so they are destroyed first, ahead of the module that holds their
	// class.
	ItemModule module(DESKBAR_TWIN_APP);
	std::string error;
	ASSERT_EQ(module.Load(&error), B_OK) << error;
	std::unique_ptr<BView> original(module.Instantiate());
	ASSERT_NE(original, nullptr);
	BMessage archive;
	ASSERT_EQ(original->Archive(&archive), B_OK);
	const char* className = nullptr;
	ASSERT_EQ(archive.FindString("class", &className), B_OK);
	ASSERT_STREQ(className, "TwinItemView");

	// Observe finds only modules already loaded, so it must follow Load. The difference of one
	// proves that the view was built once, from the archive.
	const int32 constructionsBefore = Observe(DESKBAR_TWIN_APP).archiveConstructions;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	const BView* view = dynamic_cast<BView*>(object.get());
	ASSERT_NE(view, nullptr);
	EXPECT_STREQ(view->Name(), kTestItemName);
	EXPECT_EQ(Observe(DESKBAR_TWIN_APP).archiveConstructions, constructionsBefore + 1);
}
