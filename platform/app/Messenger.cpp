/*
 * Finds the target through the LooperRegistry from two stored tokens, one for the looper and one
 * for the handler, instead of keeping pointers to them. IsValid, Target and SendMessage look the
 * tokens up under the registry's guard and check that the handler still belongs to that looper.
 * With kPreferredHandlerToken there is no handler to look up, so the looper alone decides.
 */
#include <Messenger.h>

#include <Looper.h>
#include <Message.h>

#include "LooperRegistry.h"

using BPrivate::LooperRegistry;

BMessenger::BMessenger() = default;

BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
{
	status_t status = B_OK;
	LooperRegistry& registry = LooperRegistry::Default();
	auto guard = registry.Guard();
	if (handler != nullptr) {
		const BLooper* handlerLooper = handler->Looper();
		if (handlerLooper == nullptr || (looper != nullptr && looper != handlerLooper)) {
			status = B_MISMATCHED_VALUES;
		} else {
			mLooperToken = static_cast<const BHandler*>(handlerLooper)->mToken;
			mHandlerToken = handler->mToken;
		}
	} else if (looper != nullptr && registry.IsLooperLocked(looper)) {
		mLooperToken = static_cast<const BHandler*>(looper)->mToken;
		mHandlerToken = BPrivate::kPreferredHandlerToken;
	} else {
		// Reached with neither pointer given, or with a looper the registry does not know. As in
		// the mismatch case, both tokens keep their default of -1.
		status = B_BAD_VALUE;
	}
	if (result != nullptr)
		*result = status;
}

bool BMessenger::IsValid() const
{
	auto guard = LooperRegistry::Default().Guard();
	BLooper* looper = _LooperLocked();
	if (looper == nullptr)
		return false;
	if (mHandlerToken == BPrivate::kPreferredHandlerToken)
		return true;
	BHandler* handler = LooperRegistry::Default().HandlerLocked(mHandlerToken);
	// The handler may have moved to another looper while its token still resolves.
	return handler != nullptr && handler->Looper() == looper;
}

// Reads the token without a lookup, so unlike IsValid it gives the same answer after the target is
// gone.
bool BMessenger::IsTargetLocal() const
{
	// Every target this messenger can name lives in this process.
	return mLooperToken >= 0;
}

BHandler* BMessenger::Target(BLooper** looper) const
{
	auto guard = LooperRegistry::Default().Guard();
	BLooper* targetLooper = _LooperLocked();
	// Set even when null is returned, which lets the caller tell a missing looper from a preferred
	// or departed handler.
	if (looper != nullptr)
		*looper = targetLooper;
	if (targetLooper == nullptr || mHandlerToken == BPrivate::kPreferredHandlerToken)
		return nullptr;
	BHandler* handler = LooperRegistry::Default().HandlerLocked(mHandlerToken);
	return handler != nullptr && handler->Looper() == targetLooper ? handler : nullptr;
}

bool BMessenger::LockTarget() const
{
	return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const
{
	BLooper* looper;
	{
		// Guarded for the lookup only: holding the registry while waiting for the looper would
		// block its other users for as long as the timeout. The handler token is not looked at, so
		// a departed handler does not make locking fail.
		auto guard = LooperRegistry::Default().Guard();
		looper = _LooperLocked();
	}
	if (looper == nullptr)
		return B_BAD_VALUE;
	// Safe even if the looper went away meanwhile: the lock then fails.
	return looper->LockWithTimeout(timeout);
}

status_t BMessenger::SendMessage(uint32 command) const
{
	BMessage message(command);
	return SendMessage(&message);
}

status_t BMessenger::SendMessage(BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Held while queueing, so the looper cannot be destroyed in between.
	auto guard = LooperRegistry::Default().Guard();
	BLooper* looper = _LooperLocked();
	if (looper == nullptr)
		return B_BAD_PORT_ID;
	if (mHandlerToken != BPrivate::kPreferredHandlerToken) {
		BHandler* handler = LooperRegistry::Default().HandlerLocked(mHandlerToken);
		if (handler == nullptr || handler->Looper() != looper)
			return B_BAD_HANDLER;
	}
	return looper->_Post(*message, mHandlerToken);
}

bool BMessenger::operator==(const BMessenger& other) const
{
	// Compares tokens, not live targets, so two uninitialised messengers are equal.
	return mLooperToken == other.mLooperToken && mHandlerToken == other.mHandlerToken;
}

// The caller must already hold the registry's guard.
BLooper* BMessenger::_LooperLocked() const
{
	return LooperRegistry::Default().LooperLocked(mLooperToken);
}
