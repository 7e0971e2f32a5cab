#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <AtomicFile.h>
#include <ScratchDirectory.h>

#include "WholeFile.h"

namespace {

// The program's save goes through the public class: a link it saves through
// stays a link, and the file behind it gets the whole new content and keeps
// its mode.
TEST(AtomicFileTest, ASaveThroughALinkReplacesTheFileItNamesWhole)
{
	ScratchDirectory temp;
	const std::string target = temp / "settings";
	const std::string link = temp / "link";
	write_whole_file(target, "old content");
	ASSERT_EQ(chmod(target.c_str(), 0640), 0);
	std::filesystem::create_symlink(target, link);

	BAtomicFile file(link.c_str());
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_EQ(file.Commit("new", 3), B_OK);
	EXPECT_EQ(file.Commit("again", 5), B_NO_INIT);

	EXPECT_TRUE(std::filesystem::is_symlink(link));
	EXPECT_EQ(read_whole_file(target), "new");
	struct stat info;
	ASSERT_EQ(stat(target.c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicFileTest, AFileInAMissingFolderIsNotOpened)
{
	ScratchDirectory temp;
	const std::string path = temp / "missing/settings";
	BAtomicFile file(path.c_str());
	EXPECT_NE(file.InitCheck(), B_OK);
	EXPECT_NE(file.Commit("new", 3), B_OK);
}

} // namespace
