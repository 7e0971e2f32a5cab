// The host's end of the socket: one thread accepts connections and answers
// each connection's requests in turn, until the peer closes it. A connection
// from another user is closed without an answer; a request that is not a
// message, or one that cannot be carried out, gets an error reply and the
// server keeps running.
#ifndef _DESKBAR_SERVER_H
#define _DESKBAR_SERVER_H

#include <SupportDefs.h>

#include <atomic>
#include <string>
#include <thread>

class BMessage;

namespace BPrivate {

class DeskbarService;

class DeskbarServer
{
public:
	explicit DeskbarServer(DeskbarService& service);
	~DeskbarServer();

	DeskbarServer(const DeskbarServer&) = delete;
	DeskbarServer& operator=(const DeskbarServer&) = delete;

	// Binds the socket (replacing a stale one that no host answers on) and
	// starts the thread. B_BUSY when a live host already listens there.
	[[nodiscard]] status_t Start(const std::string& socketPath);
	// Stops the thread and removes the socket.
	void Stop();

	// Answers the requests on one connected socket until it closes; the
	// thread calls it for each connection, tests on a socket pair.
	void ServeConnection(int socket);
	// The reply to one request.
	BMessage Answer(const BMessage& request);

private:
	void _AcceptLoop();

	DeskbarService& mService;
	std::string mSocketPath;
	int mListenSocket = -1;
	// Written to wake the accepting thread when stopping.
	int mWakePipe[2] = {-1, -1};
	std::thread mThread;
};

} // namespace BPrivate

#endif // _DESKBAR_SERVER_H
