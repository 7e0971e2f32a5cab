/*
 * Turns a constant for a user directory into an absolute path. A table pairs each constant with a
 * base and a name below it; the base comes from the environment or, for the home directory, from
 * the password database as a fallback. The joined path is made absolute and normal, and then
 * created if asked for. Both public functions share this lookup and differ in how they deliver the
 * result.
 */
#include "FindDirectory.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <Path.h>

#include "StorageErrors.h"
#include "StoragePaths.h"

namespace {

// The XDG base directories ask for 0700 on directories they create.
constexpr mode_t kCreatedDirectoryMode = 0700;

enum class Base { Home, ConfigHome, DataHome };

struct DirectoryPlace
{
	directory_which which;
	Base base;
	const char* below; // relative to the base; empty for the base itself
};

constexpr DirectoryPlace kPlaces[] = {
    {B_USER_DIRECTORY, Base::Home, ""},
    {B_USER_CONFIG_DIRECTORY, Base::ConfigHome, ""},
    {B_USER_SETTINGS_DIRECTORY, Base::ConfigHome, ""},
    {B_USER_ADDONS_DIRECTORY, Base::DataHome, "add-ons"},
    {B_USER_BOOT_DIRECTORY, Base::ConfigHome, "autostart"},
    {B_USER_FONTS_DIRECTORY, Base::DataHome, "fonts"},
    {B_USER_LIB_DIRECTORY, Base::Home, ".local/lib"},
    {B_USER_DESKBAR_DIRECTORY, Base::DataHome, "applications"},
};

status_t home_directory(std::string* home)
{
	const char* fromEnvironment = getenv("HOME");
	// A relative HOME is passed over like an unset one, since its meaning would change with the
	// working directory.
	if (fromEnvironment != nullptr && fromEnvironment[0] == '/') {
		*home = fromEnvironment;
		return B_OK;
	}

	std::vector<char> buffer(16384);
	struct passwd entry;
	struct passwd* result = nullptr;
	// getpwuid_r returns 0 with a null result when the user has no entry, so both are tested. The
	// strings of the entry lie in buffer, so pw_dir has to be copied before this function returns.
	if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 ||
	    result == nullptr || result->pw_dir == nullptr || result->pw_dir[0] != '/')
		return B_ENTRY_NOT_FOUND;
	*home = result->pw_dir;
	return B_OK;
}

// An XDG variable counts only when it holds an absolute path.
status_t xdg_directory(const char* variable, const char* fallbackBelowHome, std::string* path)
{
	const char* value = getenv(variable);
	if (value != nullptr && value[0] == '/') {
		*path = value;
		return B_OK;
	}
	std::string home;
	status_t status = home_directory(&home);
	if (status == B_OK)
		*path = BPrivate::join_path(home, fallbackBelowHome);
	return status;
}

status_t base_directory(Base base, std::string* path)
{
	switch (base) {
	case Base::Home:
		return home_directory(path);
	case Base::ConfigHome:
		return xdg_directory("XDG_CONFIG_HOME", ".config", path);
	case Base::DataHome:
		return xdg_directory("XDG_DATA_HOME", ".local/share", path);
	}
	return B_BAD_VALUE;
}

// Climbs to the nearest existing ancestor and creates directories on the way back. With only
// /home/u present, /home/u/.config/autostart gets .config first, then autostart. An ancestor that
// is not a directory stops it with B_NOT_A_DIRECTORY.
status_t create_directories(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) == 0)
		return S_ISDIR(info.st_mode) ? status_t(B_OK) : status_t(B_NOT_A_DIRECTORY);
	if (path != "/") {
		status_t status = create_directories(BPrivate::parent_of(path));
		if (status != B_OK)
			return status;
	}
	// Another process may create the directory between stat and mkdir, so EEXIST counts as
	// success.
	if (mkdir(path.c_str(), kCreatedDirectoryMode) != 0 && errno != EEXIST)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

status_t directory_path(directory_which which, bool createIt, std::string* result)
{
	for (const DirectoryPlace& place : kPlaces) {
		if (place.which != which)
			continue;
		std::string base;
		status_t status = base_directory(place.base, &base);
		if (status != B_OK)
			return status;
		std::string joined = place.below[0] != '\0' ? BPrivate::join_path(base, place.below) : base;
		// A variable's value is used as the user wrote it, so it is cleaned here before
		// create_directories splits it into parents.
		status = BPrivate::absolute_normal_path(joined, result);
		if (status == B_OK && createIt)
			status = create_directories(*result);
		return status;
	}
	return B_BAD_VALUE;
}

} // namespace

status_t find_directory(directory_which which, BPath* path, bool createIt)
{
	if (path == nullptr)
		return B_BAD_VALUE;
	std::string directory;
	status_t status = directory_path(which, createIt, &directory);
	if (status != B_OK) {
		// Clears whatever path the caller's object held before, so an old result cannot pass for a
		// new one.
		path->Unset();
		return status;
	}
	return path->SetTo(directory.c_str());
}

status_t find_directory(directory_which which, dev_t, bool createIt, char* returnedPath,
                        int32 pathLength)
{
	if (returnedPath == nullptr || pathLength <= 0)
		return B_BAD_VALUE;
	std::string directory;
	status_t status = directory_path(which, createIt, &directory);
	if (status != B_OK)
		return status;
	// The NUL counts: a path of 10 characters needs a pathLength of at least 11. On this failure
	// the buffer is untouched, but with createIt the directory already exists.
	if (directory.size() + 1 > static_cast<size_t>(pathLength))
		return B_NAME_TOO_LONG;
	memcpy(returnedPath, directory.c_str(), directory.size() + 1);
	return B_OK;
}
