#include <TrayWindow.h>

#include <Message.h>
#include <TrayView.h>

#include <condition_variable>
#include <memory>
#include <mutex>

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

struct WaitedTask
{
	const std::function<void()>* task;
	std::mutex lock;
	std::condition_variable doneChanged;
	bool done = false;
};

} // namespace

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
			WaitedTask* waited = static_cast<WaitedTask*>(pointer);
			(*waited->task)();
			std::lock_guard guard(waited->lock);
			waited->done = true;
			waited->doneChanged.notify_all();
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
	if (IsOwnThread() || Thread() < 0) {
		Lock();
		task();
		Unlock();
		return B_OK;
	}

	WaitedTask waited;
	waited.task = &task;
	BMessage message(kPerformTask);
	message.AddPointer(kTaskField, &waited);
	const status_t status = PostMessage(&message);
	if (status != B_OK)
		return status;
	// Not a timer wait: the window's thread is alive and answers.
	std::unique_lock guard(waited.lock);
	waited.doneChanged.wait(guard, [&waited] { return waited.done; });
	return B_OK;
}

status_t TrayWindow::PerformLater(std::function<void()> task)
{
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
	return Thread() >= 0 && Thread() == find_thread(nullptr);
}

} // namespace BPrivate
