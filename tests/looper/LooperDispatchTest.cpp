// What the loop delivers, to whom, in which order, and with which lock.
#include <gtest/gtest.h>

#include <Looper.h>
#include <Message.h>

#include "LooperTestSupport.h"

namespace {

constexpr uint32 kCode = 'code';
constexpr uint32 kKeep = 'keep';
constexpr const char* kValueField = "value";

// Passes what the looper itself receives to a recorder of its own, so a test can tell it apart
// from what went to the handler.
class RecordingLooper : public BLooper
{
public:
	RecordingLooper() : BLooper("recording looper") {}
	void MessageReceived(BMessage* message) override { mRecorder.MessageReceived(message); }

	RecordingHandler mRecorder;
};

// Checks the current message and, for kKeep, takes it over.
class DetachingHandler : public BHandler
{
public:
	void MessageReceived(BMessage* message) override
	{
		// Compares addresses: the current message must be the very object passed to the hook, not
		// a copy.
		mWasCurrent = Looper()->CurrentMessage() == message;
		if (message->what == kKeep)
			mKept = Looper()->DetachCurrentMessage();
	}

	bool mWasCurrent = false;
	BMessage* mKept = nullptr;
};

class LooperDispatchTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		mLooper = new RecordingLooper;
		// A new looper is locked by the thread that made it, so the handler can be added here. Run
		// gives up that lock.
		mLooper->AddHandler(&mHandler);
		mLooper->Run();
	}

	void TearDown() override
	{
		// Quit must be called with the lock held, and it deletes the looper, so there is no delete
		// here.
		ASSERT_TRUE(mLooper->Lock());
		mLooper->Quit();
	}

	// Messages are handled in the looper's thread, so a test calls this before it reads what was
	// recorded.
	void WaitForIdle() { BPrivate::wait_for_looper_idle(mLooper); }

	RecordingLooper* mLooper = nullptr;
	RecordingHandler mHandler;
};

TEST_F(LooperDispatchTest, DeliversInPostingOrderInTheLoopersThreadWithTheLockHeld)
{
	const std::vector<uint32> codes = {'one ', 'two ', 'thre', 'four'};
	for (uint32 code : codes)
		ASSERT_EQ(B_OK, mLooper->PostMessage(code, &mHandler));
	WaitForIdle();

	EXPECT_EQ(codes, mHandler.Codes());
	// One entry for each message, all with the looper's thread id.
	EXPECT_EQ(std::vector<thread_id>(codes.size(), mLooper->Thread()), mHandler.Threads());
	EXPECT_EQ(std::vector<bool>(codes.size(), true), mHandler.LockedDuringDispatch());
}

TEST_F(LooperDispatchTest, PostMessageTargetsTheLooperItsPreferredHandlerOrTheGivenHandler)
{
	struct Case
	{
		const char* name;
		bool preferHandler;
		status_t (*post)(BLooper*, BHandler*);
		bool toHandler;
	};
	// The preferred handler counts only when a null handler is passed. Without a handler argument
	// the message goes to the looper, even when a handler is preferred, as the second row shows.
	const Case cases[] = {
	    {"code alone", false, [](BLooper* l, BHandler*) { return l->PostMessage(kCode); }, false},
	    {"message alone", true,
	     [](BLooper* l, BHandler*) {
		     BMessage message(kCode);
		     return l->PostMessage(&message);
	     },
	     false},
	    {"null handler, no preferred", false,
	     [](BLooper* l, BHandler*) { return l->PostMessage(kCode, nullptr); }, false},
	    {"null handler, preferred", true,
	     [](BLooper* l, BHandler*) { return l->PostMessage(kCode, nullptr); }, true},
	    {"given handler", false, [](BLooper* l, BHandler* h) { return l->PostMessage(kCode, h); },
	     true},
	};
	// The recorders are not cleared between rows, so these are running totals: three for the
	// looper and two for the handler at the end.
	size_t toHandler = 0;
	size_t toLooper = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(mLooper->Lock());
		mLooper->SetPreferredHandler(c.preferHandler ? &mHandler : nullptr);
		mLooper->Unlock();
		ASSERT_EQ(B_OK, c.post(mLooper, &mHandler));
		WaitForIdle();
		(c.toHandler ? toHandler : toLooper)++;
		EXPECT_EQ(toHandler, mHandler.Codes().size());
		EXPECT_EQ(toLooper, mLooper->mRecorder.Codes().size());
	}
}

TEST_F(LooperDispatchTest, RefusesNullMessagesAndHandlersOfOtherLoopers)
{
	// Belongs to no looper, so a message for it is refused when it is posted and never queued.
	BHandler stranger("stranger");
	BMessage message(kCode);
	EXPECT_EQ(B_MISMATCHED_VALUES, mLooper->PostMessage(&message, &stranger));
	EXPECT_EQ(B_MISMATCHED_VALUES, mLooper->PostMessage(kCode, &stranger));
	EXPECT_EQ(B_BAD_VALUE, mLooper->PostMessage(nullptr));
}

TEST_F(LooperDispatchTest, PostsACopySoLaterChangesDoNotReachTheHandler)
{
	BMessage message(kCode);
	message.AddInt32(kValueField, 1);
	// The held lock keeps the loop from dispatching until the original holds 2. Receiving 1 then
	// proves that the copy was made when the message was posted.
	ASSERT_TRUE(mLooper->Lock());
	ASSERT_EQ(B_OK, mLooper->PostMessage(&message, &mHandler));
	message.ReplaceInt32(kValueField, 2);
	mLooper->Unlock();
	WaitForIdle();

	std::vector<BMessage> received = mHandler.Messages();
	ASSERT_EQ(1u, received.size());
	int32 value = 0;
	EXPECT_EQ(B_OK, received[0].FindInt32(kValueField, &value));
	EXPECT_EQ(1, value);
}

TEST_F(LooperDispatchTest, AHandlerRemovedWhileItsMessageWaitsDoesNotGetIt)
{
	// Without the lock the loop could deliver the message before the handler is removed.
	ASSERT_TRUE(mLooper->Lock());
	mLooper->PostMessage(kCode, &mHandler);
	EXPECT_TRUE(mLooper->RemoveHandler(&mHandler));
	mLooper->Unlock();
	WaitForIdle();

	EXPECT_TRUE(mHandler.Codes().empty());
	EXPECT_EQ(nullptr, mHandler.Looper());
}

TEST_F(LooperDispatchTest, KeepsItsHandlerListAndRefusesWrongRemovals)
{
	ASSERT_TRUE(mLooper->Lock());
	// The looper is a handler of its own and comes first in the list: itself at 0, mHandler at 1.
	EXPECT_EQ(2, mLooper->CountHandlers());
	EXPECT_EQ(mLooper, mLooper->HandlerAt(0));
	EXPECT_EQ(1, mLooper->IndexOf(&mHandler));
	EXPECT_EQ(mLooper, mHandler.Looper());

	BHandler stranger("stranger");
	// A looper cannot be taken out of its own list.
	EXPECT_FALSE(mLooper->RemoveHandler(mLooper));
	EXPECT_FALSE(mLooper->RemoveHandler(&stranger));
	EXPECT_FALSE(mLooper->RemoveHandler(nullptr));
	{
		BHandler shortLived("short-lived");
		mLooper->AddHandler(&shortLived);
		EXPECT_EQ(3, mLooper->CountHandlers());
	}
	// The destroyed handler took itself out.
	EXPECT_EQ(2, mLooper->CountHandlers());
	// With two handlers, index 2 is one past the end.
	EXPECT_EQ(nullptr, mLooper->HandlerAt(2));
	mLooper->Unlock();
}

TEST(LooperCurrentMessage, IsTheDispatchedOneAndSurvivesTheDispatchWhenDetached)
{
	DetachingHandler handler;
	BLooper* looper = new BLooper("detaching");
	looper->AddHandler(&handler);
	BMessage message(kKeep);
	message.AddInt32(kValueField, 7);
	// The loop has not started, so nothing can take the posted message away between these checks.
	EXPECT_FALSE(looper->IsMessageWaiting());
	looper->PostMessage(&message, &handler);
	EXPECT_TRUE(looper->IsMessageWaiting());
	looper->Run();
	BPrivate::wait_for_looper_idle(looper);

	EXPECT_TRUE(handler.mWasCurrent);
	ASSERT_NE(nullptr, handler.mKept);
	EXPECT_EQ(kKeep, handler.mKept->what);
	int32 value = 0;
	EXPECT_EQ(B_OK, handler.mKept->FindInt32(kValueField, &value));
	EXPECT_EQ(7, value);
	// Detaching made the test the owner of the message.
	delete handler.mKept;
	// The looper has to go before the handler, a local object that is still in its list.
	ASSERT_TRUE(looper->Lock());
	looper->Quit();
}

} // namespace
