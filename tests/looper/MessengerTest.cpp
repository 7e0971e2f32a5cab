// Messengers to handlers and loopers, and what they do once the target is gone.
#include <gtest/gtest.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include "LooperTestSupport.h"

namespace {

constexpr uint32 kCode = 'code';

// Offers one handler inside a running looper, a second running looper without it, and a handler in
// no looper, enough to form both matching and mismatched pairs.
class MessengerTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		mLooper = new BLooper("target");
		mLooper->AddHandler(&mHandler);
		mLooper->Run();
		mOther = new BLooper("other");
		mOther->Run();
	}

	void TearDown() override
	{
		// The null check skips a target that QuitTarget has already ended. After a successful
		// Lock, Quit deletes the looper, so no Unlock follows.
		for (BLooper* looper : {mLooper, mOther}) {
			if (looper != nullptr && looper->Lock())
				looper->Quit();
		}
	}

	void QuitTarget()
	{
		ASSERT_TRUE(mLooper->Lock());
		mLooper->Quit();
		// The looper is deleted by now, and clearing the pointer keeps TearDown from locking it.
		mLooper = nullptr;
	}

	BLooper* mLooper = nullptr;
	BLooper* mOther = nullptr;
	RecordingHandler mHandler;
	BHandler mLoose{"loose"};
};

TEST_F(MessengerTest, ConstructionChecksThatHandlerAndLooperBelongTogether)
{
	struct Case
	{
		const char* name;
		const BHandler* handler;
		const BLooper* looper;
		status_t expected;
	};
	const Case cases[] = {
	    {"handler", &mHandler, nullptr, B_OK},
	    {"handler and its looper", &mHandler, mLooper, B_OK},
	    {"looper alone", nullptr, mLooper, B_OK},
	    {"handler and another looper", &mHandler, mOther, B_MISMATCHED_VALUES},
	    {"handler in no looper", &mLoose, nullptr, B_MISMATCHED_VALUES},
	    {"nothing", nullptr, nullptr, B_BAD_VALUE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		// A value that no case expects, so a constructor that failed to write its result would be
		// noticed.
		status_t result = 1;
		BMessenger messenger(c.handler, c.looper, &result);
		EXPECT_EQ(c.expected, result);
		EXPECT_EQ(c.expected == B_OK, messenger.IsValid());
	}
}

TEST_F(MessengerTest, SendsACopyToTheHandlerAndNamesItsTarget)
{
	BMessenger messenger(&mHandler);
	BMessage message(kCode);
	ASSERT_EQ(B_OK, messenger.SendMessage(&message));
	ASSERT_EQ(B_OK, messenger.SendMessage('more'));
	BPrivate::wait_for_looper_idle(mLooper);

	EXPECT_EQ((std::vector<uint32>{kCode, 'more'}), mHandler.Codes());
	BLooper* looper = nullptr;
	EXPECT_EQ(&mHandler, messenger.Target(&looper));
	EXPECT_EQ(mLooper, looper);
	// Naming the handler's own looper makes no difference to equality, but a messenger to the
	// looper itself is a different target.
	EXPECT_EQ(BMessenger(&mHandler, mLooper), messenger);
	EXPECT_NE(BMessenger(nullptr, mLooper), messenger);
}

TEST_F(MessengerTest, ALooperMessengerReachesThePreferredHandler)
{
	ASSERT_TRUE(mLooper->Lock());
	mLooper->SetPreferredHandler(&mHandler);
	mLooper->Unlock();
	BMessenger messenger(nullptr, mLooper);
	ASSERT_EQ(B_OK, messenger.SendMessage(kCode));
	BPrivate::wait_for_looper_idle(mLooper);

	EXPECT_EQ(std::vector<uint32>{kCode}, mHandler.Codes());
	BLooper* looper = nullptr;
	// The messenger still names no handler, although the message went to the preferred one: that
	// choice is not stored in the messenger.
	EXPECT_EQ(nullptr, messenger.Target(&looper));
	EXPECT_EQ(mLooper, looper);
}

TEST_F(MessengerTest, LockTargetLocksTheTargetsLooper)
{
	BMessenger messenger(&mHandler);
	ASSERT_TRUE(messenger.LockTarget());
	EXPECT_TRUE(mLooper->IsLocked());
	// Exactly one lock was taken, so the single Unlock below releases the looper.
	EXPECT_EQ(1, mLooper->CountLocks());
	mLooper->Unlock();
}

TEST_F(MessengerTest, AHandlerThatLeftItsLooperIsNoLongerATarget)
{
	BMessenger messenger(&mHandler);
	ASSERT_TRUE(mLooper->Lock());
	ASSERT_TRUE(mLooper->RemoveHandler(&mHandler));
	mLooper->Unlock();

	EXPECT_FALSE(messenger.IsValid());
	// The looper still runs, so the error names the handler. Once the looper has quit, the next
	// test gets B_BAD_PORT_ID instead.
	EXPECT_EQ(B_BAD_HANDLER, messenger.SendMessage(kCode));
	EXPECT_EQ(nullptr, messenger.Target(nullptr));
}

TEST_F(MessengerTest, AQuitLooperIsNoLongerATarget)
{
	// Both are built while the looper lives, since QuitTarget clears mLooper.
	BMessenger toHandler(&mHandler);
	BMessenger toLooper(nullptr, mLooper);
	QuitTarget();

	for (const BMessenger* messenger : {&toHandler, &toLooper}) {
		EXPECT_FALSE(messenger->IsValid());
		EXPECT_EQ(B_BAD_PORT_ID, messenger->SendMessage(kCode));
		EXPECT_FALSE(messenger->LockTarget());
		EXPECT_EQ(B_BAD_VALUE, messenger->LockTargetWithTimeout(0));
		// Starts non-null so that the check below proves Target clears it.
		BLooper* looper = mOther;
		EXPECT_EQ(nullptr, messenger->Target(&looper));
		EXPECT_EQ(nullptr, looper);
	}
}

TEST(Messenger, AnUninitialisedMessengerSendsNothing)
{
	BMessenger messenger;
	EXPECT_FALSE(messenger.IsValid());
	EXPECT_EQ(B_BAD_PORT_ID, messenger.SendMessage(kCode));
	// A null message is reported ahead of the missing target.
	EXPECT_EQ(B_BAD_VALUE, messenger.SendMessage(nullptr));
	EXPECT_FALSE(messenger.LockTarget());
}

} // namespace
