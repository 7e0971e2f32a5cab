// No binary the build makes or installs looks for its libraries in the
// current directory: every entry of every RUNPATH (and RPATH) is absolute or
// starts at the binary's own folder, in the build tree and in an install
// staged from it.
#include "ElfSearchPath.h"

#include <gtest/gtest.h>

#include <ChildProcess.h>
#include <ScratchDirectory.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr char kProgramRunpath[] = "$ORIGIN/../lib/calidra";

// What a scan of a tree found: the names of the binaries it read, and one
// line for each with an entry relative to the current directory.
struct Scan
{
	std::set<std::string> names;
	std::vector<std::string> faults;
	std::vector<std::string> entries;
};

std::string joined(const std::vector<std::string>& entries)
{
	std::string text;
	for (const std::string& entry : entries)
		text += (text.empty() ? "\"" : ", \"") + entry + "\"";
	return "[" + text + "]";
}

Scan scan(const std::string& root, const std::string& leftOut = "")
{
	Scan result;
	for (const fs::directory_entry& file : fs::recursive_directory_iterator(root)) {
		if (!file.is_regular_file() || file.path() == leftOut)
			continue;
		const std::optional<ElfSearchPath> searchPath = ElfSearchPath::Read(file.path());
		if (!searchPath)
			continue;
		result.names.insert(file.path().filename());
		result.entries.insert(result.entries.end(), searchPath->Entries().begin(),
		                      searchPath->Entries().end());
		const std::vector<std::string> relative =
		    searchPath->EntriesRelativeToTheCurrentDirectory();
		if (!relative.empty())
			result.faults.push_back(file.path().string() + ": " + joined(relative));
	}
	return result;
}

void expect_the_programs_and_modules_among(const Scan& found)
{
	for (const char* name : {"calidra", "deskbar", "calidra-item.so", "libplatform_sdl.so",
	                         "libplatform_interface.so"})
		EXPECT_TRUE(found.names.count(name)) << name << " was not among the binaries read";
}

// A library linked on purpose with an absolute, a relative, an $ORIGIN and
// an empty entry: the check sees the two that search the current directory.
TEST(RunpathTest, AnEmptyAndARelativeEntryAreFound)
{
	const std::optional<ElfSearchPath> searchPath = ElfSearchPath::Read(CALIDRA_RUNPATH_FIXTURE);
	ASSERT_TRUE(searchPath);
	EXPECT_EQ(searchPath->Entries(),
	          (std::vector<std::string>{"/nowhere", "lib", "$ORIGIN/../ok", ""}));
	EXPECT_EQ(searchPath->EntriesRelativeToTheCurrentDirectory(),
	          (std::vector<std::string>{"lib", ""}));
	EXPECT_FALSE(ElfSearchPath::Read(__FILE__));
}

TEST(RunpathTest, NoBinaryOfTheBuildSearchesTheCurrentDirectory)
{
	const Scan found = scan(CALIDRA_BINARY_DIR, CALIDRA_RUNPATH_FIXTURE);
	expect_the_programs_and_modules_among(found);
	EXPECT_TRUE(found.faults.empty()) << joined(found.faults);
}

// Installed, the programs find the kits in lib/calidra and the libraries
// beside themselves; nothing names the build tree.
TEST(RunpathTest, NoInstalledBinarySearchesTheCurrentDirectoryOrTheBuildTree)
{
	ScratchDirectory prefix("calidra-runpath");
	ChildProcess install;
	ASSERT_TRUE(
	    install.Start({CALIDRA_CMAKE, "--install", CALIDRA_BINARY_DIR, "--prefix", prefix.Path()},
	                  ChildProcess::EnvironmentWith({}, {"DESTDIR"}), prefix / "install.log",
	                  ChildProcess::OutputMode::kTruncate));
	ASSERT_EQ(ChildProcess::ExitCode(install.Wait()), 0) << install.Output();

	const Scan found = scan(prefix.Path());
	expect_the_programs_and_modules_among(found);
	EXPECT_TRUE(found.faults.empty()) << joined(found.faults);
	for (const std::string& entry : found.entries)
		EXPECT_EQ(entry.find(CALIDRA_BINARY_DIR), std::string::npos) << entry;
	for (const char* program : {"bin/calidra", "bin/deskbar"}) {
		const std::optional<ElfSearchPath> searchPath = ElfSearchPath::Read(prefix / program);
		ASSERT_TRUE(searchPath) << program;
		EXPECT_EQ(searchPath->Entries(), std::vector<std::string>{kProgramRunpath}) << program;
	}
}

} // namespace
