/*
 * Builds absolute paths and keeps each with a status. The SetTo that takes a directory and a leaf
 * does the work: it joins them, cleans the result where needed and stores it; the ref form, Append
 * and GetParent end in it. The string is filled only on success, so a status other than B_OK goes
 * with an empty string.
 */
#include "Path.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <Entry.h>

#include "RefDirectory.h"
#include "StorageErrors.h"
#include "StoragePaths.h"

namespace {

// Resolves the symbolic links of the existing parent; the leaf stays a name.
status_t resolve_parent(std::string* path)
{
	if (*path == "/")
		return B_OK;
	std::string parent = BPrivate::parent_of(*path);
	char resolved[PATH_MAX];
	// realpath fails on a missing component, which is why the parent must exist while the leaf
	// need not. If /tmp/link points to /srv/data, /tmp/link/x becomes /srv/data/x.
	if (realpath(parent.c_str(), resolved) == nullptr)
		return BPrivate::status_for_errno(errno);
	*path = BPrivate::join_path(resolved, BPrivate::leaf_of(*path));
	return B_OK;
}

} // namespace

BPath::BPath() : mStatus(B_NO_INIT)
{
}

BPath::BPath(const char* dir, const char* leaf, bool normalize) : mStatus(B_NO_INIT)
{
	SetTo(dir, leaf, normalize);
}

BPath::BPath(const BPath& other) = default;

BPath::BPath(const entry_ref* ref) : mStatus(B_NO_INIT)
{
	SetTo(ref);
}

BPath::~BPath() = default;

BPath& BPath::operator=(const BPath& other) = default;

BPath& BPath::operator=(const char* path)
{
	if (path == nullptr)
		Unset();
	else
		SetTo(path);
	return *this;
}

status_t BPath::InitCheck() const
{
	return mStatus;
}

status_t BPath::SetTo(const char* dir, const char* leaf, bool normalize)
{
	Unset();
	// An absolute leaf is refused instead of replacing dir; an empty leaf is treated like null.
	if (dir == nullptr || dir[0] == '\0' || (leaf != nullptr && leaf[0] == '/'))
		return mStatus = B_BAD_VALUE;

	std::string joined = dir;
	if (leaf != nullptr && leaf[0] != '\0')
		joined = BPrivate::join_path(joined, leaf);

	std::string result = joined;
	if (normalize || !BPrivate::is_absolute_normal(joined)) {
		status_t status = BPrivate::absolute_normal_path(joined, &result);
		// resolve_parent takes the last component as the leaf, so a trailing ".." has to be
		// cleaned away before it runs.
		if (status == B_OK && normalize)
			status = resolve_parent(&result);
		if (status != B_OK)
			return mStatus = status;
	}
	mPath = result;
	return mStatus = B_OK;
}

status_t BPath::SetTo(const entry_ref* ref)
{
	Unset();
	if (ref == nullptr || ref->name == nullptr || ref->name[0] == '\0')
		return mStatus = B_BAD_VALUE;
	std::string directory;
	status_t status = BPrivate::find_directory_path(ref->device, ref->directory, &directory);
	if (status != B_OK)
		return mStatus = status;
	return SetTo(directory.c_str(), ref->name);
}

void BPath::Unset()
{
	mPath.clear();
	mStatus = B_NO_INIT;
}

status_t BPath::Append(const char* path, bool normalize)
{
	if (mStatus != B_OK)
		return mStatus;
	if (path == nullptr || path[0] == '\0')
		return B_OK;
	// SetTo clears mPath before it reads its arguments, so passing mPath's own characters would
	// hand it an emptied string.
	std::string current = mPath;
	return SetTo(current.c_str(), path, normalize);
}

const char* BPath::Path() const
{
	return mStatus == B_OK ? mPath.c_str() : nullptr;
}

const char* BPath::Leaf() const
{
	if (mStatus != B_OK)
		return nullptr;
	// A stored path is absolute, so a slash is found: "/usr/lib" gives "lib", and "/" gives the
	// terminating NUL, an empty string. The pointer leads into mPath and is good only until the
	// path changes.
	size_t slash = mPath.rfind('/');
	return mPath.c_str() + slash + 1;
}

status_t BPath::GetParent(BPath* parent) const
{
	if (parent == nullptr)
		return B_BAD_VALUE;
	if (mStatus != B_OK) {
		parent->Unset();
		return mStatus;
	}
	if (mPath == "/") {
		parent->Unset();
		return B_ENTRY_NOT_FOUND;
	}
	return parent->SetTo(BPrivate::parent_of(mPath).c_str());
}

bool BPath::operator==(const BPath& other) const
{
	// Two uninitialised paths are equal even if their statuses differ; an initialised one never
	// equals an uninitialised one.
	if (mStatus != B_OK || other.mStatus != B_OK)
		return mStatus != B_OK && other.mStatus != B_OK;
	return mPath == other.mPath;
}

bool BPath::operator==(const char* path) const
{
	// Null equals an uninitialised path, in line with assignment, where null unsets the path.
	if (mStatus != B_OK || path == nullptr)
		return mStatus != B_OK && path == nullptr;
	return mPath == path;
}

bool BPath::operator!=(const BPath& other) const
{
	return !(*this == other);
}

bool BPath::operator!=(const char* path) const
{
	return !(*this == path);
}
