/*
 * Runs a message loop over a queue guarded by mQueueLock, while a separate recursive lock, built
 * on a semaphore plus owner and count, covers dispatching and the handler list. Posting copies a
 * message and queues it with a handler token; the loop resolves that token to a handler just
 * before dispatch. Quitting travels through the same queue as a special entry, so earlier messages
 * are handled first. The registry lets threads test whether a looper still exists before touching
 * it, and EndSignal lets them wait for its end.
 */
#include <Looper.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <pthread.h>

#include <AppDefs.h>
#include <Clock.h>
#include <Message.h>

#include "LooperRegistry.h"
#include "RunnerThread.h"

using BPrivate::LooperRegistry;
using BPrivate::process_clock_wait_until;

namespace {

// Lives on the stack of Run(), which stays there until the promise is fulfilled. The new thread
// must not touch it after that.
struct ThreadStart
{
	BLooper* looper;
	std::promise<thread_id> started;
};

const char* printable_name(const BHandler* handler)
{
	const char* name = handler->Name();
	return name != nullptr ? name : "(unnamed)";
}

} // namespace

void BLooper::EndSignal::Notify()
{
	std::lock_guard guard(lock);
	// The flag stays set, so a Wait() that begins after the end returns at once.
	ended = true;
	changed.notify_all();
}

void BLooper::EndSignal::Wait()
{
	std::unique_lock guard(lock);
	changed.wait(guard, [this] { return ended; });
}

BLooper::BLooper(const char* name)
    : BHandler(name), mLockSem(create_sem(1, name != nullptr ? name : "looper lock")),
      mEndSignal(std::make_shared<EndSignal>())
{
	// Registration has to come before Lock(), which refuses a looper the registry does not list.
	LooperRegistry::Default().AddLooper(this, mToken);
	// The looper is its own first handler, so CountHandlers() starts at 1 and HandlerAt(0) is the
	// looper.
	mHandlers.push_back(this);
	_SetLooper(this);
	// A new looper belongs to the thread that made it until Run() or Quit().
	Lock();
}

BLooper::~BLooper()
{
	bool loopRunsElsewhere;
	{
		std::lock_guard guard(mQueueLock);
		// Deletion during a running loop is accepted from the loop's own thread, which is how
		// _QuitFromOwnThread ends it.
		loopRunsElsewhere = mLooping && !_IsOwnThread();
	}
	if (loopRunsElsewhere) {
		// Its thread would go on dispatching into freed memory.
		fprintf(stderr, "BLooper \"%s\" deleted while its loop runs: use Quit()\n",
		        printable_name(this));
		std::abort();
	}

	// Unregistering comes first, so that new Lock() calls fail before the members are torn down.
	LooperRegistry::Default().RemoveLooper(this, mToken);
	_ReleaseRunners();
	{
		std::lock_guard guard(mQueueLock);
		for (QueuedMessage& queued : mQueue)
			delete queued.message;
		mQueue.clear();
	}
	// When Quit() is called during a dispatch, this message has already left the queue and needs
	// its own delete.
	delete mCurrentMessage;
	mCurrentMessage = nullptr;

	// Handlers are detached, not deleted. The list includes the looper itself, so the base
	// destructor finds no looper to leave.
	for (BHandler* handler : mHandlers)
		handler->_SetLooper(nullptr);
	mHandlers.clear();
	mPreferred = nullptr;

	// Wakes every thread waiting for the lock, which then fails.
	delete_sem(mLockSem);
	mEndSignal->Notify();
}

status_t BLooper::PostMessage(uint32 command)
{
	BMessage message(command);
	return PostMessage(&message);
}

status_t BLooper::PostMessage(BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	return _Post(*message, mToken);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler)
{
	BMessage message(command);
	return PostMessage(&message, handler);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// A null handler is stored as a token, so the message goes to whichever handler is preferred
	// at dispatch, not at posting.
	if (handler == nullptr)
		return _Post(*message, BPrivate::kPreferredHandlerToken);
	if (handler->Looper() != this)
		return B_MISMATCHED_VALUES;
	return _Post(*message, handler->mToken);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == B_QUIT_REQUESTED && handler == this) {
		if (QuitRequested())
			Quit();
		return;
	}
	handler->MessageReceived(message);
}

void BLooper::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const
{
	return mCurrentMessage;
}

BMessage* BLooper::DetachCurrentMessage()
{
	// Clearing the pointer hands ownership to the caller: the delete in _DispatchNext then meets
	// null and does nothing.
	BMessage* message = mCurrentMessage;
	mCurrentMessage = nullptr;
	return message;
}

bool BLooper::IsMessageWaiting() const
{
	std::lock_guard guard(mQueueLock);
	return !mQueue.empty();
}

void BLooper::AddHandler(BHandler* handler)
{
	if (handler == nullptr || handler->Looper() == this)
		return;
	if (!IsLocked()) {
		fprintf(stderr, "BLooper::AddHandler: \"%s\" must be locked\n", printable_name(this));
		return;
	}
	if (handler->Looper() != nullptr) {
		fprintf(stderr, "BLooper::AddHandler: \"%s\" already belongs to a looper\n",
		        printable_name(handler));
		return;
	}
	mHandlers.push_back(handler);
	handler->_SetLooper(this);
}

bool BLooper::RemoveHandler(BHandler* handler)
{
	// The looper cannot be removed from its own list.
	if (handler == nullptr || handler == this || handler->Looper() != this)
		return false;
	if (!IsLocked()) {
		fprintf(stderr, "BLooper::RemoveHandler: \"%s\" must be locked\n", printable_name(this));
		return false;
	}
	std::erase(mHandlers, handler);
	if (mPreferred == handler)
		mPreferred = nullptr;
	handler->_SetLooper(nullptr);
	return true;
}

int32 BLooper::CountHandlers() const
{
	return static_cast<int32>(mHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const
{
	if (index < 0 || index >= CountHandlers())
		return nullptr;
	return mHandlers[index];
}

int32 BLooper::IndexOf(BHandler* handler) const
{
	for (int32 index = 0; index < CountHandlers(); index++) {
		if (mHandlers[index] == handler)
			return index;
	}
	return -1;
}

BHandler* BLooper::PreferredHandler() const
{
	return mPreferred;
}

void BLooper::SetPreferredHandler(BHandler* handler)
{
	// A handler of another looper clears the preference instead of keeping the old one.
	mPreferred = handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

thread_id BLooper::Run()
{
	if (mRunCalled.exchange(true)) {
		fprintf(stderr, "BLooper::Run: \"%s\" is already running\n", printable_name(this));
		return mThread.load();
	}
	{
		std::lock_guard guard(mQueueLock);
		// Set before the thread exists, so that runners can be hosted and wait_for_looper_idle
		// really waits from the start.
		mLooping = true;
	}

	ThreadStart start{this, {}};
	std::future<thread_id> started = start.started.get_future();
	pthread_attr_t attributes;
	pthread_attr_init(&attributes);
	// Nobody joins a looper's thread: Quit() waits for the object's deletion.
	pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
	pthread_t thread;
	int error = pthread_create(&thread, &attributes, _ThreadEntry, &start);
	pthread_attr_destroy(&attributes);
	if (error != 0) {
		std::lock_guard guard(mQueueLock);
		mLooping = false;
		return B_NO_MORE_THREADS;
	}
	// Blocks until the thread has published its id, which also keeps start alive for as long as
	// the thread reads it.
	thread_id id = started.get();

	// The lock taken at construction is the loop's to take from now on.
	if (mOwner.load() == find_thread(nullptr))
		Unlock();
	return id;
}

void* BLooper::_ThreadEntry(void* data)
{
	ThreadStart* start = static_cast<ThreadStart*>(data);
	BLooper* looper = start->looper;
	// Stored before the loop starts, because _IsOwnThread() compares against it during the first
	// dispatch.
	looper->mThread.store(find_thread(nullptr));
	start->started.set_value(looper->mThread.load());
	looper->_Loop();
	return nullptr;
}

void BLooper::Quit()
{
	if (!IsLocked()) {
		fprintf(stderr, "BLooper::Quit: \"%s\" must be locked by the calling thread\n",
		        printable_name(this));
		// If the lock cannot be had, the looper is already gone and there is nothing left to quit.
		if (!Lock())
			return;
	}
	if (!mRunCalled.load()) {
		delete this;
		return;
	}
	// The call below does not return, so _PostQuitAndWait is reached from other threads alone.
	if (_IsOwnThread())
		_QuitFromOwnThread();
	_PostQuitAndWait();
}

bool BLooper::QuitRequested()
{
	return true;
}

bool BLooper::Lock()
{
	return _Lock(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLooper::LockWithTimeout(bigtime_t timeout)
{
	return _Lock(timeout);
}

void BLooper::Unlock()
{
	if (mOwner.load() != find_thread(nullptr)) {
		fprintf(stderr, "BLooper::Unlock: \"%s\" is not locked by the calling thread\n",
		        printable_name(this));
		return;
	}
	// fetch_sub returns the old count: going from 2 to 1 keeps the lock, and going from 1 to 0
	// frees it. The owner is cleared before the semaphore is released, or the -1 could overwrite
	// the next owner's id.
	if (mOwnerCount.fetch_sub(1) == 1) {
		mOwner.store(-1);
		release_sem(mLockSem);
	}
}

bool BLooper::IsLocked() const
{
	// The registry is asked first under its guard, so mOwner is not read from a looper that has
	// been deleted.
	auto guard = LooperRegistry::Default().Guard();
	return LooperRegistry::Default().IsLooperLocked(this) && mOwner.load() == find_thread(nullptr);
}

thread_id BLooper::LockingThread() const
{
	return mOwner.load();
}

int32 BLooper::CountLocks() const
{
	return mOwnerCount.load();
}

thread_id BLooper::Thread() const
{
	return mThread.load();
}

void BLooper::_RunLoopInCallingThread()
{
	if (mRunCalled.exchange(true)) {
		fprintf(stderr, "Run: \"%s\" is already running\n", printable_name(this));
		return;
	}
	mThread.store(find_thread(nullptr));
	// Makes the quit entry end the loop and leave the object to its owner.
	mEndsLoopOnQuit = true;
	// The constructor's lock is dropped here. Otherwise each dispatch would merely nest inside it
	// and other threads could never lock the looper.
	if (mOwner.load() == find_thread(nullptr))
		Unlock();
	{
		std::lock_guard guard(mQueueLock);
		mLooping = true;
	}
	_Loop();
	_ReleaseRunners();
	{
		std::lock_guard guard(mQueueLock);
		mLooping = false;
		mQueueChanged.notify_all();
	}
	// Wakes threads in _PostQuitAndWait, since here the object's destructor is not what ends their
	// wait.
	mEndSignal->Notify();
}

void BLooper::_EndLoop()
{
	// Holding mQueueLock keeps the loop from missing the change between testing the flag and going
	// to sleep.
	std::lock_guard guard(mQueueLock);
	mLoopEnded.store(true);
	mQueueChanged.notify_all();
}

void BLooper::_PostQuitAndWait()
{
	// The loop takes the lock before it acts on the quit, so the object
	// stays alive until the lock is released; nothing of it is touched after.
	std::shared_ptr<EndSignal> signal = mEndSignal;
	_Enqueue(nullptr, -1, true);
	// A caller holding three nested locks gives up all three; with one left, the loop would block
	// in Lock() and the wait below would never end.
	_UnlockFully();
	signal->Wait();
}

void BLooper::_Loop()
{
	while (_DispatchNext()) {
	}
}

bool BLooper::_DispatchNext()
{
	QueuedMessage next = _WaitForNextMessage();
	if (next.quit) {
		Lock();
		// An ordinary looper is deleted here and its thread exits. The lines after this serve a
		// loop that runs in its caller's thread.
		if (!mEndsLoopOnQuit)
			_QuitFromOwnThread();
		Unlock();
		_DoneDispatching();
		return false;
	}

	Lock();
	mCurrentMessage = next.message;
	// A target that no longer resolves skips the dispatch, but the message is still deleted below.
	if (BHandler* target = _ResolveTarget(next.handlerToken))
		DispatchMessage(mCurrentMessage, target);
	delete mCurrentMessage;
	mCurrentMessage = nullptr;
	Unlock();
	_DoneDispatching();
	return !mLoopEnded.load();
}

BLooper::QueuedMessage BLooper::_WaitForNextMessage()
{
	std::unique_lock guard(mQueueLock);
	for (;;) {
		// Due copies are queued before the emptiness test, so a runner whose moment has come ends
		// the wait in the same pass.
		const bigtime_t nextRunnerCopy = _PostDueRunnerCopiesLocked();
		if (!mQueue.empty() || mLoopEnded.load())
			break;
		// Without runners this is no timer wait, so tests see none.
		if (nextRunnerCopy == B_INFINITE_TIMEOUT)
			mQueueChanged.wait(guard);
		else
			(void)process_clock_wait_until(mQueueChanged, guard, nextRunnerCopy);
	}
	// Set under the same lock that guards the pop, so wait_for_looper_idle cannot see an empty
	// queue while a message is in hand.
	mDispatching = true;
	// An ended loop takes precedence over the queue, which keeps its messages. If _EndLoop() came
	// before Run(), the first pass returns here and not even B_READY_TO_RUN is dispatched.
	if (mLoopEnded.load())
		return {nullptr, -1, true};
	QueuedMessage next = mQueue.front();
	mQueue.pop_front();
	return next;
}

void BLooper::_DoneDispatching()
{
	std::lock_guard guard(mQueueLock);
	mDispatching = false;
	// Wakes wait_for_looper_idle, whose condition depends on mDispatching as well as on the queue.
	mQueueChanged.notify_all();
}

void BLooper::_Enqueue(BMessage* message, int32 handlerToken, bool quit)
{
	std::lock_guard guard(mQueueLock);
	mQueue.push_back({message, handlerToken, quit});
	mQueueChanged.notify_all();
}

status_t BLooper::_Post(const BMessage& message, int32 handlerToken)
{
	BMessage* copy = new (std::nothrow) BMessage(message);
	if (copy == nullptr)
		return B_NO_MEMORY;
	_Enqueue(copy, handlerToken);
	return B_OK;
}

BHandler* BLooper::_ResolveTarget(int32 handlerToken) const
{
	// Without a preferred handler the looper itself receives the message.
	if (handlerToken == BPrivate::kPreferredHandlerToken)
		return mPreferred != nullptr ? mPreferred : const_cast<BLooper*>(this);
	// A handler removed after the message was queued no longer gets it.
	auto guard = LooperRegistry::Default().Guard();
	BHandler* handler = LooperRegistry::Default().HandlerLocked(handlerToken);
	return handler != nullptr && handler->Looper() == this ? handler : nullptr;
}

status_t BLooper::_Lock(bigtime_t timeout)
{
	const thread_id caller = find_thread(nullptr);
	sem_id lockSem;
	{
		auto guard = LooperRegistry::Default().Guard();
		if (!LooperRegistry::Default().IsLooperLocked(this))
			return B_BAD_VALUE;
		// The owner just raises its count; waiting on the semaphore it already holds would
		// deadlock.
		if (mOwner.load() == caller) {
			mOwnerCount.fetch_add(1);
			return B_OK;
		}
		// The id is copied while the looper is known to exist, because the wait happens outside
		// the guard and the looper may be deleted during it.
		lockSem = mLockSem;
	}
	status_t status = timeout == B_INFINITE_TIMEOUT
	                      ? acquire_sem(lockSem)
	                      : acquire_sem_etc(lockSem, 1, B_RELATIVE_TIMEOUT, timeout);
	// A looper deleted while we waited has deleted its semaphore.
	if (status == B_BAD_SEM_ID)
		return B_BAD_VALUE;
	if (status != B_OK)
		return status;
	mOwner.store(caller);
	mOwnerCount.store(1);
	return B_OK;
}

void BLooper::_UnlockFully()
{
	if (mOwner.load() != find_thread(nullptr))
		return;
	// Count and owner are reset before the release, so they cannot overwrite what the next owner
	// stores.
	mOwnerCount.store(0);
	mOwner.store(-1);
	release_sem(mLockSem);
}

void BLooper::_QuitFromOwnThread()
{
	// Whatever is still queued goes with the object.
	delete this;
	// The calling frames still belong to the deleted looper, so the thread ends here instead of
	// returning into them.
	pthread_exit(nullptr);
}

bool BLooper::_IsOwnThread() const
{
	return mThread.load() == find_thread(nullptr);
}

bool BLooper::_HostRunner(BPrivate::RunnerThread* runner)
{
	std::lock_guard guard(mQueueLock);
	// mRunnersReleased closes the gap in which the runners have been let go but mLooping is still
	// true; a runner added then would be left behind.
	if (!mLooping || mLoopEnded.load() || mRunnersReleased)
		return false;
	mRunners.push_back(runner);
	// Wakes the loop so that it works out its wait again with the new runner's moment included.
	mQueueChanged.notify_all();
	return true;
}

bool BLooper::_HostsRunnerLocked(const BPrivate::RunnerThread* runner) const
{
	return std::find(mRunners.begin(), mRunners.end(), runner) != mRunners.end();
}

void BLooper::_UnhostRunnerLocked(const BPrivate::RunnerThread* runner)
{
	std::erase(mRunners, runner);
}

bigtime_t BLooper::_PostDueRunnerCopiesLocked()
{
	bigtime_t next = B_INFINITE_TIMEOUT;
	if (mRunners.empty())
		return next;
	const bigtime_t now = system_time();
	bool posted = false;
	for (BPrivate::RunnerThread* runner : mRunners) {
		int32 handlerToken = -1;
		if (BMessage* copy = runner->TakeDueCopyLocked(now, &handlerToken)) {
			mQueue.push_back({copy, handlerToken, false});
			posted = true;
		}
		// Read after the due copy was taken, so it reflects the following send. Moments of 500 and
		// 300 give 300, and with no runners the result stays infinite.
		next = std::min(next, runner->NextSendLocked());
	}
	if (posted)
		mQueueChanged.notify_all();
	return next;
}

void BLooper::_ReleaseRunners()
{
	std::vector<BPrivate::RunnerThread*> released;
	{
		std::lock_guard guard(mQueueLock);
		mRunnersReleased = true;
		// The swap empties the list under the lock, while LeaveHost() is called on the taken
		// runners after the lock is released.
		released.swap(mRunners);
	}
	for (BPrivate::RunnerThread* runner : released)
		runner->LeaveHost();
}

namespace BPrivate {

void wait_for_looper_idle(BLooper* looper)
{
	std::unique_lock guard(looper->mQueueLock);
	looper->mQueueChanged.wait(guard, [looper] {
		// An empty queue is not enough, because the last message may still be in its handler;
		// mDispatching covers that time.
		return !looper->mLooping || (looper->mQueue.empty() && !looper->mDispatching);
	});
}

} // namespace BPrivate
