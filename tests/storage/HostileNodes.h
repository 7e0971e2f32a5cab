// What a hostile or clumsy user may put where a program keeps its files:
// FIFOs, sockets, devices, files of other users. And the means to see that
// the program neither hangs on them nor writes around their permissions.
#ifndef TESTS_STORAGE_HOSTILE_NODES_H
#define TESTS_STORAGE_HOSTILE_NODES_H

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

// The user and group "nobody": what the tests turn into when run as root,
// who may write any file.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Keeps a test that opens a FIFO for reading from hanging for good: unless
// Finish is called first, after a while it opens the FIFO's other end, again
// and again, so that a blocked open returns, and records that it had to.
class FifoWatchdog
{
public:
	explicit FifoWatchdog(std::string path) : mPath(std::move(path)), mThread([this] { _Watch(); })
	{
	}

	~FifoWatchdog() { Finish(); }

	FifoWatchdog(const FifoWatchdog&) = delete;
	FifoWatchdog& operator=(const FifoWatchdog&) = delete;

	// True when something waited on the FIFO.
	bool Finish()
	{
		{
			std::lock_guard<std::mutex> lock(mLock);
			mDone = true;
		}
		mCondition.notify_all();
		if (mThread.joinable())
			mThread.join();
		return mFired;
	}

private:
	void _Watch()
	{
		std::unique_lock<std::mutex> lock(mLock);
		if (mCondition.wait_for(lock, std::chrono::seconds(5), [this] { return mDone; }))
			return;
		mFired = true;
		while (!mDone) {
			const int writer = open(mPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
			if (writer >= 0)
				close(writer);
			mCondition.wait_for(lock, std::chrono::milliseconds(10), [this] { return mDone; });
		}
	}

	std::string mPath;
	std::mutex mLock;
	std::condition_variable mCondition;
	bool mDone = false;
	bool mFired = false;
	std::thread mThread;
};

// A socket file at path, left behind by a server that has gone.
inline bool make_socket_file(const std::string& path)
{
	const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
	sockaddr_un address{};
	address.sun_family = AF_UNIX;
	if (server < 0 || path.size() >= sizeof(address.sun_path))
		return false;
	std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
	const bool bound = bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
	close(server);
	return bound;
}

// A null device of the test's own at path when the process may make one (root
// may), else a link to the system's: a save that replaced it as a file must
// never hit the real one.
inline bool make_null_device(const std::string& path)
{
	if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
		return true;
	return geteuid() != 0 && symlink("/dev/null", path.c_str()) == 0;
}

// Runs body in a child process, as "nobody" when this process is root, and
// gives the child's exit code (body's return value), or -1 when it did not
// exit.
inline int run_unprivileged(const std::function<int()>& body)
{
	const pid_t child = fork();
	if (child == 0) {
		if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGroup) != 0 ||
		                       setuid(kUnprivilegedUser) != 0))
			_exit(127);
		_exit(body());
	}
	int status = 0;
	if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

// The pid of a process that has ended.
inline pid_t ended_process()
{
	const pid_t child = fork();
	if (child == 0)
		_exit(0);
	int status = 0;
	waitpid(child, &status, 0);
	return child;
}

inline struct stat node_info(const std::string& path)
{
	struct stat info
	{
	};
	lstat(path.c_str(), &info);
	return info;
}

inline struct stat followed_info(const std::string& path)
{
	struct stat info
	{
	};
	stat(path.c_str(), &info);
	return info;
}

#endif // TESTS_STORAGE_HOSTILE_NODES_H
