// A program run by a test in the environment the test set up (without a
// desktop, so a host keeps to its virtual screen), its standard output and
// errors kept in a file. Waits are bounded generously: a test that fails
// never hangs the suite.
#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ChildProcess
{
public:
	static constexpr auto kPatience = std::chrono::seconds(30);

	ChildProcess() = default;
	~ChildProcess()
	{
		if (mPid > 0) {
			kill(mPid, SIGKILL);
			waitpid(mPid, nullptr, 0);
		}
	}
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// `environment` entries ("NAME=value") replace those of the test.
	bool Start(std::vector<std::string> arguments, const std::string& outputFile,
	           const std::vector<std::string>& environment = {})
	{
		mOutputFile = outputFile;
		std::vector<std::string> variables = environment;
		for (char** entry = environ; *entry != nullptr; entry++) {
			const std::string text = *entry;
			const std::string name = text.substr(0, text.find('=') + 1);
			bool replaced = name == "DISPLAY=" || name == "WAYLAND_DISPLAY=";
			for (const std::string& variable : environment)
				replaced = replaced || variable.starts_with(name);
			if (!replaced)
				variables.push_back(text);
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
		                                 O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
		std::vector<char*> argv = _Pointers(arguments);
		std::vector<char*> envp = _Pointers(variables);
		const int result = posix_spawn(&mPid, argv[0], &actions, nullptr, argv.data(), envp.data());
		posix_spawn_file_actions_destroy(&actions);
		if (result != 0)
			mPid = -1;
		return result == 0;
	}

	pid_t Pid() const { return mPid; }

	// The wait status once it has ended, or nothing while it runs.
	std::optional<int> Poll()
	{
		if (mPid > 0) {
			int status = 0;
			if (waitpid(mPid, &status, WNOHANG) != mPid)
				return mStatus;
			mPid = -1;
			mStatus = status;
		}
		return mStatus;
	}

	// The wait status; past kPatience the child is killed and nothing returned.
	std::optional<int> Wait()
	{
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (!Poll() && std::chrono::steady_clock::now() < giveUp)
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		return Poll();
	}

	// What it wrote so far.
	std::string Output() const
	{
		std::ifstream file(mOutputFile);
		std::ostringstream text;
		text << file.rdbuf();
		return text.str();
	}

	// The exit code of a child that exited, -1 for one a signal ended or
	// that did not end.
	static int ExitCode(const std::optional<int>& status)
	{
		return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
	}

private:
	static std::vector<char*> _Pointers(std::vector<std::string>& strings)
	{
		std::vector<char*> pointers;
		for (std::string& text : strings)
			pointers.push_back(text.data());
		pointers.push_back(nullptr);
		return pointers;
	}

	pid_t mPid = -1;
	std::optional<int> mStatus;
	std::string mOutputFile;
};

#endif // CHILD_PROCESS_H
