/*
 * Keeps one descriptor together with a status that tells whether it can be used: B_OK goes with an
 * open descriptor, a failure or B_NO_INIT with -1. The SetTo overloads call Unset first, so a
 * failed one leaves no earlier node open, then find the path and pass it to _Open. _Close leaves
 * the status alone; its callers set it.
 */
#include "Node.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <BEntry.h>
#include <DeviceRoot.h>
#include <FileDescriptor.h>
#include <Path.h>

#include "StorageErrors.h"

BNode::BNode() : mDescriptor(-1), mStatus(B_NO_INIT)
{
}

BNode::BNode(const char* path) : mDescriptor(-1), mStatus(B_NO_INIT)
{
	SetTo(path);
}

BNode::BNode(const entry_ref* ref) : mDescriptor(-1), mStatus(B_NO_INIT)
{
	SetTo(ref);
}

BNode::BNode(const BEntry* entry) : mDescriptor(-1), mStatus(B_NO_INIT)
{
	SetTo(entry);
}

BNode::~BNode()
{
	_Close();
}

status_t BNode::InitCheck() const
{
	return mStatus;
}

status_t BNode::SetTo(const char* path)
{
	// Unset is virtual: on a BFile it clears the open mode and the published path as well.
	Unset();
	if (path == nullptr || path[0] == '\0')
		return mStatus = B_BAD_VALUE;
	return _Open(BPrivate::resolve_device_path(path).c_str(), O_RDONLY, false);
}

status_t BNode::SetTo(const entry_ref* ref)
{
	Unset();
	BPath path(ref);
	if (path.InitCheck() != B_OK)
		return mStatus = path.InitCheck();
	return _Open(path.Path(), O_RDONLY, false);
}

status_t BNode::SetTo(const BEntry* entry)
{
	Unset();
	if (entry == nullptr)
		return mStatus = B_BAD_VALUE;
	BPath path;
	status_t status = entry->GetPath(&path);
	if (status != B_OK)
		return mStatus = status;
	return _Open(path.Path(), O_RDONLY, false);
}

void BNode::Unset()
{
	_Close();
	mStatus = B_NO_INIT;
}

status_t BNode::Sync()
{
	if (mStatus != B_OK)
		return mStatus;
	if (fsync(mDescriptor) != 0)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

status_t BNode::GetStat(struct stat* info) const
{
	if (mStatus != B_OK)
		return mStatus;
	if (info == nullptr)
		return B_BAD_VALUE;
	if (fstat(mDescriptor, info) != 0)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

status_t BNode::_Open(const char* realPath, int openFlags, bool rejectDirectory)
{
	_Close();
	// Descriptors must not leak into the programs the platform starts.
	BPrivate::FileDescriptor descriptor(open(realPath, openFlags | O_CLOEXEC | O_NONBLOCK, 0666));
	if (!descriptor.IsValid())
		return mStatus = BPrivate::status_for_errno(errno);
	// O_NONBLOCK was needed only for the open itself; the other flags, such as O_APPEND, are
	// written back unchanged.
	int statusFlags = fcntl(descriptor.Get(), F_GETFL);
	if (statusFlags < 0 || fcntl(descriptor.Get(), F_SETFL, statusFlags & ~O_NONBLOCK) != 0)
		return mStatus = BPrivate::status_for_errno(errno);

	// open(2) accepts a directory for reading, so it takes a stat to refuse one.
	if (rejectDirectory) {
		struct stat info;
		if (fstat(descriptor.Get(), &info) != 0 || S_ISDIR(info.st_mode))
			return mStatus = B_IS_A_DIRECTORY;
	}
	// Set only after the checks have passed, so a failure above leaves mDescriptor at -1.
	mDescriptor = descriptor.Release();
	return mStatus = B_OK;
}

status_t BNode::_Fail(status_t status)
{
	_Close();
	return mStatus = status;
}

int BNode::_Descriptor() const
{
	return mDescriptor;
}

// Resetting to -1 makes a second call harmless, as when the destructor follows Unset; the old
// number may by then belong to another file.
void BNode::_Close()
{
	if (mDescriptor >= 0)
		close(mDescriptor);
	mDescriptor = -1;
}
