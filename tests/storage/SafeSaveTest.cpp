/*
 * Exercises saves to one path when two overlap, when one is committed twice and when the path
 * changes under an open save. Each test requires InitCheck to pass before it commits, then looks
 * at what the path holds. Listing the directory shows whether a temporary file stayed behind.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <SafeSave.h>
#include <ScratchDirectory.h>

#include "WholeFile.h"

namespace {

// Entries come in no specified order, so comparing against a list is dependable only for a single
// name.
std::vector<std::string> names_in(const std::string& directory)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(directory))
		names.push_back(entry.path().filename().string());
	return names;
}

TEST(SafeSaveTest, TwoSavesAtOnceEachWriteTheirOwnTemporaryFile)
{
	ScratchDirectory temp;
	const std::string path = temp / "settings";
	write_whole_file(path, "old");

	BPrivate::SafeSave first(path.c_str());
	BPrivate::SafeSave second(path.c_str());
	ASSERT_EQ(first.InitCheck(), B_OK);
	ASSERT_EQ(second.InitCheck(), B_OK);
	// Committing in reverse order of construction makes "first" the last writer.
	EXPECT_EQ(second.Commit("second", 6), B_OK);
	EXPECT_EQ(first.Commit("first", 5), B_OK);

	// The save that finished last wins whole; nothing else is left.
	EXPECT_EQ(read_whole_file(path), "first");
	EXPECT_EQ(names_in(temp.Path()), std::vector<std::string>{"settings"});
}

TEST(SafeSaveTest, ASaveIsFinishedByItsCommit)
{
	ScratchDirectory temp;
	const std::string path = temp / "settings";
	// Nothing exists at path yet, so this save has to create the file.
	BPrivate::SafeSave save(path.c_str());
	ASSERT_EQ(save.InitCheck(), B_OK);
	EXPECT_EQ(save.Commit("new", 3), B_OK);
	EXPECT_EQ(save.Commit("again", 5), B_NO_INIT);
	EXPECT_EQ(read_whole_file(path), "new");
}

TEST(SafeSaveTest, AFifoPutInTheFilesPlaceBeforeTheCommitIsLeftAlone)
{
	ScratchDirectory temp;
	const std::string path = temp / "settings";
	write_whole_file(path, "old");
	BPrivate::SafeSave save(path.c_str());
	ASSERT_EQ(save.InitCheck(), B_OK);
	// Swapping after InitCheck means only Commit itself can notice the FIFO.
	ASSERT_EQ(unlink(path.c_str()), 0);
	ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);

	EXPECT_EQ(save.Commit("new", 3), B_BAD_TYPE);
	// Checks the type, not the content: opening a FIFO to read would block without a writer.
	EXPECT_TRUE(std::filesystem::is_fifo(path));
	EXPECT_EQ(names_in(temp.Path()), std::vector<std::string>{"settings"});
}

} // namespace
