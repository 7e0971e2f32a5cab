// Processes for the real-window test: an X server of its own (Xvfb), the
// programs started on it, and the X tools that drive and photograph it.
// Everything waits for a condition, polling, with a bound: the programs run
// on the real clock of their own processes.
#ifndef CALIDRA_TESTS_DESKTOP_SESSION_H
#define CALIDRA_TESTS_DESKTOP_SESSION_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

// The environment of this process with some variables replaced.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replaced)
{
	std::vector<std::string> result = replaced;
	for (char** entry = environ; *entry != nullptr; entry++) {
		const std::string text = *entry;
		const std::string name = text.substr(0, text.find('='));
		bool isReplaced = false;
		for (const std::string& replacement : replaced)
			isReplaced = isReplaced || replacement.compare(0, name.size() + 1, name + "=") == 0;
		if (!isReplaced)
			result.push_back(text);
	}
	return result;
}

inline std::vector<char*> Pointers(std::vector<std::string>& strings)
{
	std::vector<char*> pointers;
	for (std::string& text : strings)
		pointers.push_back(text.data());
	pointers.push_back(nullptr);
	return pointers;
}

class Child
{
public:
	Child() = default;
	~Child() { Stop(); }
	Child(const Child&) = delete;
	Child& operator=(const Child&) = delete;

	// Output and errors go to outputFile ("" keeps ours).
	bool Start(std::vector<std::string> arguments, std::vector<std::string> environment,
	           const std::string& outputFile)
	{
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		if (!outputFile.empty()) {
			posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
			                                 O_WRONLY | O_CREAT | O_APPEND, 0600);
			posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
		}
		std::vector<char*> argv = Pointers(arguments);
		std::vector<char*> envp = Pointers(environment);
		const int result = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data());
		posix_spawn_file_actions_destroy(&actions);
		if (result != 0)
			mPid = -1;
		return result == 0;
	}

	pid_t Pid() const { return mPid; }

	bool HasExited()
	{
		if (mPid < 0)
			return true;
		int status = 0;
		if (waitpid(mPid, &status, WNOHANG) != mPid)
			return false;
		mPid = -1;
		mStatus = status;
		return true;
	}

	// Sends SIGTERM and waits; the wait status, or -1 when it was not running.
	int Stop()
	{
		if (mPid < 0)
			return mStatus;
		kill(mPid, SIGTERM);
		int status = 0;
		waitpid(mPid, &status, 0);
		mPid = -1;
		mStatus = status;
		return status;
	}

private:
	pid_t mPid = -1;
	int mStatus = -1;
};

// Runs a program to its end; its standard output goes to *output.
inline bool RunTool(std::vector<std::string> arguments, std::vector<std::string> environment,
                    std::string* output)
{
	int pipeEnds[2];
	if (pipe2(pipeEnds, O_CLOEXEC) != 0)
		return false;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
	std::vector<char*> argv = Pointers(arguments);
	std::vector<char*> envp = Pointers(environment);
	pid_t pid = -1;
	const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	close(pipeEnds[1]);
	output->clear();
	char buffer[65536];
	ssize_t count = 0;
	while (result == 0 && (count = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
		output->append(buffer, static_cast<size_t>(count));
	close(pipeEnds[0]);
	if (result != 0)
		return false;
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// An X server of its own on a free display, gone with the object.
class Xvfb
{
public:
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
		                                   EnvironmentWith({}), outputFile);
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
	Child mServer;
};

} // namespace desktop

#endif // CALIDRA_TESTS_DESKTOP_SESSION_H
