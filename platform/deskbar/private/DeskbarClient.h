// An application's connection to the Deskbar host in another process. When
// no host answers, the client starts one (the "deskbar" executable beside
// the calling executable, else the one of the build, else on PATH) and keeps
// trying to reach it for a bounded time.
#ifndef _DESKBAR_CLIENT_H
#define _DESKBAR_CLIENT_H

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
	static constexpr int32 kConnectAttempts = 100;
	static constexpr int32 kConnectRetryMilliseconds = 50;

	// Sends the request and waits for the reply. With startHost, a host is
	// started when none answers; otherwise B_ERROR when none does.
	[[nodiscard]] static status_t Request(const BMessage& request, BMessage* reply, bool startHost);
	// True when a host answers on the socket.
	static bool HostAnswers();
	// Why no host could be reached, from the status Request gave.
	static std::string Unreachable(status_t status);

private:
	static FileDescriptor _Connect(const std::string& path);
	static status_t _StartHost();
	static std::string _FindHostExecutable();
};

} // namespace BPrivate

#endif // _DESKBAR_CLIENT_H
