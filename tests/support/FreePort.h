// A TCP port on 127.0.0.1 that nothing listens on right now, for a server a
// test starts as a program of its own.
#ifndef FREE_PORT_H
#define FREE_PORT_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// 0 when none could be had.
inline int free_port()
{
	const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (probe < 0)
		return 0;
	sockaddr_in address{};
	address.sin_family = AF_INET;
	address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t length = sizeof(address);
	int port = 0;
	if (bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
	    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
		port = ntohs(address.sin_port);
	close(probe);
	return port;
}

#endif // FREE_PORT_H
