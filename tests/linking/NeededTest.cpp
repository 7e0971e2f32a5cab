// The hwmon kit loads libcurl only when a board asks another machine, so
// neither the kit nor the host that links it names libcurl among the
// libraries mapped at start, directly or through a library of the build.
#include "ElfSearchPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr char kCurlSonamePrefix[] = "libcurl";
constexpr char kOrigin[] = "$ORIGIN";
// Every program and library of the build is mapped with the C library.
constexpr char kCLibrary[] = "libc.so.6";

// The entry with the file's own folder in place of $ORIGIN.
std::string resolved(const std::string& entry, const fs::path& file)
{
	if (entry.rfind(kOrigin, 0) != 0)
		return entry;
	return file.parent_path().string() + entry.substr(sizeof(kOrigin) - 1);
}

// Checks `path` and each library it needs that its search path finds: the
// build's own, as the system's are searched for nowhere there.
void expect_no_curl_needed_by(const fs::path& path, std::set<fs::path>& seen)
{
	if (!seen.insert(fs::canonical(path)).second)
		return;
	const std::optional<ElfSearchPath> dynamic = ElfSearchPath::Read(path);
	ASSERT_TRUE(dynamic) << path;
	bool cLibrary = false;
	for (const std::string& soname : dynamic->Needed()) {
		EXPECT_NE(soname.rfind(kCurlSonamePrefix, 0), 0u) << path << " needs " << soname;
		cLibrary = cLibrary || soname == kCLibrary;
		for (const std::string& entry : dynamic->Entries()) {
			const fs::path library = fs::path(resolved(entry, path)) / soname;
			if (!entry.empty() && fs::is_regular_file(library)) {
				expect_no_curl_needed_by(library, seen);
				break;
			}
		}
	}
	// The dynamic section was read, not missed.
	EXPECT_TRUE(cLibrary) << path << " needs no " << kCLibrary;
}

TEST(NeededTest, TheHwmonKitDoesNotNeedLibcurl)
{
	std::set<fs::path> seen;
	expect_no_curl_needed_by(CALIDRA_HWMON_LIBRARY, seen);
}

TEST(NeededTest, TheHostDoesNotNeedLibcurlThroughTheHwmonKit)
{
	std::set<fs::path> seen;
	expect_no_curl_needed_by(CALIDRA_DESKBAR_PROGRAM, seen);
	// The kit was among what the host's search path led to.
	EXPECT_TRUE(seen.count(fs::canonical(CALIDRA_HWMON_LIBRARY)));
}

} // namespace
