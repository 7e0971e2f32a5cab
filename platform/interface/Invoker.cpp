/*
 * Pairs an owned message with a messenger and sends the one through the other. The constructors
 * and setters fill the pair, and Invoke() hands the message to the messenger, whose result it
 * returns.
 */
#include <Invoker.h>

#include <Handler.h>
#include <Looper.h>
#include <Message.h>

BInvoker::BInvoker() = default;

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper)
    : mMessage(message)
{
	SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : mMessage(message), mMessenger(target)
{
}

BInvoker::~BInvoker()
{
	delete mMessage;
}

status_t BInvoker::SetMessage(BMessage* message)
{
	// Setting the current message again must not delete it, or mMessage would point at freed
	// memory.
	if (message == mMessage)
		return B_OK;
	delete mMessage;
	mMessage = message;
	return B_OK;
}

BMessage* BInvoker::Message() const
{
	return mMessage;
}

uint32 BInvoker::Command() const
{
	return mMessage != nullptr ? mMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper)
{
	// Naming neither a handler nor a looper clears the target and succeeds; only a pair the
	// messenger rejects gives B_BAD_VALUE.
	if (handler == nullptr && looper == nullptr) {
		mMessenger = BMessenger();
		return B_OK;
	}
	status_t result = B_OK;
	mMessenger = BMessenger(handler, looper, &result);
	if (result != B_OK)
		mMessenger = BMessenger();
	return result != B_OK ? B_BAD_VALUE : B_OK;
}

status_t BInvoker::SetTarget(BMessenger messenger)
{
	mMessenger = messenger;
	return B_OK;
}

bool BInvoker::IsTargetLocal() const
{
	return mMessenger.IsTargetLocal();
}

BHandler* BInvoker::Target(BLooper** looper) const
{
	return mMessenger.Target(looper);
}

BMessenger BInvoker::Messenger() const
{
	return mMessenger;
}

status_t BInvoker::Invoke(BMessage* message)
{
	if (message == nullptr)
		message = mMessage;
	if (message == nullptr)
		return B_BAD_VALUE;
	return mMessenger.SendMessage(message);
}
