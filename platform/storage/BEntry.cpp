/*
 * Keeps a file system location as an absolute path and a status, and asks the disk afresh whenever
 * a query needs it. Both SetTo overloads, GetParent and Rename's target go through entry_path,
 * which demands an existing parent directory but not an existing entry, so a valid BEntry may name
 * something not yet created.
 */
#include "BEntry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <DeviceRoot.h>
#include <Path.h>

#include "RefDirectory.h"
#include "StorageErrors.h"
#include "StoragePaths.h"

namespace {

// Uses stat, so a symbolic link to a directory passes as one.
status_t existing_directory(const std::string& path)
{
	struct stat info;
	if (stat(path.c_str(), &info) != 0)
		return BPrivate::status_for_errno(errno);
	return S_ISDIR(info.st_mode) ? status_t(B_OK) : status_t(B_NOT_A_DIRECTORY);
}

// The absolute normal path an entry holds for a resolved path.
status_t entry_path(const std::string& resolved, bool traverse, std::string* result)
{
	std::string path;
	status_t status = BPrivate::absolute_normal_path(resolved, &path);
	if (status != B_OK)
		return status;
	status = existing_directory(BPrivate::parent_of(path));
	if (status != B_OK)
		return status;

	struct stat info;
	// A failing lstat is no error here, since the leaf may be missing. A link whose target is gone
	// does fail, in realpath.
	if (traverse && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
		char target[PATH_MAX];
		if (realpath(path.c_str(), target) == nullptr)
			return BPrivate::status_for_errno(errno);
		path = target;
	}
	*result = path;
	return B_OK;
}

status_t rename_without_clobbering(const char* from, const char* to)
{
	// The kernel checks and renames in one step, so a file appearing at the target meanwhile is
	// not overwritten.
	if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
		return B_OK;
	// Only these two errors can mean the flag is unsupported; others, such as EEXIST for a taken
	// name, are the real answer.
	if (errno != EINVAL && errno != ENOSYS)
		return BPrivate::status_for_errno(errno);

	// File systems without the no-replace rename get the checked one.
	struct stat info;
	// lstat rather than stat, so a dangling link also counts as a taken name.
	if (lstat(to, &info) == 0)
		return B_FILE_EXISTS;
	if (rename(from, to) != 0)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

} // namespace

BEntry::BEntry() : mStatus(B_NO_INIT)
{
}

BEntry::BEntry(const char* path, bool traverse) : mStatus(B_NO_INIT)
{
	SetTo(path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) : mStatus(B_NO_INIT)
{
	SetTo(ref, traverse);
}

BEntry::BEntry(const BEntry& other) = default;

BEntry::~BEntry() = default;

BEntry& BEntry::operator=(const BEntry& other) = default;

status_t BEntry::InitCheck() const
{
	return mStatus;
}

status_t BEntry::SetTo(const char* path, bool traverse)
{
	// Cleared first, so a failed SetTo never leaves the previous path behind.
	Unset();
	if (path == nullptr || path[0] == '\0')
		return mStatus = B_BAD_VALUE;
	std::string resolved = BPrivate::resolve_device_path(path);
	return mStatus = entry_path(resolved, traverse, &mPath);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse)
{
	Unset();
	BPath path(ref);
	if (path.InitCheck() != B_OK)
		return mStatus = path.InitCheck();
	// A ref already names a real place: no device-root mapping again.
	return mStatus = entry_path(path.Path(), traverse, &mPath);
}

void BEntry::Unset()
{
	mPath.clear();
	mStatus = B_NO_INIT;
}

bool BEntry::Exists() const
{
	struct stat info;
	// Looks at the entry itself: a dangling link exists, though IsFile and IsDirectory, which
	// follow links, both deny it.
	return mStatus == B_OK && lstat(mPath.c_str(), &info) == 0;
}

bool BEntry::IsFile() const
{
	struct stat info;
	return mStatus == B_OK && stat(mPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool BEntry::IsDirectory() const
{
	struct stat info;
	return mStatus == B_OK && stat(mPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

status_t BEntry::GetRef(entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	if (mStatus != B_OK)
		return mStatus;
	int32 device;
	int64 node;
	// A ref is the parent directory's identity plus the leaf name, so the entry itself need not
	// exist.
	status_t status = BPrivate::directory_identity(BPrivate::parent_of(mPath), &device, &node);
	if (status != B_OK)
		return status;
	ref->device = device;
	ref->directory = node;
	return ref->set_name(BPrivate::leaf_of(mPath).c_str());
}

status_t BEntry::GetPath(BPath* path) const
{
	if (path == nullptr)
		return B_BAD_VALUE;
	if (mStatus != B_OK) {
		// Emptied so that a caller who ignores the status does not go on with an older path.
		path->Unset();
		return mStatus;
	}
	return path->SetTo(mPath.c_str());
}

status_t BEntry::GetName(char* name) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	if (mStatus != B_OK)
		return mStatus;
	std::string leaf = BPrivate::leaf_of(mPath);
	// The extra byte is the terminating null; the caller's buffer must have room for
	// B_FILE_NAME_LENGTH bytes.
	if (leaf.size() + 1 > B_FILE_NAME_LENGTH)
		return B_NAME_TOO_LONG;
	memcpy(name, leaf.c_str(), leaf.size() + 1);
	return B_OK;
}

status_t BEntry::GetParent(BEntry* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (mStatus != B_OK)
		return mStatus;
	if (mPath == "/")
		return B_ENTRY_NOT_FOUND;
	// Built apart, so a failure leaves the caller's entry untouched and parent may even be this
	// object.
	BEntry result;
	result.mStatus = entry_path(BPrivate::parent_of(mPath), false, &result.mPath);
	if (result.mStatus == B_OK)
		*parent = result;
	return result.mStatus;
}

status_t BEntry::Rename(const char* path, bool clobber)
{
	if (path == nullptr || path[0] == '\0')
		return B_BAD_VALUE;
	if (mStatus != B_OK)
		return mStatus;

	// A relative name starts from this entry's folder, not the working directory: "b" on "/tmp/a"
	// gives "/tmp/b".
	std::string target = path[0] == '/' ? BPrivate::resolve_device_path(path)
	                                    : BPrivate::join_path(BPrivate::parent_of(mPath), path);
	std::string targetPath;
	status_t status = entry_path(target, false, &targetPath);
	if (status != B_OK)
		return status;
	// Without this, renaming to its own name with clobber off would report the entry itself as a
	// conflict.
	if (targetPath == mPath)
		return B_OK;

	if (clobber) {
		if (rename(mPath.c_str(), targetPath.c_str()) != 0)
			return BPrivate::status_for_errno(errno);
	} else {
		status = rename_without_clobbering(mPath.c_str(), targetPath.c_str());
		if (status != B_OK)
			return status;
	}
	// Follows the file only after success; a failed rename leaves the object on the old path.
	mPath = targetPath;
	return B_OK;
}

status_t BEntry::Remove()
{
	if (mStatus != B_OK)
		return mStatus;
	// rmdir takes only empty directories, so nothing is removed recursively. mPath and mStatus
	// stay as they were, and the object still names the place.
	int result = IsDirectory() ? rmdir(mPath.c_str()) : unlink(mPath.c_str());
	if (result != 0)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

bool BEntry::operator==(const BEntry& other) const
{
	// Two entries without a valid path are equal, whatever their errors; a valid one never equals
	// an invalid one.
	if (mStatus != B_OK || other.mStatus != B_OK)
		return mStatus != B_OK && other.mStatus != B_OK;
	// Compares paths, not files: two hard links to one file are different entries.
	return mPath == other.mPath;
}

bool BEntry::operator!=(const BEntry& other) const
{
	return !(*this == other);
}

status_t get_ref_for_path(const char* path, entry_ref* ref)
{
	if (path == nullptr || ref == nullptr)
		return B_BAD_VALUE;
	BEntry entry(path);
	if (entry.InitCheck() != B_OK)
		return entry.InitCheck();
	return entry.GetRef(ref);
}
