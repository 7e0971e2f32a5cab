/*
 * Opens files by path, ref or entry and works on them through the descriptor that BNode holds. The
 * SetTo overloads drop the old file, find the real path and meet in _OpenResolved, which turns the
 * open mode into open(2) flags and calls _Open. Reads, writes and seeks first check InitCheck and
 * return its status when nothing is open. A plain file opened read-only by a device path differs:
 * Read and ReadAt open its path anew on each call.
 */
#include "File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <BEntry.h>
#include <DeviceRoot.h>
#include <FileDescriptor.h>
#include <Path.h>

#include "StorageErrors.h"

namespace {

// A mode with a bit outside this set is refused, so a new flag needs adding here as well as in
// kModeFlags.
constexpr uint32 kKnownModeBits =
    B_ACCESS_MODE_MASK | B_FAIL_IF_EXISTS | B_CREATE_FILE | B_ERASE_FILE | B_OPEN_AT_END;

struct ModeFlag
{
	uint32 mode;
	int flag;
};

constexpr ModeFlag kModeFlags[] = {
    {B_FAIL_IF_EXISTS, O_EXCL},
    {B_CREATE_FILE, O_CREAT},
    {B_ERASE_FILE, O_TRUNC},
    {B_OPEN_AT_END, O_APPEND},
};

// The access mode assigns *flags, then the loop ors the rest onto it, so the order matters.
// B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE gives O_WRONLY | O_CREAT | O_TRUNC. A refused mode
// leaves *flags untouched.
status_t open_flags_for(uint32 openMode, int* flags)
{
	if ((openMode & ~kKnownModeBits) != 0)
		return B_BAD_VALUE;
	switch (openMode & B_ACCESS_MODE_MASK) {
	case B_READ_ONLY:
		*flags = O_RDONLY;
		break;
	case B_WRITE_ONLY:
		*flags = O_WRONLY;
		break;
	case B_READ_WRITE:
		*flags = O_RDWR;
		break;
	default:
		return B_BAD_VALUE;
	}
	for (const ModeFlag& entry : kModeFlags) {
		if ((openMode & entry.mode) != 0)
			*flags |= entry.flag;
	}
	return B_OK;
}

// Must directly wrap the system call, while errno is still that call's own. A count of 0, as at
// end of file, passes through unchanged.
ssize_t result_of(ssize_t count)
{
	return count < 0 ? BPrivate::status_for_errno(errno) : count;
}

} // namespace

BFile::BFile() : mOpenMode(0)
{
}

BFile::BFile(const char* path, uint32 openMode) : mOpenMode(0)
{
	SetTo(path, openMode);
}

BFile::BFile(const entry_ref* ref, uint32 openMode) : mOpenMode(0)
{
	SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) : mOpenMode(0)
{
	SetTo(entry, openMode);
}

BFile::~BFile() = default;

status_t BFile::SetTo(const char* path, uint32 openMode)
{
	Unset();
	if (path == nullptr || path[0] == '\0')
		return _Fail(B_BAD_VALUE);
	bool isDevicePath = false;
	// With the device root redirected, realPath no longer shows that a device was named, so that
	// is noted here for _OpenResolved.
	std::string realPath = BPrivate::resolve_device_path(path, &isDevicePath);
	return _OpenResolved(realPath, openMode, isDevicePath);
}

status_t BFile::SetTo(const entry_ref* ref, uint32 openMode)
{
	Unset();
	BPath path(ref);
	if (path.InitCheck() != B_OK)
		return _Fail(path.InitCheck());
	return _OpenResolved(path.Path(), openMode, false);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode)
{
	Unset();
	if (entry == nullptr)
		return _Fail(B_BAD_VALUE);
	BPath path;
	status_t status = entry->GetPath(&path);
	if (status != B_OK)
		return _Fail(status);
	return _OpenResolved(path.Path(), openMode, false);
}

// The published path must go too: a leftover one would send the next file's reads to the old path.
void BFile::Unset()
{
	BNode::Unset();
	mOpenMode = 0;
	mPublishedPath.clear();
}

// mOpenMode is also 0 when no file is open, so the mode counts only together with InitCheck.
bool BFile::IsReadable() const
{
	uint32 access = mOpenMode & B_ACCESS_MODE_MASK;
	return InitCheck() == B_OK && (access == B_READ_ONLY || access == B_READ_WRITE);
}

bool BFile::IsWritable() const
{
	uint32 access = mOpenMode & B_ACCESS_MODE_MASK;
	return InitCheck() == B_OK && (access == B_WRITE_ONLY || access == B_READ_WRITE);
}

ssize_t BFile::Read(void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	// Offset 0 on every call: two Reads in a row both start at the first byte, and the
	// descriptor's position doesn't move.
	if (!mPublishedPath.empty())
		return _ReadPublished(0, buffer, size);
	return result_of(read(_Descriptor(), buffer, size));
}

ssize_t BFile::Write(const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	return result_of(write(_Descriptor(), buffer, size));
}

ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (position < 0)
		return B_BAD_VALUE;
	// Unlike in Read, the caller's position counts here: 4 skips the first four bytes of the
	// current text.
	if (!mPublishedPath.empty())
		return _ReadPublished(position, buffer, size);
	return result_of(pread(_Descriptor(), buffer, size, position));
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (position < 0)
		return B_BAD_VALUE;
	return result_of(pwrite(_Descriptor(), buffer, size, position));
}

off_t BFile::Seek(off_t position, uint32 seekMode)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
		return B_BAD_VALUE;
	off_t result = lseek(_Descriptor(), position, static_cast<int>(seekMode));
	return result < 0 ? BPrivate::status_for_errno(errno) : result;
}

off_t BFile::Position() const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	off_t result = lseek(_Descriptor(), 0, SEEK_CUR);
	return result < 0 ? BPrivate::status_for_errno(errno) : result;
}

status_t BFile::SetSize(off_t size)
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size < 0)
		return B_BAD_VALUE;
	if (ftruncate(_Descriptor(), size) != 0)
		return BPrivate::status_for_errno(errno);
	return B_OK;
}

status_t BFile::GetSize(off_t* size) const
{
	if (InitCheck() != B_OK)
		return InitCheck();
	if (size == nullptr)
		return B_BAD_VALUE;
	struct stat info;
	if (fstat(_Descriptor(), &info) != 0)
		return BPrivate::status_for_errno(errno);
	*size = info.st_size;
	return B_OK;
}

status_t BFile::_OpenResolved(const std::string& realPath, uint32 openMode, bool isDevicePath)
{
	int flags = 0;
	status_t status = open_flags_for(openMode, &flags);
	if (status != B_OK)
		return _Fail(status);
	// _Open records its own failure in the node's status, so _Fail isn't needed; mOpenMode is
	// still 0 from Unset.
	status = _Open(realPath.c_str(), flags, true);
	if (status != B_OK)
		return status;
	mOpenMode = openMode;

	struct stat info;
	// A real device isn't a regular file, so it keeps reading through its descriptor, as does a
	// file whose fstat fails.
	bool isPlainFile = fstat(_Descriptor(), &info) == 0 && S_ISREG(info.st_mode);
	if (isDevicePath && isPlainFile && (openMode & B_ACCESS_MODE_MASK) == B_READ_ONLY)
		mPublishedPath = realPath;
	return B_OK;
}

ssize_t BFile::_ReadPublished(off_t position, void* buffer, size_t size) const
{
	// A publisher may replace the file instead of rewriting it, so the current
	// text is whatever the path names now; a FIFO put there instead is opened
	// without waiting, and gives no text.
	const BPrivate::FileDescriptor descriptor(
	    open(mPublishedPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
	if (!descriptor.IsValid())
		return BPrivate::status_for_errno(errno);
	const ssize_t count = pread(descriptor.Get(), buffer, size, position);
	return count < 0 ? BPrivate::status_for_errno(errno) : count;
}
