/*
 * Turns errno values into the storage kit's status codes by a linear search of one constant table,
 * which holds no state between calls.
 */
#include "StorageErrors.h"

#include <cerrno>

namespace BPrivate {

namespace {

struct ErrnoStatus
{
	int error;
	status_t status;
};

// Several errno values share a status, as EMFILE and ENFILE do, so the mapping cannot be reversed.
constexpr ErrnoStatus kErrnoStatuses[] = {
    {ENOENT, B_ENTRY_NOT_FOUND},
    {EACCES, B_PERMISSION_DENIED},
    {EPERM, B_NOT_ALLOWED},
    {EEXIST, B_FILE_EXISTS},
    {ENOTDIR, B_NOT_A_DIRECTORY},
    {EISDIR, B_IS_A_DIRECTORY},
    {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
    {ENOSPC, B_DEVICE_FULL},
    // A file-size limit is the same to the caller as a full disk: no room.
    {EFBIG, B_DEVICE_FULL},
    {EDQUOT, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},
    {ENAMETOOLONG, B_NAME_TOO_LONG},
    {EMFILE, B_NO_MORE_FDS},
    {ENFILE, B_NO_MORE_FDS},
    {EXDEV, B_CROSS_DEVICE_LINK},
    {ELOOP, B_LINK_LIMIT},
    {EPIPE, B_BUSTED_PIPE},
    {EBADF, B_FILE_ERROR},
    {EINVAL, B_BAD_VALUE},
    {ENOMEM, B_NO_MEMORY},
    {EIO, B_IO_ERROR},
    {EINTR, B_INTERRUPTED},
    {EAGAIN, B_WOULD_BLOCK},
    {EBUSY, B_BUSY},
    {ENOTSUP, B_UNSUPPORTED},
};

} // namespace

status_t status_for_errno(int error)
{
	for (const ErrnoStatus& entry : kErrnoStatuses) {
		if (entry.error == error)
			return entry.status;
	}
	// Zero has no row either: calling this without a failure gives B_ERROR, not B_OK.
	return B_ERROR;
}

} // namespace BPrivate
