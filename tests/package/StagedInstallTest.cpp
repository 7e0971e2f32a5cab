// The installation staged inside the build tree, as `cmake --install` lays
// it out under a prefix of the build's own: its files, and its programs run
// from there as a user runs them. Nothing outside the build tree and the
// test's scratch folder changes, so it runs for everyone, root or not.
#include "InstalledProgramsTest.h"

namespace {

class StagedInstallTest : public InstalledProgramsTest
{
};

TEST_F(StagedInstallTest, HoldsEveryFileOfThePackageAndItsProgramsRunFromThere)
{
	std::filesystem::remove_all(CALIDRA_STAGE_DIR);
	ASSERT_TRUE(
	    Step({CALIDRA_CMAKE, "--install", CALIDRA_BINARY_DIR, "--prefix", CALIDRA_STAGE_DIR}));
	const std::string stage = std::filesystem::canonical(CALIDRA_STAGE_DIR).string();
	EXPECT_EQ(installed::FilesUnder(stage), installed::kFiles);
	ExpectProgramsWork(stage);
}

} // namespace
