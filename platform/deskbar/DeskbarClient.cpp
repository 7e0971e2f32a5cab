#include <DeskbarClient.h>

#include <AppDefs.h>

#include <DeskbarProtocol.h>
#include <FileDescriptor.h>
#include <Message.h>
#include <SocketDirectory.h>
#include <StatusText.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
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

bool is_executable_file(const std::string& path)
{
	struct stat info;
	// The regular-file test is needed because directories usually pass X_OK as well.
	return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
	       access(path.c_str(), X_OK) == 0;
}

std::string own_directory()
{
	char buffer[PATH_MAX];
	// readlink adds no terminating zero, so the string is built from the returned length.
	const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
	if (length <= 0)
		return std::string();
	std::string path(buffer, static_cast<size_t>(length));
	const size_t slash = path.rfind('/');
	return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

status_t DeskbarClient::Request(const BMessage& request, BMessage* reply, bool startHost,
                                bigtime_t timeout)
{
	FileDescriptor connection;
	status_t status = _Reach(startHost, &connection);
	if (status != B_OK)
		return status;
	const Deadline deadline = Clock::now() + std::chrono::microseconds(timeout);
	status = _Exchange(connection.Get(), request, reply, deadline);
	// A host at its cap of connections closes the oldest that has not sent
	// its request: this one, when it was slow to; asked again it is served.
	if (status == B_IO_ERROR && _Reach(false, &connection) == B_OK)
		status = _Exchange(connection.Get(), request, reply, deadline);
	if (status != B_OK)
		return status;
	return reply->what == B_REPLY ? B_OK : static_cast<status_t>(B_BAD_REPLY);
}

status_t DeskbarClient::_Reach(bool startHost, FileDescriptor* connection)
{
	std::string path;
	status_t status = find_socket_path(&path, false);
	*connection = status == B_OK ? _Connect(path) : FileDescriptor();
	if (!connection->IsValid() && status != B_NOT_ALLOWED && status != B_NAME_TOO_LONG &&
	    startHost) {
		FileDescriptor ready;
		status = _StartHost(&ready);
		if (status == B_OK)
			*connection = _ConnectWhenServing(std::move(ready));
	}
	if (!connection->IsValid())
		return status == B_OK || status == B_ENTRY_NOT_FOUND ? B_ERROR : status;
	return B_OK;
}

status_t DeskbarClient::_Exchange(int socket, const BMessage& request, BMessage* reply,
                                  Deadline deadline)
{
	// A request fits the socket's buffer; a host that reads none of it
	// still holds the sender no longer than the whole request may take.
	const auto left =
	    std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
	const timeval timeout = {static_cast<time_t>(left.count() / 1000000),
	                         static_cast<suseconds_t>(left.count() % 1000000)};
	setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
	status_t status = write_message(socket, request);
	if (status == B_OK)
		status = read_message(socket, reply, deadline, -1);
	return status;
}

FileDescriptor DeskbarClient::_ConnectWhenServing(FileDescriptor ready)
{
	// The host closes `ready` once it serves its socket, or ends: either way
	// now is the moment to try. One that knows nothing of it is tried every
	// interval until the bound.
	const Deadline deadline = Clock::now() + std::chrono::microseconds(kStartTimeout);
	const auto interval = std::chrono::ceil<std::chrono::milliseconds>(
	                          std::chrono::microseconds(kConnectRetryInterval))
	                          .count();
	std::string path;
	FileDescriptor connection;
	while (!connection.IsValid() && Clock::now() < deadline) {
		const auto left =
		    std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
		pollfd watched = {ready.Get(), POLLIN, 0};
		const int answered =
		    poll(&watched, ready.IsValid() ? 1 : 0,
		         static_cast<int>(ready.IsValid() ? left : std::min(left, interval)));
		if (answered > 0)
			ready.Reset();
		if (find_socket_path(&path, false) == B_OK)
			connection = _Connect(path);
	}
	return connection;
}

std::string DeskbarClient::Unreachable(status_t status)
{
	if (status == B_LAUNCH_FAILED_APP_NOT_FOUND) {
		return std::string("no ") + kHostName + " executable beside this one, at " + kBuildHost +
		       " or on PATH";
	}
	if (status == B_TIMED_OUT)
		return "it did not answer in time";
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
	return connection;
}

status_t DeskbarClient::_StartHost(FileDescriptor* ready)
{
	const std::string executable = _FindHostExecutable();
	if (executable.empty())
		return B_LAUNCH_FAILED_APP_NOT_FOUND;
	int readyPipe[2];
	if (pipe2(readyPipe, O_CLOEXEC) != 0)
		return B_LAUNCH_FAILED;

	// Everything the children need is made before forking: between fork and
	// exec only async-signal-safe calls are allowed.
	char* const argv[] = {const_cast<char*>(kHostName), nullptr};
	const char* file = executable.c_str();
	const std::string readyEntry =
	    std::string(kReadyDescriptorVariable) + "=" + std::to_string(readyPipe[1]);
	std::vector<char*> environment;
	const size_t nameLength = std::strlen(kReadyDescriptorVariable);
	for (char** entry = environ; *entry != nullptr; entry++) {
		if (std::strncmp(*entry, kReadyDescriptorVariable, nameLength) != 0 ||
		    (*entry)[nameLength] != '=')
			environment.push_back(*entry);
	}
	environment.push_back(const_cast<char*>(readyEntry.c_str()));
	environment.push_back(nullptr);

	// The host outlives the application that started it: it runs in a
	// session of its own, as a grandchild, so no zombie is left behind.
	const pid_t child = fork();
	if (child < 0) {
		close(readyPipe[0]);
		close(readyPipe[1]);
		return B_LAUNCH_FAILED;
	}
	if (child == 0) {
		setsid();
		const pid_t host = fork();
		if (host == 0) {
			// The one descriptor the host inherits on purpose.
			fcntl(readyPipe[1], F_SETFD, 0);
			execve(file, argv, environment.data());
			_exit(127);
		}
		_exit(host < 0 ? 1 : 0);
	}
	close(readyPipe[1]);
	int childStatus = 0;
	while (waitpid(child, &childStatus, 0) < 0 && errno == EINTR) {
	}
	if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
		close(readyPipe[0]);
		return B_LAUNCH_FAILED;
	}
	ready->Reset(readyPipe[0]);
	return B_OK;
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
		// An empty PATH entry stands for the current directory: in "/usr/bin::/bin" the middle one
		// gives "./deskbar".
		const std::string candidate = (entry.empty() ? std::string(".") : entry) + "/" + kHostName;
		if (is_executable_file(candidate))
			return candidate;
	}
	return std::string();
}

} // namespace BPrivate
