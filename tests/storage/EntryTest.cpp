/*
 * Exercises the two ways of naming a file: an entry_ref, which holds the device and inode of a
 * directory plus a leaf name, and a BEntry, which is set from a path. The ref tests turn a path
 * into a ref and let BPath or BFile find the directory again, including refs this process never
 * produced and directories that were moved or removed. The entry tests cover missing files, links,
 * renaming and the device root. Each test works in its own scratch directory, and those that
 * depend on where refs are searched for also set HOME.
 */
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <Entry.h>
#include <File.h>
#include <Path.h>
#include <ScopedDeviceRoot.h>
#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include "WholeFile.h"

namespace {

class EntryTest : public testing::Test
{
protected:
	ScratchDirectory mTemp;

	// The ref of a directory as another process would send it: built from the
	// file system alone, never seen by this process's storage kit.
	static entry_ref ForeignRef(const std::string& directory, const char* name)
	{
		struct stat info;
		EXPECT_EQ(stat(directory.c_str(), &info), 0);
		entry_ref ref;
		// The same narrowing casts are used where a ref from get_ref_for_path is checked, so both
		// sides are cut to the same width.
		ref.device = static_cast<int32>(info.st_dev);
		ref.directory = static_cast<int64>(info.st_ino);
		ref.set_name(name);
		return ref;
	}
};

TEST_F(EntryTest, RefsNameTheDirectoryByDeviceAndInodeAndComeBack)
{
	std::string file = mTemp / "Calidra";
	write_whole_file(file, "settings");

	entry_ref ref;
	ASSERT_EQ(get_ref_for_path(file.c_str(), &ref), B_OK);
	struct stat directory;
	// The inode expected in the ref is that of the containing directory; the file itself appears
	// only as the name.
	ASSERT_EQ(stat(mTemp.Path().c_str(), &directory), 0);
	EXPECT_EQ(ref.device, static_cast<int32>(directory.st_dev));
	EXPECT_EQ(ref.directory, static_cast<int64>(directory.st_ino));
	EXPECT_STREQ(ref.name, "Calidra");

	BPath path(&ref);
	EXPECT_STREQ(path.Path(), file.c_str());
	BFile opened(&ref, B_READ_ONLY);
	ASSERT_EQ(opened.InitCheck(), B_OK);
	char buffer[8];
	EXPECT_EQ(opened.Read(buffer, sizeof(buffer)), 8);

	// The leaf need not exist; its directory must.
	EXPECT_EQ(get_ref_for_path((mTemp / "not-yet").c_str(), &ref), B_OK);
	EXPECT_EQ(get_ref_for_path((mTemp / "no/dir").c_str(), &ref), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(get_ref_for_path(file.c_str(), nullptr), B_BAD_VALUE);
}

TEST_F(EntryTest, ForeignRefsAreFoundInLikelyPlaces)
{
	std::string home = mTemp / "home";
	std::filesystem::create_directory(home);
	// HOME points at the very directory the ref names, so it can be found without a search of the
	// whole mount.
	ScopedEnvironment homeVariable("HOME", home.c_str());

	entry_ref ref = ForeignRef(home, "item");
	BPath path(&ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), (home + "/item").c_str());
}

TEST_F(EntryTest, ForeignRefsElsewhereAreFoundByWalkingTheirMount)
{
	std::string hidden = mTemp / "hidden";
	std::filesystem::create_directory(hidden);
	std::string home = mTemp / "home";
	std::filesystem::create_directory(home);
	ScopedEnvironment homeVariable("HOME", home.c_str());
	// The directory lies outside HOME and its path comes back with links resolved, so the expected
	// text is built from realpath in case the scratch directory is itself reached through a link.
	char realHidden[PATH_MAX];
	ASSERT_NE(realpath(hidden.c_str(), realHidden), nullptr);

	entry_ref ref = ForeignRef(hidden, "item");
	BPath path(&ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), (std::string(realHidden) + "/item").c_str());
}

TEST_F(EntryTest, RefsOfVanishedDirectoriesDoNotResolve)
{
	std::string gone = mTemp / "gone";
	std::filesystem::create_directory(gone);
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((gone + "/item").c_str(), &ref), B_OK);
	// Another directory keeps the inode from being reused while the ref is looked up.
	std::filesystem::create_directory(mTemp / "keeper");
	std::filesystem::remove(gone);

	// Another process (a parallel test, say) may take the freed inode; the
	// ref may then name that directory, but never the one that is gone.
	BPath path(&ref);
	// Both outcomes are accepted because the inode may be reused; what is ruled out is getting the
	// removed directory's path back.
	if (path.InitCheck() == B_OK)
		EXPECT_STRNE(path.Path(), (gone + "/item").c_str());
	else
		EXPECT_EQ(path.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BFile(&ref, B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, AMovedDirectoryIsNotMistakenForItsSuccessor)
{
	std::string old = mTemp / "old";
	std::string moved = mTemp / "moved";
	std::filesystem::create_directory(old);
	entry_ref ref;
	ASSERT_EQ(get_ref_for_path((old + "/item").c_str(), &ref), B_OK);

	// A rename keeps the inode, so the ref now belongs to "moved", while the new "old" has an
	// inode of its own. A path remembered from get_ref_for_path would lead to the wrong directory
	// unless its inode were compared again.
	std::filesystem::rename(old, moved);
	std::filesystem::create_directory(old);
	ScopedEnvironment homeVariable("HOME", moved.c_str());

	BPath path(&ref);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), (moved + "/item").c_str());
}

TEST_F(EntryTest, EntriesOfMissingAndExistingFiles)
{
	std::string file = mTemp / "file";
	write_whole_file(file, "x");

	// A missing leaf is a valid entry as long as its directory exists; Exists is what tells the
	// two apart.
	BEntry missing((mTemp / "missing").c_str());
	EXPECT_EQ(missing.InitCheck(), B_OK);
	EXPECT_FALSE(missing.Exists());
	BEntry existing(file.c_str());
	EXPECT_TRUE(existing.Exists());
	EXPECT_TRUE(existing.IsFile());
	EXPECT_FALSE(existing.IsDirectory());
	char name[B_FILE_NAME_LENGTH];
	EXPECT_EQ(existing.GetName(name), B_OK);
	EXPECT_STREQ(name, "file");
	BEntry parent;
	ASSERT_EQ(existing.GetParent(&parent), B_OK);
	EXPECT_TRUE(parent.IsDirectory());
	EXPECT_TRUE(parent == BEntry(mTemp.Path().c_str()));

	// Three different failures: the parent is absent, the parent is a regular file, and the path
	// is empty.
	EXPECT_EQ(BEntry((mTemp / "no/dir/file").c_str()).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BEntry((file + "/below").c_str()).InitCheck(), B_NOT_A_DIRECTORY);
	EXPECT_EQ(BEntry("").InitCheck(), B_BAD_VALUE);

	EXPECT_EQ(existing.Remove(), B_OK);
	EXPECT_FALSE(std::filesystem::exists(file));
	// The entry still names the removed file, so a second removal reports that it is missing.
	EXPECT_EQ(existing.Remove(), B_ENTRY_NOT_FOUND);
}

TEST_F(EntryTest, TraverseFollowsLinks)
{
	std::string target = mTemp / "target";
	write_whole_file(target, "x");
	std::filesystem::create_symlink(target, mTemp / "link");
	char realTarget[PATH_MAX];
	ASSERT_NE(realpath(target.c_str(), realTarget), nullptr);

	BPath path;
	// With true the entry stands for the link's target, with false for the link itself, whose path
	// is kept as given.
	ASSERT_EQ(BEntry((mTemp / "link").c_str(), true).GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), realTarget);
	ASSERT_EQ(BEntry((mTemp / "link").c_str(), false).GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), (mTemp / "link").c_str());
}

TEST_F(EntryTest, RenameReplacesOnlyWhenAllowed)
{
	std::string from = mTemp / "from";
	std::string to = mTemp / "to";
	write_whole_file(from, "new");
	write_whole_file(to, "old");

	BEntry entry(from.c_str());
	// Without the second argument an existing target is refused, and both files must keep their
	// content.
	EXPECT_EQ(entry.Rename("to"), B_FILE_EXISTS);
	EXPECT_EQ(read_whole_file(from), "new");
	EXPECT_EQ(read_whole_file(to), "old");

	// A relative name stays in the entry's directory.
	EXPECT_EQ(entry.Rename("to", true), B_OK);
	EXPECT_FALSE(std::filesystem::exists(from));
	EXPECT_EQ(read_whole_file(to), "new");
	BPath path;
	// The entry follows its file to the new name, which the next rename relies on: it moves "to",
	// not "from".
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), to.c_str());

	std::filesystem::create_directory(mTemp / "sub");
	// An absolute name can move the file into another directory.
	EXPECT_EQ(entry.Rename((mTemp / "sub/moved").c_str()), B_OK);
	EXPECT_EQ(read_whole_file(mTemp / "sub/moved"), "new");
	EXPECT_EQ(entry.Rename("no/dir/x"), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(entry.Rename(nullptr), B_BAD_VALUE);
}

TEST_F(EntryTest, DevicePathsGoThroughTheDeviceRoot)
{
	std::filesystem::create_directory(mTemp / "misc");
	write_whole_file(mTemp / "misc/Via686", "text");
	// Declared outside the block so that it outlives the device root. The /dev path is resolved in
	// SetTo, and the entry must keep pointing into the scratch directory afterwards.
	BEntry entry;
	{
		const ScopedDeviceRoot devices(mTemp.Path());
		entry.SetTo("/dev/misc/Via686");
	}

	EXPECT_TRUE(entry.Exists());
	BPath path;
	ASSERT_EQ(entry.GetPath(&path), B_OK);
	EXPECT_STREQ(path.Path(), (mTemp / "misc/Via686").c_str());
}

} // namespace
