// The host's end of the socket: one thread accepts connections, and each
// connection has a thread of its own that answers its requests in turn until
// the peer closes it, so a slow peer never holds up another. A connection
// from another user is closed without an answer. At the cap, the oldest
// connection that has not sent a whole request is closed to make way for a
// new one, so idle connections cannot lock everyone out; with every one
// busy answering, the new one is closed. A request that is not a message,
// or one that cannot be carried out, gets an error reply and the server
// keeps running.
//
// One server a user: a lock beside the socket is taken before binding it and
// held while serving, and a server only ever removes the socket it bound.
#ifndef _DESKBAR_SERVER_H
#define _DESKBAR_SERVER_H

#include <SupportDefs.h>

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/types.h>

class BMessage;

namespace BPrivate {

class DeskbarService;

class DeskbarServer
{
public:
	// A request must have come whole this long after the server began to
	// wait for it (microseconds of real time), or the connection is closed.
	static constexpr bigtime_t kDefaultRequestTimeout = 5000000;
	// Connections served at once.
	static constexpr int32 kMaxConnections = 8;
	// Beside the socket: whoever holds it serves the socket.
	static constexpr char kLockSuffix[] = ".lock";

	explicit DeskbarServer(DeskbarService& service,
	                       bigtime_t requestTimeout = kDefaultRequestTimeout);
	~DeskbarServer();

	DeskbarServer(const DeskbarServer&) = delete;
	DeskbarServer& operator=(const DeskbarServer&) = delete;

	// Takes the lock, binds the socket (replacing a stale one that no host
	// answers on) and starts the thread. B_BUSY when another server holds the
	// lock or a live host already listens there.
	[[nodiscard]] status_t Start(const std::string& socketPath);
	// Stops the threads, removes the socket if it is still the one bound
	// here, and releases the lock.
	void Stop();

	// Answers the requests on one connected socket until it closes, a
	// request does not come in time, or the server stops; each connection's
	// thread calls it, tests on a socket pair.
	void ServeConnection(int socket);
	// The reply to one request.
	BMessage Answer(const BMessage& request);

private:
	struct Connection;

	status_t _Bind(const std::string& socketPath);
	void _AcceptLoop();
	void _Serve(int connection);
	// With the connections' lock held: true when a new connection may be
	// served, having closed an idle one if the cap is reached.
	bool _MakeRoom();
	void _ServeConnection(int socket, Connection* record);
	void _JoinConnections(bool finishedOnly);

	DeskbarService& mService;
	const bigtime_t mRequestTimeout;
	std::string mSocketPath;
	int mLockFile = -1;
	int mListenSocket = -1;
	// The socket file bound here, told apart from one that replaced it.
	dev_t mSocketDevice = 0;
	ino_t mSocketInode = 0;
	// Written once when stopping; every thread's wait watches it.
	int mWakePipe[2] = {-1, -1};
	std::thread mThread;
	std::mutex mConnectionsLock;
	std::list<std::unique_ptr<Connection>> mConnections;
};

} // namespace BPrivate

#endif // _DESKBAR_SERVER_H
