// A program a test runs in a process of its own, in the environment the test
// hands it, its standard output and errors kept in a file. Every wait is
// bounded: a test that fails never hangs the suite.
//
//	ChildProcess host;
//	ASSERT_TRUE(host.Start({program, "--headless"},
//	                       ChildProcess::EnvironmentWith({"HOME=" + home}, {"DISPLAY"}),
//	                       log, ChildProcess::OutputMode::kTruncate));
//	EXPECT_EQ(ChildProcess::ExitCode(host.Wait()), 0) << host.Output();
#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <FileText.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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

	// What a start does to an output file that is there already.
	enum class OutputMode { kTruncate, kAppend };

	ChildProcess() = default;
	// A child the test left running is killed outright.
	~ChildProcess() { Stop(SIGKILL); }
	ChildProcess(const ChildProcess&) = delete;
	ChildProcess& operator=(const ChildProcess&) = delete;

	// `environment` is the child's whole environment ("NAME=value" entries,
	// see EnvironmentWith); its output and errors go to outputFile ("" keeps
	// ours).
	bool Start(std::vector<std::string> arguments, std::vector<std::string> environment,
	           const std::string& outputFile, OutputMode mode)
	{
		mOutputFile = outputFile;
		mStatus.reset();
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		if (!outputFile.empty()) {
			const int flags = mode == OutputMode::kAppend ? O_APPEND : O_TRUNC;
			posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
			                                 O_WRONLY | O_CREAT | flags, 0600);
			posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
		}
		const int result = _Spawn(arguments, environment, &actions, &mPid);
		posix_spawn_file_actions_destroy(&actions);
		return result == 0;
	}

	pid_t Pid() const { return mPid; }

	// The wait status once it has ended, or nothing while it runs (or when
	// it never started).
	std::optional<int> Poll()
	{
		if (mPid > 0) {
			int status = 0;
			if (waitpid(mPid, &status, WNOHANG) != mPid)
				return std::nullopt;
			mPid = -1;
			mStatus = status;
		}
		return mStatus;
	}

	// The wait status; nothing when it still runs after kPatience.
	std::optional<int> Wait()
	{
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (mPid > 0 && !Poll() && std::chrono::steady_clock::now() < giveUp)
			std::this_thread::sleep_for(kPollInterval);
		return Poll();
	}

	// Sends the signal to a running child and waits for its end, killing it
	// when it takes longer than kPatience; the wait status, or nothing when
	// it never started.
	std::optional<int> Stop(int signal = SIGTERM)
	{
		if (mPid <= 0)
			return mStatus;
		kill(mPid, signal);
		if (!Wait()) {
			kill(mPid, SIGKILL);
			int status = 0;
			waitpid(mPid, &status, 0);
			mPid = -1;
			mStatus = status;
		}
		return mStatus;
	}

	// What it wrote to its output file so far.
	std::string Output() const { return file_text(mOutputFile); }

	// The exit code of a child that exited, -1 for one a signal ended or
	// that did not end.
	static int ExitCode(const std::optional<int>& status)
	{
		return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
	}

	// This process's environment with `replaced` ("NAME=value") in place of
	// the variables of those names, and without the variables named in
	// `removed`.
	static std::vector<std::string> EnvironmentWith(const std::vector<std::string>& replaced,
	                                                const std::vector<std::string>& removed = {})
	{
		std::vector<std::string> result = replaced;
		for (char** entry = environ; *entry != nullptr; entry++) {
			const std::string text = *entry;
			const std::string name = text.substr(0, text.find('='));
			const bool isReplaced =
			    std::any_of(replaced.begin(), replaced.end(), [&](const std::string& variable) {
				    return variable.compare(0, name.size() + 1, name + "=") == 0;
			    });
			const bool isRemoved = std::find(removed.begin(), removed.end(), name) != removed.end();
			if (!isReplaced && !isRemoved)
				result.push_back(text);
		}
		return result;
	}

	// Runs a program to its end, its standard output going to *output; true
	// when it exited with 0.
	static bool Run(std::vector<std::string> arguments, std::vector<std::string> environment,
	                std::string* output)
	{
		int pipeEnds[2];
		if (pipe2(pipeEnds, O_CLOEXEC) != 0)
			return false;
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
		pid_t pid = -1;
		const int result = _Spawn(arguments, environment, &actions, &pid);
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
		return ExitCode(status) == 0;
	}

private:
	static constexpr auto kPollInterval = std::chrono::milliseconds(10);

	// posix_spawn's result; *pid is -1 when it failed.
	static int _Spawn(std::vector<std::string>& arguments, std::vector<std::string>& environment,
	                  const posix_spawn_file_actions_t* actions, pid_t* pid)
	{
		std::vector<char*> argv = _Pointers(arguments);
		std::vector<char*> envp = _Pointers(environment);
		const int result = posix_spawn(pid, argv[0], actions, nullptr, argv.data(), envp.data());
		if (result != 0)
			*pid = -1;
		return result;
	}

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
