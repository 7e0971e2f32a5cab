#include "SafeSave.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include <DescriptorIO.h>
#include <FileDescriptor.h>

#include "StorageErrors.h"
#include "StoragePaths.h"

namespace BPrivate {

namespace {

// A temporary file is named "<leaf>.tmp-<pid>-<sequence>": the pid tells
// whether the process that made it may still be saving.
constexpr char kTemporaryInfix[] = ".tmp-";
constexpr mode_t kTemporaryMode = 0600;
constexpr mode_t kPermissionBits = 07777;
// Names stay free unless something creates them on purpose; this many taken
// in a row is not chance.
constexpr int kTemporaryAttempts = 64;
// Linux pids stay below 2^22; more digits than a pid_t holds is not one.
constexpr size_t kMaxPidDigits = 9;

std::atomic<unsigned long> sTemporarySequence{0};

bool is_written_in_place(mode_t mode)
{
	return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode);
}

status_t last_error()
{
	return status_for_errno(errno);
}

status_t write_all(int descriptor, const void* data, size_t size)
{
	const ssize_t written = BPrivate::write_fully(descriptor, data, size);
	if (written < 0)
		return last_error();
	return static_cast<size_t>(written) == size ? B_OK : B_IO_ERROR;
}

// The owner is kept when the process may give the file away (root may); else
// at least the group, which a member of it may set.
void keep_owner(int descriptor, const struct stat& original)
{
	if (original.st_uid == geteuid() && original.st_gid == getegid())
		return;
	if (fchown(descriptor, original.st_uid, original.st_gid) == 0)
		return;
	if (fchown(descriptor, static_cast<uid_t>(-1), original.st_gid) != 0) {
		// The file then belongs to this process, as any file it creates.
	}
}

bool process_has_ended(pid_t pid)
{
	return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

// The pid of "<leaf>.tmp-<pid>-<sequence>", or 0 when name is not one.
pid_t temporary_owner(std::string_view name, std::string_view leaf)
{
	const std::string prefix = std::string(leaf) + kTemporaryInfix;
	if (!name.starts_with(prefix))
		return 0;
	const std::string_view rest = name.substr(prefix.size());
	const size_t dash = rest.find('-');
	if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size() ||
	    dash > kMaxPidDigits)
		return 0;
	constexpr std::string_view kDigits = "0123456789";
	if (rest.find_first_not_of(kDigits) != dash ||
	    rest.find_first_not_of(kDigits, dash + 1) != std::string_view::npos)
		return 0;
	return static_cast<pid_t>(std::atoi(std::string(rest.substr(0, dash)).c_str()));
}

bool is_stale_temporary(const char* name, std::string_view leaf)
{
	return process_has_ended(temporary_owner(name, leaf));
}

void remove_stale_temporaries(const std::string& directory, const std::string& leaf)
{
	DIR* listing = opendir(directory.c_str());
	if (listing == nullptr)
		return;
	const int directoryDescriptor = dirfd(listing);
	while (const dirent* entry = readdir(listing)) {
		if (!is_stale_temporary(entry->d_name, leaf))
			continue;
		// Only what this process's user made: never another user's file.
		struct stat info;
		if (fstatat(directoryDescriptor, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
		    info.st_uid == geteuid() && !S_ISDIR(info.st_mode))
			unlinkat(directoryDescriptor, entry->d_name, 0);
	}
	closedir(listing);
}

// The file's own place, every link followed; the file must exist.
status_t resolved_path(const char* path, std::string* resolved)
{
	char buffer[PATH_MAX];
	if (realpath(path, buffer) == nullptr)
		return last_error();
	*resolved = buffer;
	return B_OK;
}

// Makes the rename itself last; failing to is not failing to save.
void sync_directory(const std::string& directory)
{
	const FileDescriptor descriptor(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
	if (descriptor.IsValid() && fsync(descriptor.Get()) != 0) {
		// Some file systems cannot sync a directory; the rename stands.
	}
}

} // namespace

SafeSave::SafeSave(const char* path, Target target) : mStatus(B_NO_INIT), mDescriptor(-1), mInfo{}
{
	if (path == nullptr || path[0] == '\0') {
		mStatus = B_BAD_VALUE;
		return;
	}
	mDescriptor = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
	if (mDescriptor < 0) {
		mStatus = last_error();
		return;
	}
	mStatus = fstat(mDescriptor, &mInfo) == 0 ? B_OK : last_error();
	if (mStatus == B_OK && !S_ISREG(mInfo.st_mode) &&
	    (target == kFileOnly || !is_written_in_place(mInfo.st_mode)))
		mStatus = B_BAD_TYPE;
	if (mStatus == B_OK && S_ISREG(mInfo.st_mode))
		mStatus = resolved_path(path, &mResolvedPath);
	if (mStatus != B_OK)
		_Close();
}

SafeSave::~SafeSave()
{
	_Close();
}

status_t SafeSave::InitCheck() const
{
	return mStatus;
}

status_t SafeSave::Commit(const void* data, size_t size)
{
	if (mStatus != B_OK)
		return mStatus;
	status_t status =
	    S_ISREG(mInfo.st_mode) ? _Replace(data, size) : write_all(mDescriptor, data, size);
	_Close();
	mStatus = B_NO_INIT;
	return status;
}

void SafeSave::RemoveStaleTemporaries(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	std::string place;
	if (resolved_path(path, &place) != B_OK && absolute_normal_path(path, &place) != B_OK)
		return;
	remove_stale_temporaries(parent_of(place), leaf_of(place));
}

status_t SafeSave::_Replace(const void* data, size_t size)
{
	const std::string directory = parent_of(mResolvedPath);
	remove_stale_temporaries(directory, leaf_of(mResolvedPath));

	std::string temporaryPath;
	int temporary = -1;
	status_t status = _CreateTemporary(&temporaryPath, &temporary);
	if (status != B_OK)
		return status;
	keep_owner(temporary, mInfo);
	if (fchmod(temporary, mInfo.st_mode & kPermissionBits) != 0)
		status = last_error();
	if (status == B_OK)
		status = write_all(temporary, data, size);
	if (status == B_OK && fsync(temporary) != 0)
		status = last_error();
	if (close(temporary) != 0 && status == B_OK)
		status = last_error();

	// Only a regular file is replaced, or none: another save may have
	// replaced this one since it was opened, but nothing else may stand there.
	struct stat now;
	if (status == B_OK && stat(mResolvedPath.c_str(), &now) == 0 && !S_ISREG(now.st_mode))
		status = B_BAD_TYPE;
	if (status == B_OK && rename(temporaryPath.c_str(), mResolvedPath.c_str()) != 0)
		status = last_error();
	if (status != B_OK) {
		unlink(temporaryPath.c_str());
		return status;
	}
	sync_directory(directory);
	return B_OK;
}

status_t SafeSave::_CreateTemporary(std::string* temporaryPath, int* descriptor) const
{
	const std::string stem = mResolvedPath + kTemporaryInfix + std::to_string(getpid()) + "-";
	for (int attempt = 0; attempt < kTemporaryAttempts; attempt++) {
		*temporaryPath = stem + std::to_string(sTemporarySequence++);
		// Exclusive and not through a link: a name someone else made, file
		// or link, is never written.
		*descriptor = open(temporaryPath->c_str(),
		                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kTemporaryMode);
		if (*descriptor >= 0)
			return B_OK;
		if (errno != EEXIST)
			return last_error();
	}
	return B_FILE_EXISTS;
}

void SafeSave::_Close()
{
	if (mDescriptor >= 0)
		close(mDescriptor);
	mDescriptor = -1;
}

} // namespace BPrivate
