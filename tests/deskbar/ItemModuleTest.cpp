#include "DeskbarTestFixture.h"

#include <ItemModule.h>

#include <string>
#include <vector>

using BPrivate::ItemModule;

namespace {

class InstalledItemTest : public DeskbarTestFixture
{
};

} // namespace

TEST(ItemModuleCandidates, BesideTheExecutableThenUnderItsInstallPrefix)
{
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
	BPrivate::DeskbarHostOptions options = Options();
	options.rememberItems = false;
	ASSERT_EQ(host.Start(options), B_OK);

	const std::string app = Directory() + "/usr/bin/deskbar_test_app";
	const std::string libraries = Directory() + "/usr/lib/deskbar_test_app";
	std::filesystem::create_directories(Directory() + "/usr/bin");
	std::filesystem::create_directories(libraries);
	std::filesystem::copy_file(DESKBAR_TEST_APP, app);
	std::filesystem::create_symlink(std::string(DESKBAR_TEST_APP) + "-item.so",
	                                libraries + "/deskbar_test_app-item.so");

	EXPECT_EQ(host.AddItem(app.c_str()), B_OK);
	EXPECT_EQ(host.ItemNames(), std::vector<std::string>{kTestItemName});
}
