// The Debian package's whole life: made by CPack from this build, its
// fields and file list read back, installed with dpkg, the installed host
// run on a script with the installed Calidra and the installed Calidra
// started as a user starts it, then removed and purged again.
//
// dpkg writes /usr, /var and /etc, so the test runs only in a throwaway
// root (see throwaway-root beside it): a mount namespace of its own whose
// /usr, /var and /etc are overlays over the real ones, their changes kept in
// a scratch folder that goes with the namespace. Run any other way it is
// skipped, saying why: the live system never changes.
#include "InstalledProgramsTest.h"

namespace {

constexpr char kPackage[] = "calidra";
// Set by throwaway-root to the folder that keeps the overlays' changes.
constexpr char kThrowawayRootVariable[] = "CALIDRA_THROWAWAY_ROOT";
const char* const kOverlaidFolders[] = {"/usr", "/var", "/etc"};

// Folders only the package made.
const char* const kPackageFolders[] = {"/usr/lib/calidra"};
// What the programs load at run time, by package.
const char* const kDependencies[] = {"libsdl2-2.0-0", "libfreetype6", "libfontconfig1",
                                     "libpng16-16", "fonts-dejavu-core"};

std::set<std::string> package_files()
{
	std::set<std::string> files;
	for (const std::string& file : installed::kFiles)
		files.insert("/usr/" + file);
	return files;
}

// The files of `dpkg-deb --contents` output, made absolute; folders left out.
std::set<std::string> FilesOf(const std::string& listing)
{
	std::set<std::string> files;
	std::istringstream lines(listing);
	std::string line;
	while (std::getline(lines, line)) {
		if (line.empty() || line[0] == 'd')
			continue;
		const std::string path = line.substr(line.rfind(' ') + 1);
		files.insert(path.substr(path.find('/')));
	}
	return files;
}

// The package names a Depends field lists, without their versions.
std::set<std::string> NamesOf(const std::string& depends)
{
	std::set<std::string> names;
	std::istringstream entries(depends);
	std::string entry;
	while (std::getline(entries, entry, ',')) {
		entry.erase(0, entry.find_first_not_of(' '));
		names.insert(entry.substr(0, entry.find_first_of(" \n")));
	}
	return names;
}

// Whether folder is itself an overlay mount in this process's namespace.
bool is_overlay(const std::string& folder)
{
	std::ifstream mounts("/proc/self/mountinfo");
	std::string line;
	while (std::getline(mounts, line)) {
		std::istringstream fields(line);
		std::string id, parent, device, root, point;
		fields >> id >> parent >> device >> root >> point;
		const size_t separator = line.find(" - ");
		if (point == folder && separator != std::string::npos &&
		    line.compare(separator + 3, 8, "overlay ") == 0)
			return true;
	}
	return false;
}

class PackageTest : public InstalledProgramsTest
{
protected:
	void SetUp() override
	{
		const std::string why = _WhyNot();
		if (!why.empty())
			GTEST_SKIP() << why;
		InstalledProgramsTest::SetUp();
		if (_Installed())
			GTEST_SKIP() << "the package " << kPackage
			             << " is installed here already; this test would replace and remove it";
	}

	std::string Field(const std::string& package, const std::string& field)
	{
		std::string value;
		EXPECT_TRUE(Run({mDpkgDeb, "--field", package, field}, &value)) << field;
		return value;
	}

	void Install(const std::string& package)
	{
		ASSERT_TRUE(Step({mDpkg, "--install", package}));
		ASSERT_TRUE(_Installed());
	}

	void Remove() { ASSERT_TRUE(Step({mDpkg, "--remove", kPackage})); }

	std::string mDpkg;
	std::string mDpkgDeb;
	std::string mDpkgQuery;

private:
	std::string _WhyNot()
	{
		mDpkg = desktop::FindProgram("dpkg");
		mDpkgDeb = desktop::FindProgram("dpkg-deb");
		mDpkgQuery = desktop::FindProgram("dpkg-query");
		if (mDpkg.empty() || mDpkgDeb.empty() || mDpkgQuery.empty())
			return "the package test needs dpkg, dpkg-deb and dpkg-query (a Debian system)";
		if (geteuid() != 0)
			return "the package test installs with dpkg, which needs root";
		const char* root = getenv(kThrowawayRootVariable);
		if (root == nullptr || root[0] == '\0')
			return "the package test runs only in a throwaway root: run it through "
			       "tests/package/throwaway-root";
		for (const char* folder : kOverlaidFolders) {
			if (!is_overlay(folder))
				return std::string(folder) + " is no overlay here: dpkg would change the system";
		}
		return "";
	}

	bool _Installed()
	{
		std::string status;
		Run({mDpkgQuery, "--show", "--showformat=${Status}", kPackage}, &status);
		return status == "install ok installed";
	}
};

} // namespace

TEST_F(PackageTest, InstallsRunsAndRemovesCleanly)
{
	std::string architecture;
	ASSERT_TRUE(Run({mDpkg, "--print-architecture"}, &architecture));
	architecture.erase(architecture.find_last_not_of('\n') + 1);
	ASSERT_TRUE(Step({CALIDRA_CPACK, "--config", CALIDRA_BINARY_DIR "/CPackConfig.cmake", "-B",
	                  mDirectory + "/package"}));
	const std::string package =
	    mDirectory + "/package/calidra_" + kCalidraVersion + "_" + architecture + ".deb";
	ASSERT_TRUE(std::filesystem::exists(package)) << package;

	// What the package says of itself and holds.
	EXPECT_EQ(Field(package, "Package"), "calidra\n");
	const std::string description = Field(package, "Description");
	EXPECT_EQ(description.substr(0, description.find('\n')),
	          "tray monitor of motherboard temperatures and fans");
	EXPECT_GT(std::count(description.begin(), description.end(), '\n'), 1) << description;
	const std::set<std::string> depends = NamesOf(Field(package, "Depends"));
	for (const char* dependency : kDependencies)
		EXPECT_TRUE(depends.count(dependency) == 1) << "Depends lacks " << dependency;
	std::string listing;
	ASSERT_TRUE(Run({mDpkgDeb, "--contents", package}, &listing));
	EXPECT_EQ(FilesOf(listing), package_files()) << listing;

	ASSERT_NO_FATAL_FAILURE(Install(package));
	ExpectProgramsWork("/usr");

	ASSERT_NO_FATAL_FAILURE(Remove());
	for (const std::string& file : package_files())
		EXPECT_FALSE(std::filesystem::exists(file)) << file << " is left";
	for (const char* folder : kPackageFolders)
		EXPECT_FALSE(std::filesystem::exists(folder)) << folder << " is left";
	ASSERT_TRUE(Step({mDpkg, "--purge", kPackage}));
	std::string status;
	Run({mDpkgQuery, "--show", "--showformat=${Status}", kPackage}, &status);
	EXPECT_EQ(status, "") << "dpkg still knows the package once purged";
}
