// Whole reads and writes through a pipe, whose transfers a full pipe, a
// signal or the end of the file cut short.
#include <DescriptorIO.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using BPrivate::read_fully;
using BPrivate::write_fully;

// More than a pipe holds, so the writer blocks with part of it written.
constexpr size_t kLargePayload = 256 << 10;

// Lock-free, so the handler may count and another thread read the count.
std::atomic<int> sSignalsCaught = 0;

void count_signal(int)
{
	sSignalsCaught++;
}

// SIGUSR1 caught without SA_RESTART: a blocked read or write it interrupts
// returns EINTR, or the bytes it had moved.
class InterruptingSignal
{
public:
	InterruptingSignal()
	{
		sSignalsCaught = 0;
		struct sigaction action = {};
		action.sa_handler = count_signal;
		sigemptyset(&action.sa_mask);
		sigaction(SIGUSR1, &action, &mPrevious);
	}
	~InterruptingSignal() { sigaction(SIGUSR1, &mPrevious, nullptr); }
	InterruptingSignal(const InterruptingSignal&) = delete;
	InterruptingSignal& operator=(const InterruptingSignal&) = delete;

private:
	struct sigaction mPrevious;
};

class Pipe
{
public:
	Pipe() { EXPECT_EQ(pipe2(mEnds, O_CLOEXEC), 0); }
	~Pipe()
	{
		CloseWriter();
		close(mEnds[0]);
	}
	Pipe(const Pipe&) = delete;
	Pipe& operator=(const Pipe&) = delete;

	int Reader() const { return mEnds[0]; }
	int Writer() const { return mEnds[1]; }
	void CloseWriter()
	{
		if (mEnds[1] >= 0)
			close(mEnds[1]);
		mEnds[1] = -1;
	}

private:
	int mEnds[2] = {-1, -1};
};

int unread_bytes(int reader)
{
	int unread = -1;
	return ioctl(reader, FIONREAD, &unread) == 0 ? unread : -1;
}

// A read or write made on a thread of its own, which the test interrupts
// while it blocks.
class BlockingCall
{
public:
	explicit BlockingCall(std::function<ssize_t()> call)
	    : mThread([this, call] {
		      mId.store(gettid());
		      mResult = call();
		      mDone.store(true);
	      })
	{
	}
	~BlockingCall()
	{
		if (mThread.joinable())
			mThread.join();
	}
	BlockingCall(const BlockingCall&) = delete;
	BlockingCall& operator=(const BlockingCall&) = delete;

	// Yields until ready() holds; false when the call returned first.
	template <typename Ready> bool WaitUntil(Ready&& ready) const
	{
		while (!ready()) {
			if (mDone.load())
				return false;
			std::this_thread::yield();
		}
		return true;
	}

	// Waits until the thread is blocked inside the system call `number`, as
	// the kernel reports it, signals it, and waits until the handler has run,
	// so the call the thread makes next is a new one. False when the call
	// returned first.
	bool Interrupt(long number)
	{
		if (!WaitUntil([&] { return _BlockedIn(number); }))
			return false;
		const int caught = sSignalsCaught.load();
		pthread_kill(mThread.native_handle(), SIGUSR1);
		return WaitUntil([&] { return sSignalsCaught.load() != caught; });
	}

	ssize_t Result()
	{
		if (mThread.joinable())
			mThread.join();
		return mResult;
	}

private:
	bool _BlockedIn(long number) const
	{
		const pid_t id = mId.load();
		if (id == 0)
			return false;
		std::ifstream status("/proc/self/task/" + std::to_string(id) + "/syscall");
		long current = -1;
		return status >> current && current == number;
	}

	std::atomic<pid_t> mId = 0;
	std::atomic<bool> mDone = false;
	ssize_t mResult = 0;
	std::thread mThread;
};

std::string large_payload()
{
	std::string payload(kLargePayload, '\0');
	for (size_t index = 0; index < payload.size(); index++)
		payload[index] = static_cast<char>('a' + index % 26);
	return payload;
}

TEST(DescriptorIOTest, AReadStopsAtTheEndOfTheFileAndFailuresSetErrno)
{
	Pipe pipe;
	ASSERT_EQ(write_fully(pipe.Writer(), "abc", 3), 3);
	pipe.CloseWriter();
	char data[8] = {};
	EXPECT_EQ(read_fully(pipe.Reader(), data, sizeof(data)), 3);
	EXPECT_STREQ(data, "abc");
	EXPECT_EQ(read_fully(pipe.Reader(), data, sizeof(data)), 0);

	errno = 0;
	EXPECT_EQ(read_fully(-1, data, sizeof(data)), -1);
	EXPECT_EQ(errno, EBADF);
	errno = 0;
	EXPECT_EQ(write_fully(-1, "abc", 3), -1);
	EXPECT_EQ(errno, EBADF);
}

// Interrupted before any byte came, the read fails with EINTR; then the
// bytes come in two parts.
TEST(DescriptorIOTest, AReadGoesOnAfterASignalAndAPartOfIt)
{
	const InterruptingSignal signal;
	Pipe pipe;
	char data[5] = {};
	BlockingCall reader([&] { return read_fully(pipe.Reader(), data, 4); });
	EXPECT_TRUE(reader.Interrupt(SYS_read));
	EXPECT_EQ(write_fully(pipe.Writer(), "pi", 2), 2);
	EXPECT_TRUE(reader.WaitUntil([&] { return unread_bytes(pipe.Reader()) == 0; }));
	EXPECT_EQ(write_fully(pipe.Writer(), "ng", 2), 2);

	EXPECT_EQ(reader.Result(), 4);
	EXPECT_STREQ(data, "ping");
	EXPECT_EQ(sSignalsCaught.load(), 1);
}

// The first signal cuts the write short with part of it in the full pipe;
// the second finds the next write with nothing written, which fails with
// EINTR.
TEST(DescriptorIOTest, AWriteGoesOnAfterSignalsWhileThePipeIsFull)
{
	const InterruptingSignal signal;
	Pipe pipe;
	const std::string payload = large_payload();
	// The writer closes its end when done, so a write given up early ends
	// the read below instead of leaving it waiting.
	BlockingCall writer([&] {
		const ssize_t written = write_fully(pipe.Writer(), payload.data(), payload.size());
		pipe.CloseWriter();
		return written;
	});
	EXPECT_TRUE(writer.Interrupt(SYS_write));
	EXPECT_TRUE(writer.Interrupt(SYS_write));
	std::string received(payload.size(), '\0');
	EXPECT_EQ(read_fully(pipe.Reader(), received.data(), received.size()),
	          static_cast<ssize_t>(payload.size()));

	EXPECT_EQ(writer.Result(), static_cast<ssize_t>(payload.size()));
	EXPECT_TRUE(received == payload);
	EXPECT_EQ(sSignalsCaught.load(), 2);
}

} // namespace
