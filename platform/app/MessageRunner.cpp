/*
 * Checks a runner's arguments, leaves the timed posting to a RunnerThread, and lists those objects
 * process-wide so that sync_message_runners can wait for each in turn. When _Init refuses the
 * arguments, mThread stays null, and SetInterval and GetInfo return the init status instead.
 */
#include <MessageRunner.h>

#include <list>
#include <mutex>

#include <Message.h>

#include "RunnerThread.h"

namespace {

constexpr int32 kUnlimited = -1;

bool is_valid_count(int32 count)
{
	return count > 0 || count == kUnlimited;
}

} // namespace

namespace BPrivate {

namespace {

class RunnerList
{
public:
	static RunnerList& Default()
	{
		// Not deleted, so a runner destroyed during static destruction can still take itself off
		// the list.
		static RunnerList* list = new RunnerList;
		return *list;
	}

	void Add(RunnerThread* runner)
	{
		std::lock_guard guard(mLock);
		mRunners.push_back(runner);
	}

	void Remove(RunnerThread* runner)
	{
		std::lock_guard guard(mLock);
		mRunners.remove(runner);
	}

	void SyncAll(bigtime_t now)
	{
		// Held through the waits, so that a runner's destructor blocks in Remove instead of
		// deleting an object still being waited for. New runners block in Add meanwhile.
		std::lock_guard guard(mLock);
		for (RunnerThread* runner : mRunners)
			runner->WaitUntilSentAllDueBy(now);
	}

private:
	std::mutex mLock;
	std::list<RunnerThread*> mRunners;
};

} // namespace

void sync_message_runners()
{
	RunnerList::Default().SyncAll(system_time());
}

} // namespace BPrivate

using BPrivate::RunnerList;

BMessageRunner::BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
                               int32 count)
{
	_Init(target, message, interval, count);
}

BMessageRunner::BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
                               int32 count)
{
	_Init(target, &message, interval, count);
}

BMessageRunner::~BMessageRunner()
{
	// Must come before mThread is destroyed, or SyncAll could follow a dangling pointer.
	if (mThread)
		RunnerList::Default().Remove(mThread.get());
}

status_t BMessageRunner::InitCheck() const
{
	return mInitStatus;
}

status_t BMessageRunner::SetInterval(bigtime_t interval)
{
	return mThread ? mThread->SetInterval(interval) : mInitStatus;
}

status_t BMessageRunner::SetCount(int32 count)
{
	if (!is_valid_count(count))
		return B_BAD_VALUE;
	return mThread ? mThread->SetCount(count) : mInitStatus;
}

status_t BMessageRunner::GetInfo(bigtime_t* interval, int32* count) const
{
	return mThread ? mThread->GetInfo(interval, count) : mInitStatus;
}

void BMessageRunner::_Init(BMessenger target, const BMessage* message, bigtime_t interval,
                           int32 count)
{
	// IsTargetLocal looks only at the stored looper token, so a target that has since gone away
	// still passes here.
	if (message == nullptr || !is_valid_count(count) || !target.IsTargetLocal()) {
		mInitStatus = B_BAD_VALUE;
		return;
	}
	mThread = std::make_unique<BPrivate::RunnerThread>(target, *message, interval, count);
	RunnerList::Default().Add(mThread.get());
	mInitStatus = B_OK;
}
