/*
 * Picks the per-user directory for the socket, creates it on request and hands out the socket path
 * only once the directory passes an ownership and mode check.
 */
#include <SocketDirectory.h>

#include <Errors.h>

#include <cerrno>
#include <cstdlib>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr char kRuntimeSubdirectory[] = "deskbar";
constexpr char kTemporaryPrefix[] = "/tmp/deskbar-";
constexpr mode_t kPrivateMode = 0700;
// Anyone but the owner may neither enter, list nor change it.
constexpr mode_t kOthersBits = 0077;

std::string socket_directory()
{
	const char* runtime = std::getenv("XDG_RUNTIME_DIR");
	// A relative value is ignored like a missing one, since it would depend on the working
	// directory.
	if (runtime != nullptr && runtime[0] == '/')
		return std::string(runtime) + "/" + kRuntimeSubdirectory;
	return kTemporaryPrefix + std::to_string(getuid());
}

} // namespace

status_t check_private_directory(const std::string& path, uid_t owner)
{
	struct stat info;
	// lstat() does not follow a link, so a link to a directory fails the S_ISDIR test below. Mode
	// 0750 fails too, because 0750 & 0077 leaves 0050.
	if (lstat(path.c_str(), &info) != 0) {
		if (errno == ENOENT)
			return B_ENTRY_NOT_FOUND;
		return B_ERROR;
	}
	if (!S_ISDIR(info.st_mode) || info.st_uid != owner || (info.st_mode & kOthersBits) != 0)
		return B_NOT_ALLOWED;
	return B_OK;
}

status_t find_socket_path(std::string* path, bool createDirectory)
{
	const std::string directory = socket_directory();
	const std::string socketPath = directory + "/" + kSocketName;
	// Equality is refused as well, to keep a byte for the terminating NUL.
	if (socketPath.size() >= sizeof(sockaddr_un::sun_path))
		return B_NAME_TOO_LONG;

	if (createDirectory && mkdir(directory.c_str(), kPrivateMode) != 0 && errno != EEXIST)
		return B_ERROR;
	// Checked after making it too: someone else may have made it first.
	const status_t status = check_private_directory(directory, getuid());
	if (status != B_OK)
		return status;

	*path = socketPath;
	return B_OK;
}

} // namespace BPrivate
