// An application's connection to the Deskbar host in another process. When
// no host answers, the client starts one (the "deskbar" executable beside
// the calling executable, else the one of the build, else on PATH) and
// connects as soon as that host says it serves its socket. Every wait is
// bounded: a host that stopped, or whose tray is held by an item, costs the
// application a few seconds, never its life.
#ifndef _DESKBAR_CLIENT_H
#define _DESKBAR_CLIENT_H

#include <DeskbarProtocol.h>
#include <FileDescriptor.h>
#include <SupportDefs.h>

#include <string>

class BMessage;

namespace BPrivate {

class DeskbarClient
{
public:
	// How long a started host has to answer, in real time: it is another
	// process, no clock of ours makes it faster.
	static constexpr bigtime_t kStartTimeout = 5000000;
	// How often a started host that does not say when it serves is tried.
	static constexpr bigtime_t kConnectRetryInterval = 50000;
	// How long one request may take once connected, its reply included.
	// Loading an item runs its constructor in the host: it gets seconds.
	static constexpr bigtime_t kRequestTimeout = 5000000;

	// Sends the request and waits for the reply, for at most timeout
	// microseconds of real time (B_TIMED_OUT then). With startHost, a host is
	// started when none answers; otherwise B_ERROR when none does. A
	// connection the host closes before it answers is tried once more.
	[[nodiscard]] static status_t Request(const BMessage& request, BMessage* reply, bool startHost,
	                                      bigtime_t timeout = kRequestTimeout);
	// True when a host answers on the socket.
	static bool HostAnswers();
	// Why no host could be reached, from the status Request gave.
	static std::string Unreachable(status_t status);

private:
	static status_t _Reach(bool startHost, FileDescriptor* connection);
	static status_t _Exchange(int socket, const BMessage& request, BMessage* reply,
	                          deskbar_protocol::Deadline deadline);
	static FileDescriptor _Connect(const std::string& path);
	static FileDescriptor _ConnectWhenServing(FileDescriptor ready);
	static status_t _StartHost(FileDescriptor* ready);
	static std::string _FindHostExecutable();
};

} // namespace BPrivate

#endif // _DESKBAR_CLIENT_H
