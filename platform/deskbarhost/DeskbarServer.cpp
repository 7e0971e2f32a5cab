#include <DeskbarServer.h>

#include <AppDefs.h>
#include <BEntry.h>
#include <DescriptorIO.h>

#include <DeskbarProtocol.h>
#include <DeskbarService.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace BPrivate {

using namespace deskbar_protocol;

namespace {

constexpr int kListenBacklog = 8;
constexpr mode_t kSocketMode = 0600;
constexpr mode_t kLockMode = 0600;

bool fill_address(const std::string& path, sockaddr_un* address)
{
	std::memset(address, 0, sizeof(*address));
	address->sun_family = AF_UNIX;
	if (path.size() >= sizeof(address->sun_path))
		return false;
	std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
	return true;
}

bool someone_listens(const sockaddr_un& address)
{
	const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (probe < 0)
		return false;
	const bool answered =
	    connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
	close(probe);
	return answered;
}

// The path of the executable the request's ref names. The path sent beside
// the ref is tried first: taken only when it names the same entry, it costs
// a few calls, where finding the ref's directory may mean reading many.
status_t path_of_add_on(const BMessage& request, std::string* path)
{
	entry_ref ref;
	if (request.FindRef(kAddOnField, &ref) != B_OK)
		return B_BAD_VALUE;
	const char* hint = nullptr;
	entry_ref hintRef;
	if (request.FindString(kPathField, &hint) == B_OK && get_ref_for_path(hint, &hintRef) == B_OK &&
	    hintRef == ref) {
		*path = hint;
		return B_OK;
	}
	BPath resolved(&ref);
	if (resolved.InitCheck() != B_OK)
		return B_ENTRY_NOT_FOUND;
	*path = resolved.Path();
	return B_OK;
}

status_t answer_add_item(DeskbarService& service, const BMessage& request, BMessage* reply)
{
	std::string path;
	status_t status = path_of_add_on(request, &path);
	if (status != B_OK)
		return status;
	int32 id = -1;
	status = service.AddItem(path.c_str(), &id);
	if (status == B_OK)
		reply->AddInt32(kIdField, id);
	return status;
}

status_t answer_remove_item(DeskbarService& service, const BMessage& request, BMessage*)
{
	const char* name = nullptr;
	if (request.FindString(kNameField, &name) != B_OK)
		return B_BAD_VALUE;
	return service.RemoveItem(name);
}

status_t answer_has_item(DeskbarService& service, const BMessage& request, BMessage* reply)
{
	const char* name = nullptr;
	if (request.FindString(kNameField, &name) != B_OK)
		return B_BAD_VALUE;
	reply->AddBool(kExistsField, service.HasItem(name));
	return B_OK;
}

status_t answer_get_location(DeskbarService& service, const BMessage&, BMessage* reply)
{
	bool expanded = false;
	reply->AddInt32(kLocationField, service.Location(&expanded));
	reply->AddBool(kExpandedField, expanded);
	return B_OK;
}

status_t answer_set_location(DeskbarService& service, const BMessage& request, BMessage*)
{
	int32 location = 0;
	if (request.FindInt32(kLocationField, &location) != B_OK || location < B_DESKBAR_TOP ||
	    location > B_DESKBAR_RIGHT_BOTTOM)
		return B_BAD_VALUE;
	// Without the field the tray is not expanded, as the classic call's default.
	bool expand = false;
	const status_t found = request.FindBool(kExpandField, &expand);
	if (found != B_OK && found != B_NAME_NOT_FOUND)
		return B_BAD_VALUE;
	return service.SetLocation(static_cast<deskbar_location>(location), expand);
}

status_t answer_get_frame(DeskbarService& service, const BMessage&, BMessage* reply)
{
	reply->AddRect(kFrameField, service.Frame());
	return B_OK;
}

struct RequestHandler
{
	uint32 what;
	status_t (*answer)(DeskbarService& service, const BMessage& request, BMessage* reply);
};

constexpr RequestHandler kRequestHandlers[] = {
    {kAddItem, answer_add_item},         {kRemoveItem, answer_remove_item},
    {kHasItem, answer_has_item},         {kGetLocation, answer_get_location},
    {kSetLocation, answer_set_location}, {kGetFrame, answer_get_frame},
};

} // namespace

struct DeskbarServer::Connection
{
	int socket = -1;
	std::thread thread;
	std::atomic<bool> finished{false};

	// Guards the three below: a connection is made way for only while it
	// waits for a request, never once it has one to answer.
	std::mutex lock;
	bool awaitingRequest = false;
	bool evicted = false;
	bool closed = false;

	// Ends the wait of a connection that has not sent a whole request; false
	// for one that is answering, or ended.
	bool Evict()
	{
		std::lock_guard guard(lock);
		if (closed || evicted || !awaitingRequest)
			return false;
		evicted = true;
		shutdown(socket, SHUT_RDWR);
		return true;
	}

	// Whether the request just read is to be answered: not when the
	// connection was made way for as it came in.
	bool BeginAnswer()
	{
		std::lock_guard guard(lock);
		awaitingRequest = false;
		return !evicted;
	}

	void AwaitRequest()
	{
		std::lock_guard guard(lock);
		awaitingRequest = true;
	}

	void Close()
	{
		{
			std::lock_guard guard(lock);
			closed = true;
		}
		close(socket);
		finished = true;
	}
};

DeskbarServer::DeskbarServer(DeskbarService& service, bigtime_t requestTimeout)
    : mService(service), mRequestTimeout(requestTimeout)
{
}

DeskbarServer::~DeskbarServer()
{
	Stop();
}

status_t DeskbarServer::Start(const std::string& socketPath)
{
	if (mThread.joinable())
		return B_NOT_ALLOWED;

	// Whoever holds the lock owns the socket: two hosts starting at once
	// cannot both find it stale and bind it one after the other.
	const std::string lockPath = socketPath + kLockSuffix;
	mLockFile =
	    open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockMode);
	if (mLockFile < 0)
		return B_ERROR;
	struct stat lockInfo;
	status_t status = fstat(mLockFile, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode)
	                      ? B_OK
	                      : static_cast<status_t>(B_NOT_ALLOWED);
	if (status == B_OK && flock(mLockFile, LOCK_EX | LOCK_NB) != 0)
		status = errno == EWOULDBLOCK ? static_cast<status_t>(B_BUSY) : B_ERROR;
	if (status == B_OK)
		status = _Bind(socketPath);
	if (status != B_OK) {
		close(mLockFile);
		mLockFile = -1;
		return status;
	}
	mThread = std::thread([this] { _AcceptLoop(); });
	return B_OK;
}

status_t DeskbarServer::_Bind(const std::string& socketPath)
{
	sockaddr_un address;
	if (!fill_address(socketPath, &address))
		return B_NAME_TOO_LONG;
	if (someone_listens(address))
		return B_BUSY;
	// Nobody answers on it: a host that ended without cleaning up left it.
	unlink(socketPath.c_str());

	mListenSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (mListenSocket < 0)
		return B_ERROR;
	struct stat bound;
	if (bind(mListenSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
	    chmod(socketPath.c_str(), kSocketMode) != 0 || lstat(socketPath.c_str(), &bound) != 0 ||
	    listen(mListenSocket, kListenBacklog) != 0 || pipe2(mWakePipe, O_CLOEXEC) != 0) {
		close(mListenSocket);
		mListenSocket = -1;
		unlink(socketPath.c_str());
		return B_ERROR;
	}
	mSocketPath = socketPath;
	mSocketDevice = bound.st_dev;
	mSocketInode = bound.st_ino;
	return B_OK;
}

void DeskbarServer::Stop()
{
	if (!mThread.joinable())
		return;
	const char wake = 0;
	(void)write_fully(mWakePipe[1], &wake, sizeof(wake));
	mThread.join();
	_JoinConnections(false);
	close(mListenSocket);
	close(mWakePipe[0]);
	close(mWakePipe[1]);
	mListenSocket = -1;
	mWakePipe[0] = mWakePipe[1] = -1;
	// Only while the lock is held is the file at the path surely ours to
	// judge; one that is not the socket bound here belongs to someone else.
	struct stat current;
	if (lstat(mSocketPath.c_str(), &current) == 0 && current.st_dev == mSocketDevice &&
	    current.st_ino == mSocketInode)
		unlink(mSocketPath.c_str());
	mSocketPath.clear();
	close(mLockFile);
	mLockFile = -1;
}

void DeskbarServer::_AcceptLoop()
{
	pollfd watched[] = {{mListenSocket, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
	while (true) {
		if (poll(watched, std::size(watched), -1) < 0) {
			if (errno == EINTR)
				continue;
			return;
		}
		if (watched[1].revents != 0)
			return;
		if ((watched[0].revents & POLLIN) == 0)
			continue;

		const int connection = accept4(mListenSocket, nullptr, nullptr, SOCK_CLOEXEC);
		if (connection < 0)
			continue;
		_JoinConnections(true);
		// Only the user's own processes may add items, whose code then runs here.
		if (check_peer_uid(connection, getuid()) != B_OK)
			close(connection);
		else
			_Serve(connection);
	}
}

void DeskbarServer::_Serve(int connection)
{
	std::lock_guard guard(mConnectionsLock);
	if (!_MakeRoom()) {
		close(connection);
		return;
	}
	// A reply the peer does not read holds its thread no longer than a request.
	const timeval timeout = {static_cast<time_t>(mRequestTimeout / 1000000),
	                         static_cast<suseconds_t>(mRequestTimeout % 1000000)};
	setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
	auto served = std::make_unique<Connection>();
	Connection* record = served.get();
	record->socket = connection;
	// Waiting for its first request from the start, so that it can be made
	// way for before its thread runs.
	record->awaitingRequest = true;
	served->thread = std::thread([this, record] {
		_ServeConnection(record->socket, record);
		record->Close();
	});
	mConnections.push_back(std::move(served));
}

bool DeskbarServer::_MakeRoom()
{
	int32 open = 0;
	for (const std::unique_ptr<Connection>& connection : mConnections)
		open += connection->finished || connection->evicted ? 0 : 1;
	if (open < kMaxConnections)
		return true;
	// Idle connections must not lock everyone out: the oldest that has not
	// sent a whole request makes way; its client may ask again.
	for (const std::unique_ptr<Connection>& connection : mConnections) {
		if (!connection->finished && connection->Evict())
			return true;
	}
	return false;
}

void DeskbarServer::_JoinConnections(bool finishedOnly)
{
	std::lock_guard guard(mConnectionsLock);
	for (auto connection = mConnections.begin(); connection != mConnections.end();) {
		if (finishedOnly && !(*connection)->finished) {
			++connection;
			continue;
		}
		(*connection)->thread.join();
		connection = mConnections.erase(connection);
	}
}

void DeskbarServer::ServeConnection(int socket)
{
	_ServeConnection(socket, nullptr);
}

void DeskbarServer::_ServeConnection(int socket, Connection* record)
{
	while (true) {
		if (record != nullptr)
			record->AwaitRequest();
		// The bound is on the request as a whole: a byte now and then does
		// not keep a connection alive.
		const Deadline deadline = Clock::now() + std::chrono::microseconds(mRequestTimeout);
		BMessage request;
		const status_t status = read_message(socket, &request, deadline, mWakePipe[0]);
		if (status == B_IO_ERROR || status == B_TIMED_OUT || status == B_CANCELED)
			return;
		if (record != nullptr && !record->BeginAnswer())
			return;
		if (status != B_OK) {
			// The stream cannot be trusted past a bad request: answer it and
			// end the connection.
			(void)write_message(socket, make_reply(status));
			return;
		}
		if (write_message(socket, Answer(request)) != B_OK)
			return;
	}
}

BMessage DeskbarServer::Answer(const BMessage& request)
{
	for (const RequestHandler& handler : kRequestHandlers) {
		if (handler.what != request.what)
			continue;
		BMessage reply(B_REPLY);
		const status_t status = handler.answer(mService, request, &reply);
		reply.AddInt32(kErrorField, status);
		return reply;
	}
	return make_reply(B_UNSUPPORTED);
}

} // namespace BPrivate
