// A messenger names a handler (or a looper's preferred handler) in this
// process by token, so it stays safe to use after its target is gone: it
// then reports itself invalid and its sends fail.
#ifndef _MESSENGER_H
#define _MESSENGER_H

#include <OS.h>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {
class RunnerThread;
}

class BMessenger
{
public:
	BMessenger();
	// With a handler: targets it in its looper, which must equal looper when
	// one is given (B_MISMATCHED_VALUES otherwise, also for a handler in no
	// looper). With only a looper: targets its preferred handler.
	BMessenger(const BHandler* handler, const BLooper* looper = nullptr,
	           status_t* result = nullptr);
	BMessenger(const BMessenger& other) = default;
	BMessenger& operator=(const BMessenger& other) = default;
	~BMessenger() = default;

	bool IsValid() const;
	bool IsTargetLocal() const;

	// The target handler, null when the target is the preferred handler or
	// no longer exists; looper, when given, receives the target's looper.
	BHandler* Target(BLooper** looper) const;
	bool LockTarget() const;
	status_t LockTargetWithTimeout(bigtime_t timeout) const;

	// Posts a copy to the target's queue: B_BAD_PORT_ID when the looper is
	// gone, B_BAD_HANDLER when the handler has left it.
	status_t SendMessage(uint32 command) const;
	status_t SendMessage(BMessage* message) const;

	bool operator==(const BMessenger& other) const;
	bool operator!=(const BMessenger& other) const { return !(*this == other); }

private:
	// A runner posts from its host looper's loop, where the registry's lock
	// cannot be taken: it queues by token.
	friend class BPrivate::RunnerThread;

	BLooper* _LooperLocked() const;

	int32 mLooperToken = -1;
	int32 mHandlerToken = -1;
};

#endif // _MESSENGER_H
