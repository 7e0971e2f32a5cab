// Something that sends a message to a target when it is invoked: a menu
// item, an alert's reply. The invoker owns its message; the target is kept
// as a messenger, so an invoker that outlives its target only fails to send.
#ifndef _INVOKER_H
#define _INVOKER_H

#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;
class BMessage;

class BInvoker
{
public:
	BInvoker();
	BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = nullptr);
	BInvoker(BMessage* message, BMessenger target);
	virtual ~BInvoker();
	BInvoker(const BInvoker&) = delete;
	BInvoker& operator=(const BInvoker&) = delete;

	// Takes ownership of message (null for none) and deletes the old one.
	virtual status_t SetMessage(BMessage* message);
	BMessage* Message() const;
	// The message's what, 0 without a message.
	uint32 Command() const;

	// A handler must be in a looper (and in `looper` when one is given);
	// only a looper targets its preferred handler. B_BAD_VALUE, with the
	// target cleared, when the pair names nothing.
	virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = nullptr);
	virtual status_t SetTarget(BMessenger messenger);
	bool IsTargetLocal() const;
	BHandler* Target(BLooper** looper = nullptr) const;
	BMessenger Messenger() const;

	// Sends message, or a copy of Message() when it is null: B_BAD_VALUE
	// with neither, the messenger's error when the target is gone.
	virtual status_t Invoke(BMessage* message = nullptr);

private:
	BMessage* mMessage = nullptr;
	BMessenger mMessenger;
};

#endif // _INVOKER_H
