// Counts input events on their way to windows, so whoever injected them can
// wait until every one has been handled (or dropped with its window).
#ifndef _INPUT_LATCH_H
#define _INPUT_LATCH_H

#include <SupportDefs.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

class InputLatch
{
public:
	void Add()
	{
		std::lock_guard guard(mLock);
		mPending++;
	}

	void Done()
	{
		std::lock_guard guard(mLock);
		if (mPending > 0 && --mPending == 0)
			mChanged.notify_all();
	}

	// Waits for the windows' threads, not for time: nothing to do with the clock.
	void Wait()
	{
		std::unique_lock guard(mLock);
		mChanged.wait(guard, [this] { return mPending == 0; });
	}

private:
	std::mutex mLock;
	std::condition_variable mChanged;
	int32 mPending = 0;
};

} // namespace BPrivate

#endif // _INPUT_LATCH_H
