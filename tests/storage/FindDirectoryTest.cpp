/*
 * Checks where the user's settings directory is found, and when it is created. The lookup depends
 * on XDG_CONFIG_HOME and, when that gives no usable value, on HOME, so each test sets the
 * variables it needs for its own duration. A table of values covers the choice between the two;
 * separate tests cover creation, failure and the form that fills a caller's buffer.
 */
#include <sys/stat.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include <FindDirectory.h>
#include <Path.h>
#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include "WholeFile.h"

namespace {

struct SettingsDirectoryCase
{
	const char* name;
	const char* configHome; // null: unset
	const char* expectedBelowTemp;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the case type.
// Failures then show the case's name in place of its raw bytes.
void PrintTo(const SettingsDirectoryCase& testCase, std::ostream* out)
{
	*out << testCase.name;
}

class SettingsDirectoryTest : public testing::TestWithParam<SettingsDirectoryCase>
{
protected:
	ScratchDirectory mTemp;
};

TEST_P(SettingsDirectoryTest, FollowsConfigHomeOrFallsBackToHomeConfig)
{
	const SettingsDirectoryCase& testCase = GetParam();
	std::string home = mTemp / "home";
	// Absolute values live below the scratch directory; others are used as written.
	std::string configHome = testCase.configHome == nullptr ? "" : testCase.configHome;
	// "/xdg/config" becomes a path inside the scratch directory, while "xdg/config" stays
	// relative, which the lookup must ignore.
	if (!configHome.empty() && configHome[0] == '/')
		configHome = mTemp.Path() + configHome;
	ScopedEnvironment homeVariable("HOME", home.c_str());
	// Null and empty are passed on as different settings, unset and set to nothing, though both
	// must lead to the fallback.
	ScopedEnvironment configVariable("XDG_CONFIG_HOME",
	                                 testCase.configHome == nullptr ? nullptr : configHome.c_str());

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path), B_OK);
	EXPECT_STREQ(path.Path(), (mTemp.Path() + testCase.expectedBelowTemp).c_str());
	// Not asked to create it: the directory stays absent.
	EXPECT_FALSE(std::filesystem::exists(path.Path()));
}

// The case names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    ConfigHome, SettingsDirectoryTest,
    testing::Values(SettingsDirectoryCase{"set", "/xdg/config", "/xdg/config"},
                    SettingsDirectoryCase{"trailing_slash", "/xdg/config/", "/xdg/config"},
                    SettingsDirectoryCase{"unset", nullptr, "/home/.config"},
                    SettingsDirectoryCase{"empty", "", "/home/.config"},
                    SettingsDirectoryCase{"relative_is_ignored", "xdg/config", "/home/.config"}),
    [](const testing::TestParamInfo<SettingsDirectoryCase>& info) { return info.param.name; });

TEST(FindDirectoryTest, CreatesTheDirectoryAndItsParentsOnlyWhenAsked)
{
	ScratchDirectory temp;
	// None of the three levels exists yet, so creating the last one requires its parents as well.
	std::string configHome = temp / "a/b/config";
	ScopedEnvironment configVariable("XDG_CONFIG_HOME", configHome.c_str());

	BPath path;
	ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
	EXPECT_STREQ(path.Path(), configHome.c_str());
	struct stat info;
	ASSERT_EQ(stat(configHome.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	// The new directory must be open to its owner alone.
	EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(FindDirectoryTest, FailureLeavesThePathUninitialised)
{
	ScratchDirectory temp;
	std::string notADirectory = temp / "file";
	write_whole_file(notADirectory, "x");
	ScopedEnvironment configVariable("XDG_CONFIG_HOME", notADirectory.c_str());

	// Starts out valid, so the checks below show that a failed lookup clears the old path and does
	// not leave it to be used by mistake.
	BPath path("/somewhere/else");
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_NOT_A_DIRECTORY);
	EXPECT_NE(path.InitCheck(), B_OK);
	EXPECT_EQ(path.Path(), nullptr);

	EXPECT_EQ(find_directory(static_cast<directory_which>(42), &path), B_BAD_VALUE);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, nullptr), B_BAD_VALUE);
}

TEST(FindDirectoryTest, BufferFormNeedsRoomForTheTerminator)
{
	ScopedEnvironment configVariable("XDG_CONFIG_HOME", "/cfg/dir");
	char buffer[16];

	// "/cfg/dir" has 8 characters and needs 9 bytes with its terminator, so 8 is one too few.
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, buffer, 8), B_NAME_TOO_LONG);
	EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, -1, false, buffer, 9), B_OK);
	EXPECT_STREQ(buffer, "/cfg/dir");
}

} // namespace
