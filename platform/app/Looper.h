// A looper: a thread of its own that takes messages from a FIFO queue and
// dispatches each to its target handler with the looper locked.
//
// The lock is recursive per thread. A new looper is locked by the thread that
// constructs it; Run() gives that lock up once the thread is started, and
// Quit() before Run() deletes it in the caller's thread. Quit() is the only
// way to end a running looper: from its own thread it deletes the object and
// ends the thread, so it never returns; from another thread it releases all
// of the caller's nested locks, lets the thread process what is queued, and
// returns once the object has been deleted.
#ifndef _LOOPER_H
#define _LOOPER_H

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <Handler.h>
#include <OS.h>

class BLooper;
class BMessage;

namespace BPrivate {
class RunnerThread;
void wait_for_looper_idle(BLooper* looper);
} // namespace BPrivate

class BLooper : public BHandler
{
public:
	BLooper(const char* name = nullptr);
	// Delete only a looper that was never Run(); a running one ends with Quit().
	virtual ~BLooper();

	// Messages are copied; the caller keeps its own. The one-argument forms
	// target the looper itself, a null handler the preferred handler.
	status_t PostMessage(uint32 command);
	status_t PostMessage(BMessage* message);
	status_t PostMessage(uint32 command, BHandler* handler);
	status_t PostMessage(BMessage* message, BHandler* handler);

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);

	// The message being dispatched, owned by the looper until the dispatch
	// returns unless it is detached.
	BMessage* CurrentMessage() const;
	BMessage* DetachCurrentMessage();
	bool IsMessageWaiting() const;

	// The looper needs its lock held to change its handlers.
	void AddHandler(BHandler* handler);
	bool RemoveHandler(BHandler* handler);
	int32 CountHandlers() const;
	BHandler* HandlerAt(int32 index) const;
	int32 IndexOf(BHandler* handler) const;

	BHandler* PreferredHandler() const;
	void SetPreferredHandler(BHandler* handler);

	// Starts the looper's thread and returns its id.
	virtual thread_id Run();
	virtual void Quit();
	// Called for B_QUIT_REQUESTED sent to the looper; true lets it quit.
	virtual bool QuitRequested();

	// Lock, LockWithTimeout and IsLocked look the looper up in the process's
	// list of loopers before they touch it, so one deleted meanwhile, also
	// while the caller waits for its lock, makes Lock() false and
	// LockWithTimeout() B_BAD_VALUE. Code that may outlive the looper keeps a
	// BMessenger and uses LockTarget(). The timeout runs on the process clock:
	// B_TIMED_OUT when it expires; a timeout <= 0 never waits (B_WOULD_BLOCK).
	bool Lock();
	status_t LockWithTimeout(bigtime_t timeout);
	void Unlock();
	// True when the calling thread holds the lock.
	bool IsLocked() const;
	thread_id LockingThread() const;
	int32 CountLocks() const;

	thread_id Thread() const;

protected:
	// BApplication runs the loop in the thread that calls its Run(); a quit
	// then ends the loop instead of deleting the object.
	void _RunLoopInCallingThread();
	// The loop stops after the current dispatch; before Run(), the coming
	// Run() returns at once.
	void _EndLoop();
	// Waits, without the caller's locks, for the loop to stop or the object
	// to be deleted, whichever the quit brings about.
	void _PostQuitAndWait();

private:
	friend class BMessenger;
	friend class BPrivate::RunnerThread;
	friend void BPrivate::wait_for_looper_idle(BLooper* looper);

	struct QueuedMessage
	{
		BMessage* message;
		int32 handlerToken;
		bool quit;
	};

	// Outlives the looper, for threads that wait in Quit() for its end.
	struct EndSignal
	{
		std::mutex lock;
		std::condition_variable changed;
		bool ended = false;
		void Notify();
		void Wait();
	};

	static void* _ThreadEntry(void* looper);
	void _Loop();
	bool _DispatchNext();
	QueuedMessage _WaitForNextMessage();
	void _DoneDispatching();
	void _Enqueue(BMessage* message, int32 handlerToken, bool quit = false);
	status_t _Post(const BMessage& message, int32 handlerToken);
	BHandler* _ResolveTarget(int32 handlerToken) const;
	status_t _Lock(bigtime_t timeout);
	void _UnlockFully();
	[[noreturn]] void _QuitFromOwnThread();
	bool _IsOwnThread() const;

	// Message runners aimed at this looper while its loop runs post from the
	// loop itself, which waits for the earliest of their moments: a tick
	// then wakes one thread, not a runner's and then the looper's. Each
	// hosted runner's state is guarded by mQueueLock.
	bool _HostRunner(BPrivate::RunnerThread* runner);
	// With mQueueLock held: whether the runner is still hosted here.
	bool _HostsRunnerLocked(const BPrivate::RunnerThread* runner) const;
	void _UnhostRunnerLocked(const BPrivate::RunnerThread* runner);
	// With mQueueLock held: queues the copies due by now; returns the
	// earliest moment a hosted runner posts next.
	bigtime_t _PostDueRunnerCopiesLocked();
	// The loop is ending: each hosted runner goes on with a thread of its own.
	void _ReleaseRunners();

	sem_id mLockSem;
	std::atomic<thread_id> mOwner{-1};
	std::atomic<int32> mOwnerCount{0};

	mutable std::mutex mQueueLock;
	std::condition_variable mQueueChanged;
	std::deque<QueuedMessage> mQueue;
	bool mDispatching = false;
	bool mLooping = false;
	std::vector<BPrivate::RunnerThread*> mRunners;
	bool mRunnersReleased = false;

	BMessage* mCurrentMessage = nullptr;
	std::vector<BHandler*> mHandlers;
	BHandler* mPreferred = nullptr;

	std::atomic<bool> mRunCalled{false};
	bool mEndsLoopOnQuit = false;
	std::atomic<bool> mLoopEnded{false};
	std::atomic<thread_id> mThread{-1};
	std::shared_ptr<EndSignal> mEndSignal;
};

// Platform-private, not part of the classic API: for tests and the
// platform's own code that drive loopers on the virtual clock.
namespace BPrivate {

// Blocks until the looper's queue is empty and its thread waits for the next
// message; returns at once for a looper whose loop is not running.
void wait_for_looper_idle(BLooper* looper);

} // namespace BPrivate

#endif // _LOOPER_H
