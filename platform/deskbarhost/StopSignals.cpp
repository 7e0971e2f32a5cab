/*
 * Keeps the stop signals blocked and takes them in one thread with sigwait(), so the hook runs as
 * ordinary code and not in a signal handler. The flags, guarded by mLock and announced through
 * mChanged, lead from the signal through onStop and the grace to a return or a forced exit.
 */
#include <StopSignals.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <pthread.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Blocking and waiting must use the same set: a signal left unblocked would take its default
// action.
sigset_t stop_signals()
{
	sigset_t signals;
	sigemptyset(&signals);
	sigaddset(&signals, SIGINT);
	sigaddset(&signals, SIGTERM);
	sigaddset(&signals, SIGHUP);
	return signals;
}

} // namespace

StopSignals::StopSignals()
{
	const sigset_t signals = stop_signals();
	pthread_sigmask(SIG_BLOCK, &signals, nullptr);
	mThread = std::thread(&StopSignals::_Run, this);
}

StopSignals::~StopSignals()
{
	{
		// mEnding is set before the kill, so the woken thread leaves without running onStop.
		// Holding the lock keeps that thread from finishing before pthread_kill() reaches it.
		std::lock_guard guard(mLock);
		mEnding = true;
		mChanged.notify_all();
		// A signal of its own ends the wait for one.
		if (!mSignalled)
			pthread_kill(mThread.native_handle(), SIGTERM);
	}
	mThread.join();
}

void StopSignals::OnStop(std::function<void()> onStop)
{
	std::unique_lock guard(mLock);
	if (!mSignalled) {
		mOnStop = std::move(onStop);
		return;
	}
	// Unlocked first, because onStop may call Stopped(), which takes mLock.
	guard.unlock();
	if (onStop)
		onStop();
}

void StopSignals::Wait()
{
	std::unique_lock guard(mLock);
	mChanged.wait(guard, [this] { return mSignalled; });
}

void StopSignals::Stopped()
{
	std::lock_guard guard(mLock);
	mStopped = true;
	mChanged.notify_all();
}

void StopSignals::_Run()
{
	const sigset_t signals = stop_signals();
	int signal = 0;
	while (sigwait(&signals, &signal) != 0) {
	}
	std::function<void()> onStop;
	{
		std::lock_guard guard(mLock);
		if (mEnding)
			return;
		mSignalled = true;
		onStop = std::move(mOnStop);
		mChanged.notify_all();
	}
	if (onStop)
		onStop();

	std::unique_lock guard(mLock);
	// 1500000 microseconds are 1.5 seconds, counted once onStop has returned, so onStop must not
	// block. A Stopped() that came earlier ends the wait at once.
	if (mChanged.wait_for(guard, std::chrono::microseconds(kGrace),
	                      [this] { return mStopped || mEnding; }))
		return;
	// An item's code holds the tray, or its start: what it holds stays
	// unsaved, and everything saved so far is whole.
	std::fprintf(stderr, "deskbar: an item does not let the tray go; stopping without it, its "
	                     "settings not saved\n");
	// _exit() neither flushes stdio nor runs destructors.
	std::fflush(stdout);
	std::fflush(stderr);
	_exit(kForcedExitStatus);
}

} // namespace BPrivate
