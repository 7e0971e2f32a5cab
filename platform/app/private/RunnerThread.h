// What keeps a message runner going: its interval, the copies still to send
// and the moment of the next one. While the target's looper runs its loop,
// the looper posts the copies from that loop (the runner is hosted there and
// its state is guarded by the looper's queue lock); otherwise, and from the
// moment the looper's loop ends, a thread of the runner's own waits for each
// moment on the process clock.
//
// Lock order: the runner's lock, then the looper registry's, then the host
// looper's queue lock.
#ifndef _RUNNER_THREAD_H
#define _RUNNER_THREAD_H

#include <condition_variable>
#include <mutex>
#include <thread>

#include <Message.h>
#include <Messenger.h>

class BLooper;

namespace BPrivate {

class RunnerThread
{
public:
	RunnerThread(const BMessenger& target, const BMessage& message, bigtime_t interval,
	             int32 count);
	~RunnerThread();

	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	status_t GetInfo(bigtime_t* interval, int32* count) const;
	// Returns once every copy due by now is queued at the target.
	void WaitUntilSentAllDueBy(bigtime_t now);

	// For the host looper, with its queue lock held. The moment of the next
	// copy, B_INFINITE_TIMEOUT once the last is sent.
	bigtime_t NextSendLocked() const;
	// A copy to queue for the handler with that token when one is due by
	// now, else null; the next moment moves on.
	BMessage* TakeDueCopyLocked(bigtime_t now, int32* handlerToken);
	// The host no longer lists the runner and holds none of its locks: the
	// runner goes on in a thread of its own.
	void LeaveHost();

private:
	// Runs action(host, lock) with the state's guard held: host is the
	// looper whose queue lock is held, or null when the runner's own lock
	// (lock) guards the state.
	template <typename Action> void _WithState(Action action) const;
	void _Loop();
	void _SendAndReschedule();
	void _Reschedule(bigtime_t now);
	bool _IsFinished() const { return mRemaining == 0; }

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	const BMessenger mTarget;
	const BMessage mMessage;
	bigtime_t mInterval;
	int32 mRemaining;
	bigtime_t mNextSend;
	bool mStopping = false;
	// Guarded by mLock.
	bool mHosted = false;
	std::thread mThread;
};

} // namespace BPrivate

#endif // _RUNNER_THREAD_H
