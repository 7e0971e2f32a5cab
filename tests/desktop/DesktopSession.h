// The session of the real-window test: an X server of its own (Xvfb), and
// finding the X tools that drive and photograph it. Everything waits for a
// condition, polling, with a bound: the programs run on the real clock of
// their own processes.
#ifndef CALIDRA_TESTS_DESKTOP_SESSION_H
#define CALIDRA_TESTS_DESKTOP_SESSION_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <ChildProcess.h>

namespace desktop {

constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr int kPollAttempts = 300;

// Where a program of that name is on $PATH, or "" when it is not.
inline std::string FindProgram(const std::string& name)
{
	const char* path = getenv("PATH");
	std::string directories = path != nullptr ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= directories.size()) {
		size_t end = directories.find(':', start);
		if (end == std::string::npos)
			end = directories.size();
		const std::string candidate = directories.substr(start, end - start) + "/" + name;
		if (access(candidate.c_str(), X_OK) == 0)
			return candidate;
		start = end + 1;
	}
	return "";
}

// Calls done until it is true, for at most about fifteen seconds.
inline bool WaitUntil(const std::function<bool()>& done)
{
	for (int attempt = 0; attempt < kPollAttempts; attempt++) {
		if (done())
			return true;
		std::this_thread::sleep_for(kPollInterval);
	}
	return done();
}

// An X server of its own on a free display, gone with the object.
class Xvfb
{
public:
	// Asked to end, the server removes its lock file for the display.
	~Xvfb() { mServer.Stop(SIGTERM); }

	// The display's name (":N"), or "" when the server did not come up.
	std::string Start(const std::string& program, int width, int height,
	                  const std::string& outputFile)
	{
		int pipeEnds[2];
		if (pipe2(pipeEnds, 0) != 0)
			return "";
		fcntl(pipeEnds[0], F_SETFD, FD_CLOEXEC);
		const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
		const bool started = mServer.Start({program, "-displayfd", std::to_string(pipeEnds[1]),
		                                    "-screen", "0", screen, "-nolisten", "tcp"},
		                                   ChildProcess::EnvironmentWith({}), outputFile,
		                                   ChildProcess::OutputMode::kAppend);
		close(pipeEnds[1]);
		std::string number;
		pollfd ready = {pipeEnds[0], POLLIN, 0};
		constexpr int kStartTimeoutMs = 20000;
		while (started && poll(&ready, 1, kStartTimeoutMs) == 1) {
			char digit = 0;
			if (read(pipeEnds[0], &digit, 1) != 1 || digit == '\n')
				break;
			number += digit;
		}
		close(pipeEnds[0]);
		return number.empty() ? "" : ":" + number;
	}

private:
	ChildProcess mServer;
};

} // namespace desktop

#endif // CALIDRA_TESTS_DESKTOP_SESSION_H
