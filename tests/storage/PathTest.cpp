/*
 * Tests BPath, which builds absolute paths from a directory and a leaf. Most cases are string work
 * on places that need not exist: joining, removing "." and "..", and taking the parent or leaf.
 * Only normalisation consults the disk, and its test makes a real directory and a link to it.
 * Failures are part of the contract: a path that could not be built has a null Path() and keeps an
 * error status that later calls pass on.
 */
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <Path.h>
#include <ScratchDirectory.h>

namespace {

struct JoinCase
{
	const char* dir;
	const char* leaf;
	status_t status;
	// Null when the join must fail and leave no path behind.
	const char* path;
};

// Building a path is pure string work unless normalisation is asked for, so
// none of these places needs to exist.
constexpr JoinCase kJoinCases[] = {
    {"/no/such/dir", "Calidra", B_OK, "/no/such/dir/Calidra"},
    {"/no/such/dir/", "Calidra", B_OK, "/no/such/dir/Calidra"},
    {"/", "x", B_OK, "/x"},
    {"/", nullptr, B_OK, "/"},
    {"/a//b/./c/..", nullptr, B_OK, "/a/b"},
    {"/a/b", "../c", B_OK, "/a/c"},
    {"/..", nullptr, B_OK, "/"},
    {"/a", "b/c", B_OK, "/a/b/c"},
    {"/a", "", B_OK, "/a"},
    {"/a", "/b", B_BAD_VALUE, nullptr},
    {nullptr, "b", B_BAD_VALUE, nullptr},
    {"", nullptr, B_BAD_VALUE, nullptr},
};

TEST(PathTest, JoinsAndCleansWithoutTouchingTheFileSystem)
{
	for (const JoinCase& testCase : kJoinCases) {
		// A std::string must not be built from a null pointer, so null arguments are shown as
		// "(null)".
		SCOPED_TRACE(std::string(testCase.dir ? testCase.dir : "(null)") + " + " +
		             (testCase.leaf ? testCase.leaf : "(null)"));
		BPath path;
		// The cleaning works on the joined text: "/a/b" with "../c" gives "/a/c", and ".." at the
		// root stays at "/". An absolute leaf is refused, not taken as a replacement.
		EXPECT_EQ(path.SetTo(testCase.dir, testCase.leaf), testCase.status);
		EXPECT_EQ(path.InitCheck(), testCase.status);
		if (testCase.path == nullptr)
			EXPECT_EQ(path.Path(), nullptr);
		else
			EXPECT_STREQ(path.Path(), testCase.path);
	}
}

TEST(PathTest, RelativePathsAreTakenFromTheWorkingDirectory)
{
	char cwd[PATH_MAX];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	BPath path("sub/dir", "leaf");
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), (std::string(cwd) + "/sub/dir/leaf").c_str());
}

TEST(PathTest, AppendAddsOneComponentAndKeepsFailing)
{
	BPath path("/home/user/.config");
	ASSERT_EQ(path.Append("Calidra"), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Calidra");
	EXPECT_STREQ(path.Leaf(), "Calidra");
	// A null leaf adds nothing and is no error.
	EXPECT_EQ(path.Append(nullptr), B_OK);
	EXPECT_STREQ(path.Path(), "/home/user/.config/Calidra");

	// An absolute "leaf" is refused and the path is gone; appending to an
	// uninitialised path fails too, so a caller checking InitCheck at the end sees it.
	EXPECT_EQ(path.Append("/etc"), B_BAD_VALUE);
	EXPECT_EQ(path.Append("Calidra"), B_BAD_VALUE);
	EXPECT_NE(path.InitCheck(), B_OK);

	BPath unset;
	// A path that was never set reports B_NO_INIT, whereas the failed one above keeps its
	// B_BAD_VALUE.
	EXPECT_EQ(unset.Append("Calidra"), B_NO_INIT);
	EXPECT_EQ(unset.Path(), nullptr);
}

TEST(PathTest, NormaliseResolvesLinksOfAnExistingParentOnly)
{
	ScratchDirectory temp;
	std::filesystem::create_directory(temp / "real");
	std::filesystem::create_directory_symlink(temp / "real", temp / "link");
	char realTemp[PATH_MAX];
	// The scratch directory may itself lie behind a link, so the expected path starts from its
	// resolved form.
	ASSERT_NE(realpath(temp.Path().c_str(), realTemp), nullptr);

	// "link" is resolved to "real", but "file" does not exist: only the parent has to.
	BPath path((temp / "link").c_str(), "file", true);
	ASSERT_EQ(path.InitCheck(), B_OK);
	EXPECT_STREQ(path.Path(), (std::string(realTemp) + "/real/file").c_str());

	// Without normalisation the link stays in the path.
	EXPECT_EQ(path.SetTo((temp / "link").c_str(), "file"), B_OK);
	EXPECT_STREQ(path.Path(), (temp / "link/file").c_str());

	EXPECT_EQ(path.SetTo((temp / "missing").c_str(), "file", true), B_ENTRY_NOT_FOUND);
}

TEST(PathTest, ParentsLeavesAndComparison)
{
	BPath path("/a/b/c");
	BPath parent;
	ASSERT_EQ(path.GetParent(&parent), B_OK);
	EXPECT_STREQ(parent.Path(), "/a/b");
	EXPECT_STREQ(BPath("/").Leaf(), "");

	BPath root("/");
	// The root has no parent, and the failed call also clears the "/a/b" that the argument still
	// held.
	EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(parent.InitCheck(), B_NO_INIT);

	EXPECT_TRUE(BPath("/a/b/") == BPath("/a", "b"));
	EXPECT_TRUE(BPath("/a/b") == "/a/b");
	EXPECT_TRUE(BPath("/a/b") != BPath("/a/c"));
	// One side was never set and the other failed on an absolute leaf; they compare equal although
	// their error codes differ.
	EXPECT_TRUE(BPath() == BPath("/x", "/bad"));
}

} // namespace
