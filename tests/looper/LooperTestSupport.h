// Small pieces the looper tests share: a handler that records what it
// receives and a looper that reports its deletion.
#ifndef LOOPER_TEST_SUPPORT_H
#define LOOPER_TEST_SUPPORT_H

#include <chrono>
#include <future>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

// Records a copy of every message it receives, the thread it ran on and
// whether that thread held the looper's lock.
class RecordingHandler : public BHandler
{
public:
	explicit RecordingHandler(const char* name = "recorder") : BHandler(name) {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard guard(mLock);
		mMessages.push_back(*message);
		mThreads.push_back(find_thread(nullptr));
		mLockedDuringDispatch.push_back(Looper() != nullptr && Looper()->IsLocked());
	}

	std::vector<uint32> Codes() const
	{
		std::lock_guard guard(mLock);
		std::vector<uint32> codes;
		for (const BMessage& message : mMessages)
			codes.push_back(message.what);
		return codes;
	}

	std::vector<BMessage> Messages() const
	{
		std::lock_guard guard(mLock);
		return mMessages;
	}

	std::vector<thread_id> Threads() const
	{
		std::lock_guard guard(mLock);
		return mThreads;
	}

	std::vector<bool> LockedDuringDispatch() const
	{
		std::lock_guard guard(mLock);
		return mLockedDuringDispatch;
	}

private:
	mutable std::mutex mLock;
	std::vector<BMessage> mMessages;
	std::vector<thread_id> mThreads;
	std::vector<bool> mLockedDuringDispatch;
};

// A looper that tells, through a promise, which thread deleted it.
class ObservedLooper : public BLooper
{
public:
	explicit ObservedLooper(const char* name = "observed") : BLooper(name) {}
	~ObservedLooper() override { mDeleted.set_value(find_thread(nullptr)); }

	std::future<thread_id> Deletion() { return mDeleted.get_future(); }

private:
	std::promise<thread_id> mDeleted;
};

inline bool is_ready(std::future<thread_id>& future)
{
	return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

#endif // LOOPER_TEST_SUPPORT_H
