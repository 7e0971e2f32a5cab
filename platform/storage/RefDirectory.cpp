/*
 * Finds a path for a directory known only by device and inode number. find_directory_path tries
 * the cheap sources first: the shared cache, likely places, the device's mount points, and last a
 * bounded walk below those. A candidate must match both numbers before it is returned, and a hit
 * from the search enters the cache. directory_identity goes the other way, from path to numbers,
 * and feeds the same cache. The mutex guards the cache and is not held during the search.
 */
#include "RefDirectory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include "StorageErrors.h"
#include "StoragePaths.h"

namespace BPrivate {

namespace {

// Bounds the walk of a mount point: a ref from another process that names an
// unusual place costs at most this many directory reads, and this long on a
// slow file system, before giving up.
constexpr size_t kMaxWalkedDirectories = 2000;
constexpr std::chrono::milliseconds kMaxWalkTime{100};

using DirectoryKey = std::pair<int32, int64>;

std::mutex sCacheLock;
std::map<DirectoryKey, std::string> sCache;

bool stat_identity(const std::string& path, int32* device, int64* node)
{
	struct stat info;
	// stat follows symbolic links, so a link to a directory yields the identity of its target.
	if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
		return false;
	*device = static_cast<int32>(info.st_dev);
	*node = static_cast<int64>(info.st_ino);
	return true;
}

bool is_directory(const std::string& path, int32 device, int64 node)
{
	int32 foundDevice;
	int64 foundNode;
	return stat_identity(path, &foundDevice, &foundNode) && foundDevice == device &&
	       foundNode == node;
}

// Adds the nearest directory first: "/home/u" gives "/home/u", "/home" and "/". A relative path is
// dropped, because the climb ends only on reaching "/".
void add_with_ancestors(std::vector<std::string>* places, std::string path)
{
	if (path.empty() || path.front() != '/')
		return;
	for (;;) {
		places->push_back(path);
		if (path == "/")
			return;
		path = parent_of(path);
	}
}

std::vector<std::string> likely_places()
{
	std::vector<std::string> places;
	char buffer[PATH_MAX];
	if (getcwd(buffer, sizeof(buffer)) != nullptr)
		add_with_ancestors(&places, buffer);
	// readlink writes no NUL and may fill all the room it is given, so one byte is held back for
	// the terminator.
	ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length > 0) {
		buffer[length] = '\0';
		add_with_ancestors(&places, parent_of(buffer));
	}
	if (const char* home = getenv("HOME"))
		add_with_ancestors(&places, home);
	return places;
}

// Mount points whose device truncates to device, from /proc/self/mountinfo.
std::vector<std::string> mount_points_of(int32 device)
{
	std::vector<std::string> mounts;
	std::ifstream mountInfo("/proc/self/mountinfo");
	std::string line;
	while (std::getline(mountInfo, line)) {
		std::istringstream fields(line);
		std::string mountId, parentId, majorMinor, root, mountPoint;
		// A line beginning "25 1 8:2 / /home" gives "8:2" as majorMinor and "/home" as mountPoint;
		// the rest is not read. A line with fewer than five fields is skipped.
		if (!(fields >> mountId >> parentId >> majorMinor >> root >> mountPoint))
			continue;
		unsigned int major = 0, minor = 0;
		if (sscanf(majorMinor.c_str(), "%u:%u", &major, &minor) != 2)
			continue;
		// Truncated in the same way as st_dev in stat_identity; otherwise a device number wider
		// than 32 bits would never match.
		if (static_cast<int32>(makedev(major, minor)) == device)
			mounts.push_back(mountPoint);
	}
	return mounts;
}

// Breadth first below each start, staying on the device.
bool walk_for(int32 device, int64 node, const std::vector<std::string>& starts, std::string* path)
{
	// The starts are opened but not themselves compared with node; find_directory_path has already
	// tested the mount points it passes in.
	std::deque<std::string> pending(starts.begin(), starts.end());
	size_t walked = 0;
	const auto giveUp = std::chrono::steady_clock::now() + kMaxWalkTime;
	// Both limits are tested between directories, not within one, so the directory being read is
	// finished even when time runs out. The steady clock is unaffected by changes to the system
	// time.
	while (!pending.empty() && walked < kMaxWalkedDirectories &&
	       std::chrono::steady_clock::now() < giveUp) {
		std::string directory = pending.front();
		pending.pop_front();
		walked++;
		DIR* handle = opendir(directory.c_str());
		if (handle == nullptr)
			continue;
		while (struct dirent* child = readdir(handle)) {
			std::string_view name = child->d_name;
			if (name == "." || name == "..")
				continue;
			// Spares an lstat for entries known not to be directories. Some file systems report
			// DT_UNKNOWN for everything, so those entries must still be examined.
			if (child->d_type != DT_DIR && child->d_type != DT_UNKNOWN)
				continue;
			std::string childPath = join_path(directory, name);
			// Links are not followed: one pointing upwards would make a cycle.
			struct stat info;
			if (lstat(childPath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
			    static_cast<int32>(info.st_dev) != device)
				continue;
			if (static_cast<int64>(info.st_ino) == node) {
				closedir(handle);
				*path = childPath;
				return true;
			}
			pending.push_back(childPath);
		}
		closedir(handle);
	}
	return false;
}

} // namespace

void remember_directory(int32 device, int64 node, const std::string& path)
{
	std::lock_guard<std::mutex> lock(sCacheLock);
	// The last path recorded for a directory replaces an earlier one, so a directory reached by
	// two names is known by the latest.
	sCache[DirectoryKey(device, node)] = path;
}

status_t find_directory_path(int32 device, int64 node, std::string* path)
{
	{
		// The enclosing block releases the lock before the slow search below, which ends in
		// remember_directory; that takes the same mutex and would deadlock if it were still held.
		std::lock_guard<std::mutex> lock(sCacheLock);
		auto found = sCache.find(DirectoryKey(device, node));
		if (found != sCache.end()) {
			if (is_directory(found->second, device, node)) {
				*path = found->second;
				return B_OK;
			}
			// The path now leads elsewhere or nowhere. Dropping it here keeps a stale entry from
			// outliving a search that finds nothing.
			sCache.erase(found);
		}
	}

	std::string foundPath;
	bool found = false;
	for (const std::string& place : likely_places()) {
		if (is_directory(place, device, node)) {
			foundPath = place;
			found = true;
			break;
		}
	}
	if (!found) {
		std::vector<std::string> mounts = mount_points_of(device);
		for (const std::string& mount : mounts) {
			if (is_directory(mount, device, node)) {
				foundPath = mount;
				found = true;
				break;
			}
		}
		// With no matching mount point the list is empty and the walk returns false at once.
		if (!found)
			found = walk_for(device, node, mounts, &foundPath);
	}
	if (!found)
		return B_ENTRY_NOT_FOUND;

	remember_directory(device, node, foundPath);
	*path = foundPath;
	return B_OK;
}

status_t directory_identity(const std::string& path, int32* device, int64* node)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return status_for_errno(errno);
	if (!S_ISDIR(info.st_mode))
		return B_NOT_A_DIRECTORY;
	*device = static_cast<int32>(info.st_dev);
	*node = static_cast<int64>(info.st_ino);
	// Recording the path here lets a ref built from these two numbers be turned back into a path
	// without a search.
	remember_directory(*device, *node, path);
	return B_OK;
}

} // namespace BPrivate
