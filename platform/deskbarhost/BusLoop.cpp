/*
 * Serves one sd-bus connection from a single thread, which by turns runs queued tasks, lets sd-bus
 * process its messages and sleeps in poll. Perform queues a task, writes to an eventfd to end the
 * sleep, and waits on a condition variable until the count of finished tasks reaches its own
 * ticket. Open has to come before Start. Stop ends the thread, and Start may follow again on the
 * same connection.
 */
#include <BusLoop.h>

#include <Errors.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace BPrivate {

struct BusLoop::State
{
	sd_bus* bus = nullptr;
	int wakeUp = -1;
	std::thread thread;
	std::atomic<bool> stopping{false};
	std::atomic<bool> closed{false};
	std::function<void()> closedHook;

	std::mutex lock;
	std::condition_variable tasksRan;
	std::deque<std::function<void()>> tasks;
	// Both counters and the queue are guarded by lock. A task's ticket is the value of tasksPosted
	// after its push, so queue order is ticket order.
	uint64 tasksPosted = 0;
	uint64 tasksDone = 0;
};

namespace {

// sd-bus asks for a timeout in microseconds of CLOCK_MONOTONIC; poll takes
// milliseconds from now.
int poll_timeout(sd_bus* bus)
{
	uint64_t until = 0;
	if (sd_bus_get_timeout(bus, &until) < 0 || until == UINT64_MAX)
		return -1;
	struct timespec now
	{
	};
	clock_gettime(CLOCK_MONOTONIC, &now);
	const uint64_t nowMicroseconds =
	    static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
	if (until <= nowMicroseconds)
		return 0;
	constexpr uint64_t kMicrosecondsPerMillisecond = 1000;
	// Rounded up, so poll does not return just before the deadline and spin: 1500 microseconds
	// left give (1500 + 999) / 1000 = 2 ms.
	return static_cast<int>((until - nowMicroseconds + kMicrosecondsPerMillisecond - 1) /
	                        kMicrosecondsPerMillisecond);
}

} // namespace

BusLoop::BusLoop() : mState(std::make_unique<State>())
{
}

BusLoop::~BusLoop()
{
	Stop();
	if (mState->bus != nullptr)
		sd_bus_flush_close_unref(mState->bus);
	if (mState->wakeUp >= 0)
		close(mState->wakeUp);
}

int open_bus(const std::string& address, sd_bus** bus)
{
	*bus = nullptr;
	if (address.empty())
		return sd_bus_open_user(bus);
	int result = sd_bus_new(bus);
	if (result >= 0)
		result = sd_bus_set_address(*bus, address.c_str());
	if (result >= 0)
		result = sd_bus_set_bus_client(*bus, 1);
	if (result >= 0)
		result = sd_bus_start(*bus);
	if (result < 0 && *bus != nullptr)
		*bus = sd_bus_unref(*bus);
	return result;
}

status_t BusLoop::Open(const std::string& address, std::string* error)
{
	if (mState->bus != nullptr)
		return B_NOT_ALLOWED;
	sd_bus* bus = nullptr;
	const int result = open_bus(address, &bus);
	if (result < 0) {
		*error = std::string("cannot reach the session bus (") + std::strerror(-result) + ")";
		return B_ERROR;
	}
	mState->bus = bus;
	mState->wakeUp = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
	return mState->wakeUp >= 0 ? B_OK : B_ERROR;
}

status_t BusLoop::Start()
{
	if (mState->bus == nullptr)
		return B_NO_INIT;
	if (mState->thread.joinable())
		return B_NOT_ALLOWED;
	mState->stopping = false;
	// The thread holds a plain pointer to the state; the destructor joins it through Stop before
	// the state goes.
	State* state = mState.get();
	mState->thread = std::thread([state] {
		while (!state->stopping) {
			std::deque<std::function<void()>> tasks;
			{
				std::lock_guard guard(state->lock);
				tasks.swap(state->tasks);
			}
			// Run without the lock, so other threads can queue more meanwhile. Those wait for the
			// next turn.
			for (const std::function<void()>& task : tasks)
				task();
			if (!tasks.empty()) {
				std::lock_guard guard(state->lock);
				state->tasksDone += tasks.size();
				state->tasksRan.notify_all();
			}
			const int processed = state->closed ? 0 : sd_bus_process(state->bus, nullptr);
			if (processed < 0) {
				state->closed = true;
				if (state->closedHook)
					state->closedHook();
			}
			// More messages may be waiting, so poll is put off until sd-bus has nothing left to
			// do.
			if (processed > 0)
				continue;
			struct pollfd fds[2] = {
			    {sd_bus_get_fd(state->bus), static_cast<short>(sd_bus_get_events(state->bus)), 0},
			    {state->wakeUp, POLLIN, 0},
			};
			// A closed connection has nothing to wait for but tasks.
			const int timeout = state->closed ? -1 : poll_timeout(state->bus);
			// The eventfd stays readable until read, so a task posted just before poll still ends
			// the wait. One read clears any number of wake-ups, and the next turn takes the whole
			// queue.
			poll(state->closed ? fds + 1 : fds, state->closed ? 1 : 2, timeout);
			uint64_t count = 0;
			(void)!read(state->wakeUp, &count, sizeof(count));
		}
	});
	return B_OK;
}

// Not to be called from a task: the loop's thread cannot join itself.
void BusLoop::Stop()
{
	if (!mState->thread.joinable())
		return;
	mState->stopping = true;
	const uint64_t one = 1;
	(void)!write(mState->wakeUp, &one, sizeof(one));
	mState->thread.join();
	// Tasks that came too late for the loop run here, so no Perform waits on.
	std::deque<std::function<void()>> tasks;
	{
		std::lock_guard guard(mState->lock);
		tasks.swap(mState->tasks);
	}
	for (const std::function<void()>& task : tasks)
		task();
	std::lock_guard guard(mState->lock);
	mState->tasksDone += tasks.size();
	mState->tasksRan.notify_all();
}

status_t BusLoop::Perform(const std::function<void(sd_bus* bus)>& task)
{
	if (mState->bus == nullptr)
		return B_NO_INIT;
	if (!mState->thread.joinable() || IsOwnThread()) {
		task(mState->bus);
		return B_OK;
	}
	sd_bus* bus = mState->bus;
	uint64 ticket = 0;
	{
		std::lock_guard guard(mState->lock);
		// The caller's task is captured by reference, which holds because Perform does not return
		// before it ran.
		mState->tasks.push_back([&task, bus] { task(bus); });
		ticket = ++mState->tasksPosted;
	}
	const uint64_t one = 1;
	(void)!write(mState->wakeUp, &one, sizeof(one));
	// Not a timer wait: the loop's thread runs the queue on every turn.
	std::unique_lock guard(mState->lock);
	// With 3 tasks done and tickets 4 and 5 in one batch, the count jumps to 5 and both callers go
	// on; hence the test for at least the ticket.
	mState->tasksRan.wait(guard, [this, ticket] { return mState->tasksDone >= ticket; });
	return B_OK;
}

bool BusLoop::IsOwnThread() const
{
	return mState->thread.joinable() && mState->thread.get_id() == std::this_thread::get_id();
}

void BusLoop::SetClosedHook(std::function<void()> hook)
{
	mState->closedHook = std::move(hook);
}

} // namespace BPrivate
