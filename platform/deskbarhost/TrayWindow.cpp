/*
 * Runs other threads' tasks in the window's thread by posting messages that carry heap pointers.
 * Perform() waits for its task through a shared WaitedTask, whose state is guarded by mWaitLock;
 * PerformLater() hands its task over and returns.
 */
#include <TrayWindow.h>

#include <Message.h>
#include <TrayView.h>

#include <chrono>
#include <memory>

namespace BPrivate {

namespace {

enum : uint32 {
	kPerformTask = 'DBpf',
	kPerformLaterTask = 'DBpl',
};

constexpr char kTaskField[] = "task";

constexpr uint32 kTrayFlags = B_NOT_MOVABLE | B_NOT_CLOSABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE |
                              B_NOT_RESIZABLE | B_AVOID_FRONT | B_AVOID_FOCUS |
                              B_WILL_ACCEPT_FIRST_CLICK;

} // namespace

// Goes from kQueued to kRunning to kDone, or from kQueued to kGivenUp. A task that has begun can
// no longer be given up.
struct TrayWindow::WaitedTask
{
	enum class State { kQueued, kRunning, kDone, kGivenUp };

	// The caller's, valid while it waits: read only once running.
	const std::function<void()>* task;
	State state = State::kQueued;
};

TrayWindow::TrayWindow(BRect frame)
    : BWindow(frame, kTitle, B_NO_BORDER_WINDOW_LOOK, B_FLOATING_ALL_WINDOW_FEEL, kTrayFlags,
              B_ALL_WORKSPACES),
      mTray(new TrayView(Bounds()))
{
	AddChild(mTray);
}

void TrayWindow::MessageReceived(BMessage* message)
{
	void* pointer = nullptr;
	switch (message->what) {
	case kPerformTask:
		if (message->FindPointer(kTaskField, &pointer) == B_OK) {
			// Takes over the message's own reference, which goes when this case ends.
			std::unique_ptr<std::shared_ptr<WaitedTask>> waited(
			    static_cast<std::shared_ptr<WaitedTask>*>(pointer));
			_Run(*waited);
		}
		break;
	case kPerformLaterTask:
		if (message->FindPointer(kTaskField, &pointer) == B_OK) {
			std::unique_ptr<std::function<void()>> task(
			    static_cast<std::function<void()>*>(pointer));
			(*task)();
		}
		break;
	default:
		BWindow::MessageReceived(message);
		break;
	}
}

status_t TrayWindow::Perform(const std::function<void()>& task)
{
	return Perform(task, B_INFINITE_TIMEOUT);
}

status_t TrayWindow::Perform(const std::function<void()>& task, bigtime_t timeout)
{
	// The window's own thread would wait for itself, and without a running thread nobody would
	// take the message, so the task runs here and the timeout plays no part.
	if (IsOwnThread() || Thread() < 0) {
		Lock();
		task();
		Unlock();
		return B_OK;
	}

	// Shared with the queued message, which may outlive a wait given up.
	auto waited = std::make_shared<WaitedTask>();
	waited->task = &task;
	auto carried = std::make_unique<std::shared_ptr<WaitedTask>>(waited);
	BMessage message(kPerformTask);
	message.AddPointer(kTaskField, carried.get());
	const status_t status = PostMessage(&message);
	if (status != B_OK)
		return status;
	// From here on the handler deletes the pointer; until the post succeeded, carried did.
	carried.release();

	using State = WaitedTask::State;
	const bool bounded = timeout != B_INFINITE_TIMEOUT;
	// Real time: the window's thread is held, if at all, by an item's code,
	// which no clock of ours moves on.
	const auto giveUp =
	    std::chrono::steady_clock::now() + std::chrono::microseconds(bounded ? timeout : 0);
	std::unique_lock guard(mWaitLock);
	// A task that has begun is waited for without limit, since it may use the caller's locals.
	// With a timeout of 500000 and a held window, half a second passes, the state becomes
	// kGivenUp, and the message handled later skips the task.
	while (waited->state != State::kDone) {
		const bool begun = waited->state == State::kRunning;
		if (!begun && bounded && mAbandoned) {
			waited->state = State::kGivenUp;
			return B_CANCELED;
		}
		if (begun || !bounded) {
			mWaitChanged.wait(guard);
			continue;
		}
		// The task may have begun just as the time ran out, so the state is checked again before
		// giving up.
		if (mWaitChanged.wait_until(guard, giveUp) == std::cv_status::timeout &&
		    waited->state == State::kQueued) {
			waited->state = State::kGivenUp;
			return B_TIMED_OUT;
		}
	}
	return B_OK;
}

void TrayWindow::AbandonWaits()
{
	std::lock_guard guard(mWaitLock);
	// Ends only waits with a timeout whose task has not begun. The flag stays set, so later ones
	// are cancelled too.
	mAbandoned = true;
	mWaitChanged.notify_all();
}

void TrayWindow::_Run(const std::shared_ptr<WaitedTask>& waited)
{
	using State = WaitedTask::State;
	{
		std::lock_guard guard(mWaitLock);
		if (waited->state == State::kGivenUp)
			return;
		// Wakes the waiting caller, so that it drops its time limit. The task itself runs without
		// mWaitLock, leaving other callers free to give up meanwhile.
		waited->state = State::kRunning;
		mWaitChanged.notify_all();
	}
	(*waited->task)();
	std::lock_guard guard(mWaitLock);
	waited->state = State::kDone;
	mWaitChanged.notify_all();
}

status_t TrayWindow::PerformLater(std::function<void()> task)
{
	// The task is moved to the heap because the caller does not wait. If posting fails it is
	// deleted here without running.
	auto owned = std::make_unique<std::function<void()>>(std::move(task));
	BMessage message(kPerformLaterTask);
	message.AddPointer(kTaskField, owned.get());
	const status_t status = PostMessage(&message);
	if (status == B_OK)
		owned.release();
	return status;
}

bool TrayWindow::IsOwnThread() const
{
	// find_thread(nullptr) gives the calling thread.
	return Thread() >= 0 && Thread() == find_thread(nullptr);
}

} // namespace BPrivate
