#include <DeskbarClient.h>

#include <AppDefs.h>

#include <DeskbarProtocol.h>
#include <FileDescriptor.h>
#include <Message.h>
#include <SocketDirectory.h>
#include <StatusText.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BPrivate {

using namespace deskbar_protocol;

namespace {

constexpr char kHostName[] = "deskbar";
// Where the build puts the host.
constexpr char kBuildHost[] = DESKBAR_BUILD_HOST;
// Loading an item runs its constructor in the host; give it time, but never
// hang the application on a host that stopped answering.
constexpr time_t kReplyTimeoutSeconds = 30;

bool is_executable_file(const std::string& path)
{
	struct stat info;
	return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
	       access(path.c_str(), X_OK) == 0;
}

std::string own_directory()
{
	char buffer[PATH_MAX];
	const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return std::string();
	std::string path(buffer, static_cast<size_t>(length));
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

status_t DeskbarClient::Request(const BMessage& request, BMessage* reply, bool startHost)
{
	std::string path;
	status_t status = find_socket_path(&path, false);
	FileDescriptor connection = status == B_OK ? _Connect(path) : FileDescriptor();
	if (!connection.IsValid() && status != B_NOT_ALLOWED && status != B_NAME_TOO_LONG &&
	    startHost) {
		status = _StartHost();
		for (int32 attempt = 0;
		     status == B_OK && !connection.IsValid() && attempt < kConnectAttempts; attempt++) {
			std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMilliseconds));
			if (find_socket_path(&path, false) == B_OK)
				connection = _Connect(path);
		}
	}
	if (!connection.IsValid())
		return status == B_OK || status == B_ENTRY_NOT_FOUND ? B_ERROR : status;

	status = write_message(connection.Get(), request);
	if (status == B_OK)
		status = read_message(connection.Get(), reply);
	if (status != B_OK)
		return status;
	return reply->what == B_REPLY ? B_OK : static_cast<status_t>(B_BAD_REPLY);
}

std::string DeskbarClient::Unreachable(status_t status)
{
	if (status == B_LAUNCH_FAILED_APP_NOT_FOUND) {
		return std::string("no ") + kHostName + " executable beside this one, at " + kBuildHost +
		       " or on PATH";
	}
	if (status == B_NOT_ALLOWED || status == B_NAME_TOO_LONG)
		return "its socket directory is not usable: " + status_text(status);
	return status_text(status);
}

bool DeskbarClient::HostAnswers()
{
	std::string path;
	if (find_socket_path(&path, false) != B_OK)
		return false;
	return _Connect(path).IsValid();
}

FileDescriptor DeskbarClient::_Connect(const std::string& path)
{
	sockaddr_un address = {};
	address.sun_family = AF_UNIX;
	if (path.size() >= sizeof(address.sun_path))
		return FileDescriptor();
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

	FileDescriptor connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
	if (!connection.IsValid())
		return connection;
	if (connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) !=
	        0 ||
	    check_peer_uid(connection.Get(), getuid()) != B_OK)
		return FileDescriptor();
	const timeval timeout = {kReplyTimeoutSeconds, 0};
	setsockopt(connection.Get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
	setsockopt(connection.Get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
	return connection;
}

status_t DeskbarClient::_StartHost()
{
	const std::string executable = _FindHostExecutable();
	if (executable.empty())
		return B_LAUNCH_FAILED_APP_NOT_FOUND;

	// Everything the children need is made before forking: between fork and
	// exec only async-signal-safe calls are allowed.
	char* const argv[] = {const_cast<char*>(kHostName), nullptr};
	const char* file = executable.c_str();

	// The host outlives the application that started it: it runs in a
	// session of its own, as a grandchild, so no zombie is left behind.
	const pid_t child = fork();
	if (child < 0)
		return B_LAUNCH_FAILED;
	if (child == 0) {
		setsid();
		const pid_t host = fork();
		if (host == 0) {
			execv(file, argv);
			_exit(127);
		}
		_exit(host < 0 ? 1 : 0);
	}
	int childStatus = 0;
	while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
	}
	return WIFEXITED(childStatus) && WEXITSTATUS(childStatus) == 0
	           ? B_OK
	           : static_cast<status_t>(B_LAUNCH_FAILED);
}

std::string DeskbarClient::_FindHostExecutable()
{
	// The host of the application's own installation, then of its build
	// (an application in the build tree is not beside it), then any.
	const std::string directory = own_directory();
	if (!directory.empty() && is_executable_file(directory + "/" + kHostName))
		return directory + "/" + kHostName;
	if (is_executable_file(kBuildHost))
		return kBuildHost;

	const char* searchPath = std::getenv("PATH");
	if (searchPath == nullptr)
		return std::string();
	std::istringstream entries(searchPath);
	std::string entry;
	while (std::getline(entries, entry, ':')) {
		const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + kHostName;
		if (is_executable_file(candidate))
			return candidate;
	}
	return std::string();
}

} // namespace BPrivate
