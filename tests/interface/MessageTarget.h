// A target for what menus and alerts send: a handler that keeps a copy of
// every message its looper hands it, in a looper of its own.
#ifndef CALIDRA_TESTS_MESSAGE_TARGET_H
#define CALIDRA_TESTS_MESSAGE_TARGET_H

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

class RecordingHandler : public BHandler
{
public:
	RecordingHandler() : BHandler("recorder") {}

	void MessageReceived(BMessage* message) override
	{
		std::lock_guard guard(mLock);
		mReceived.push_back(*message);
	}

	std::vector<BMessage> Received()
	{
		std::lock_guard guard(mLock);
		return mReceived;
	}

private:
	std::mutex mLock;
	std::vector<BMessage> mReceived;
};

class MessageTarget
{
public:
	MessageTarget() : mLooper(new BLooper("target")), mHandler(new RecordingHandler())
	{
		mLooper->AddHandler(mHandler);
		mLooper->Run();
	}

	~MessageTarget()
	{
		EXPECT_TRUE(mLooper->Lock());
		mLooper->RemoveHandler(mHandler);
		mLooper->Quit();
		delete mHandler;
	}

	MessageTarget(const MessageTarget&) = delete;
	MessageTarget& operator=(const MessageTarget&) = delete;

	BLooper* Looper() const { return mLooper; }
	RecordingHandler* Handler() const { return mHandler; }

	// What arrived, once the looper has handled everything sent so far.
	std::vector<BMessage> Delivered() const
	{
		BPrivate::wait_for_looper_idle(mLooper);
		return mHandler->Received();
	}

	std::vector<uint32> Commands() const
	{
		std::vector<uint32> commands;
		for (const BMessage& message : Delivered())
			commands.push_back(message.what);
		return commands;
	}

private:
	BLooper* mLooper;
	RecordingHandler* mHandler;
};

#endif // CALIDRA_TESTS_MESSAGE_TARGET_H
