/*
 * Tests BFile against real files: which open modes succeed and what they do to the content, how
 * the position moves, and what each access mode forbids. The fixture provides one existing file
 * with known text and the path of one that is absent. The open modes are driven by a table, and
 * the results are read back separately from the BFile under test. The last test opens a FIFO under
 * a watchdog, so that a blocking open shows up as a failure and not as a hang.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <File.h>
#include <Node.h>
#include <ScratchDirectory.h>

#include "HostileNodes.h"
#include "WholeFile.h"

namespace {

class FileTest : public testing::Test
{
protected:
	ScratchDirectory mTemp;
	std::string mExisting = mTemp / "existing";
	std::string mMissing = mTemp / "missing";

	void SetUp() override { write_whole_file(mExisting, "old content"); }
};

struct OpenCase
{
	const char* name;
	bool existing;
	uint32 mode;
	status_t status;
	const char* contentAfter; // of the file named, after opening; null: absent
};

// Each row opens either the existing or the missing file and states what must be on disk
// afterwards. The refused modes matter as much as the accepted ones: a rejected open must leave
// "old content" untouched.
constexpr OpenCase kOpenCases[] = {
    {"read existing", true, B_READ_ONLY, B_OK, "old content"},
    {"read missing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, nullptr},
    {"write missing", false, B_WRITE_ONLY, B_ENTRY_NOT_FOUND, nullptr},
    {"create missing", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, ""},
    {"create keeps existing", true, B_READ_WRITE | B_CREATE_FILE, B_OK, "old content"},
    {"erase existing", true, B_WRITE_ONLY | B_ERASE_FILE, B_OK, ""},
    {"fail if exists", true, B_WRITE_ONLY | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_FILE_EXISTS,
     "old content"},
    {"bad access mode", true, 3, B_BAD_VALUE, "old content"},
    {"unknown bits", true, B_READ_ONLY | 0x10000, B_BAD_VALUE, "old content"},
};

TEST_F(FileTest, OpenModes)
{
	for (const OpenCase& testCase : kOpenCases) {
		SCOPED_TRACE(testCase.name);
		// Earlier rows change the disk: one erases the existing file and one creates the missing
		// one. Writing the first again and removing the second gives each row the same start.
		SetUp();
		std::filesystem::remove(mMissing);
		const std::string& path = testCase.existing ? mExisting : mMissing;

		BFile file(path.c_str(), testCase.mode);
		EXPECT_EQ(file.InitCheck(), testCase.status);
		if (testCase.contentAfter == nullptr)
			EXPECT_FALSE(std::filesystem::exists(path));
		else
			EXPECT_EQ(read_whole_file(path), testCase.contentAfter);
	}
}

TEST_F(FileTest, DirectoriesAndBadPathsAreRefused)
{
	BFile directory(mTemp.Path().c_str(), B_READ_ONLY);
	EXPECT_EQ(directory.InitCheck(), B_IS_A_DIRECTORY);
	// The cast picks the path overload, as a bare null pointer could match other constructors too.
	BFile null(static_cast<const char*>(nullptr), B_READ_ONLY);
	EXPECT_EQ(null.InitCheck(), B_BAD_VALUE);

	char buffer[4];
	BFile unset;
	EXPECT_EQ(unset.InitCheck(), B_NO_INIT);
	EXPECT_EQ(unset.Read(buffer, sizeof(buffer)), B_NO_INIT);
	EXPECT_EQ(unset.Write("x", 1), B_NO_INIT);
	EXPECT_EQ(unset.Seek(0, SEEK_SET), B_NO_INIT);
	EXPECT_FALSE(unset.IsReadable());
}

TEST_F(FileTest, ReadWriteAndPositions)
{
	BFile file(mMissing.c_str(), B_READ_WRITE | B_CREATE_FILE);
	ASSERT_EQ(file.InitCheck(), B_OK);
	EXPECT_TRUE(file.IsReadable());
	EXPECT_TRUE(file.IsWritable());

	EXPECT_EQ(file.Write("hello world", 11), 11);
	EXPECT_EQ(file.Position(), 11);
	// The positioned forms leave the current position alone.
	EXPECT_EQ(file.WriteAt(6, "WORLD", 5), 5);
	char buffer[16] = {};
	EXPECT_EQ(file.ReadAt(0, buffer, 5), 5);
	EXPECT_STREQ(buffer, "hello");
	EXPECT_EQ(file.Position(), 11);

	// The file is 11 bytes long, so five back from the end is 6, where "WORLD" starts.
	EXPECT_EQ(file.Seek(-5, SEEK_END), 6);
	memset(buffer, 0, sizeof(buffer));
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 5);
	EXPECT_STREQ(buffer, "WORLD");
	// The read before this one took the last five bytes, and the end of the file is reported as 0,
	// not as an error.
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
	EXPECT_EQ(file.Seek(2, SEEK_SET), 2);
	EXPECT_EQ(file.Seek(1, SEEK_CUR), 3);
	EXPECT_EQ(file.Seek(0, 7), B_BAD_VALUE);
	EXPECT_EQ(file.ReadAt(-1, buffer, 1), B_BAD_VALUE);

	// Cutting to 5 leaves "hello", and growing to 8 then adds three zero bytes.
	EXPECT_EQ(file.SetSize(5), B_OK);
	off_t size = 0;
	EXPECT_EQ(file.GetSize(&size), B_OK);
	EXPECT_EQ(size, 5);
	EXPECT_EQ(file.SetSize(8), B_OK);
	EXPECT_EQ(file.Sync(), B_OK);
	// The length is passed explicitly, since the string would otherwise end at the first zero
	// byte.
	EXPECT_EQ(read_whole_file(mMissing), std::string("hello\0\0\0", 8));
}

TEST_F(FileTest, AccessModeLimitsTheCalls)
{
	char buffer[4];
	BFile readOnly(mExisting.c_str(), B_READ_ONLY);
	ASSERT_EQ(readOnly.InitCheck(), B_OK);
	EXPECT_FALSE(readOnly.IsWritable());
	// Any negative value will do here; the test does not fix which error is returned.
	EXPECT_LT(readOnly.Write("x", 1), 0);
	EXPECT_NE(readOnly.SetSize(0), B_OK);

	BFile writeOnly(mExisting.c_str(), B_WRITE_ONLY);
	ASSERT_EQ(writeOnly.InitCheck(), B_OK);
	EXPECT_FALSE(writeOnly.IsReadable());
	EXPECT_LT(writeOnly.Read(buffer, sizeof(buffer)), 0);
	EXPECT_EQ(read_whole_file(mExisting), "old content");
}

TEST_F(FileTest, OpenAtEndAppends)
{
	BFile file(mExisting.c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
	ASSERT_EQ(file.InitCheck(), B_OK);
	// Moving to the start must not matter: the write still lands at the end, where otherwise it
	// would overwrite the "o".
	file.Seek(0, SEEK_SET);
	EXPECT_EQ(file.Write("!", 1), 1);
	EXPECT_EQ(read_whole_file(mExisting), "old content!");
}

TEST_F(FileTest, ReopeningWithSetToClosesTheOldFile)
{
	BFile file(mExisting.c_str(), B_READ_ONLY);
	// The failed reopening also drops the file that was open, so later reads return the new error
	// and no old text.
	ASSERT_EQ(file.SetTo(mMissing.c_str(), B_READ_ONLY), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(file.InitCheck(), B_ENTRY_NOT_FOUND);
	char buffer[4];
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);
}

TEST_F(FileTest, AFifoOpensAtOnceAndTellsItIsNoFile)
{
	const std::string fifo = mTemp / "fifo";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	// Has to run before the open below, because the constructor is the call that might block.
	FifoWatchdog watchdog(fifo);
	BFile file(fifo.c_str(), B_READ_ONLY);
	EXPECT_FALSE(watchdog.Finish()) << "opening waited for a writer";
	EXPECT_EQ(file.InitCheck(), B_OK);
	// A good InitCheck does not mean a regular file, so callers need this second question.
	EXPECT_FALSE(file.IsFile());

	EXPECT_TRUE(BFile(mExisting.c_str(), B_READ_ONLY).IsFile());
	BNode directory(mTemp.Path().c_str());
	EXPECT_TRUE(directory.IsDirectory());
	EXPECT_FALSE(directory.IsFile());
	EXPECT_FALSE(BFile().IsFile());
}

} // namespace
