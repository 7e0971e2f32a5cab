/*
 * Checks which directories may hold the Deskbar's socket and where the socket's path is found,
 * using real files under a scratch directory. check_private_directory() is tried directly on one
 * candidate of each kind, then find_socket_path() is pointed at the scratch directory through
 * XDG_RUNTIME_DIR.
 */
#include <SocketDirectory.h>

#include <Errors.h>

#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace BPrivate;

namespace {

class SocketDirectoryTest : public ::testing::Test
{
protected:
	ScratchDirectory mRoot{"deskbar-dir"};
};

} // namespace

TEST_F(SocketDirectoryTest, OnlyAPrivateDirectoryOfTheUserPasses)
{
	const std::string open = mRoot / "open";
	const std::string group = mRoot / "group";
	const std::string own = mRoot / "own";
	const std::string link = mRoot / "link";
	const std::string file = mRoot / "file";
	ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
	ASSERT_EQ(mkdir(group.c_str(), 0700), 0);
	// Unlike the mode given to mkdir, this one is not cut down by the umask, so the group's single
	// permission bit is certain to be set.
	ASSERT_EQ(chmod(group.c_str(), 0710), 0);
	ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
	// The link leads to a directory that passes under its own name, so being a link is the only
	// ground for refusal.
	ASSERT_EQ(symlink(own.c_str(), link.c_str()), 0);
	std::ofstream(file) << "x";
	ASSERT_EQ(chmod(file.c_str(), 0700), 0);

	const struct
	{
		std::string path;
		uid_t owner;
		status_t expected;
	} kCases[] = {
	    {own, getuid(), B_OK},
	    {own, getuid() + 1, B_NOT_ALLOWED},
	    {open, getuid(), B_NOT_ALLOWED},
	    {group, getuid(), B_NOT_ALLOWED},
	    {link, getuid(), B_NOT_ALLOWED},
	    {file, getuid(), B_NOT_ALLOWED},
	    {mRoot / "missing", getuid(), B_ENTRY_NOT_FOUND},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.path);
		EXPECT_EQ(check_private_directory(entry.path, entry.owner), entry.expected);
	}
}

TEST_F(SocketDirectoryTest, TheSocketLivesInAPrivateDirectoryOfTheRuntimeDirectory)
{
	const ScopedEnvironment runtime("XDG_RUNTIME_DIR", mRoot.Path().c_str());
	std::string path;
	// Must come before the creating call: it shows that with false a missing directory is reported
	// and not made.
	EXPECT_EQ(find_socket_path(&path, false), B_ENTRY_NOT_FOUND);
	ASSERT_EQ(find_socket_path(&path, true), B_OK);
	EXPECT_EQ(path, mRoot / "deskbar/socket");
	struct stat info;
	ASSERT_EQ(stat((mRoot / "deskbar").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0700u);

	// A directory someone opened up is not trusted again.
	ASSERT_EQ(chmod((mRoot / "deskbar").c_str(), 0777), 0);
	// Asking for creation does not repair the mode of a directory that already exists.
	EXPECT_EQ(find_socket_path(&path, true), B_NOT_ALLOWED);
}

TEST_F(SocketDirectoryTest, APathTooLongForASocketAddressIsRefused)
{
	// One name of 100 characters is fine for the file system, but with "/deskbar/socket" it comes
	// to at least 115, and a Unix socket address on Linux has room for 108 bytes.
	const std::string deep = mRoot / std::string(100, 'd');
	ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
	const ScopedEnvironment runtime("XDG_RUNTIME_DIR", deep.c_str());
	std::string path;
	EXPECT_EQ(find_socket_path(&path, true), B_NAME_TOO_LONG);
}
