#include <filesystem>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include <ScratchDirectory.h>

#include "WholeFile.h"

namespace {

// The scratch directory every file test writes into: one that cannot be
// made stops the test with the reason, one that was made goes with its tree.
TEST(ScratchDirectoryTest, FailsWithTheReasonOrIsRemovedWithItsTree)
{
	try {
		ScratchDirectory nowhere("calidra", "/nonexistent-calidra-parent");
		ADD_FAILURE() << "made " << nowhere.Path();
	} catch (const std::runtime_error& error) {
		EXPECT_STREQ(error.what(), "cannot make a scratch directory "
		                           "/nonexistent-calidra-parent/calidra-XXXXXX: No such file or "
		                           "directory");
	}

	std::string path;
	{
		ScratchDirectory scratch;
		path = scratch.Path();
		std::filesystem::create_directory(scratch / "sub");
		scratch.Write("sub/file", "content");
		EXPECT_EQ(read_whole_file(scratch / "sub/file"), "content");
	}
	EXPECT_FALSE(path.empty());
	EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
