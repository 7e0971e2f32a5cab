/*
 * Keeps a handler's name, its token in the process-wide registry and the looper it belongs to.
 * BLooper sets the looper pointer through _SetLooper, and the locking methods here read it without
 * a lock, so they must check it again once they hold the looper. Destruction undoes both links,
 * the looper first and the token last.
 */
#include <Handler.h>

#include <Looper.h>
#include <Message.h>

#include "LooperRegistry.h"

namespace {

constexpr const char* kNameField = "_name";

} // namespace

BHandler::BHandler(const char* name)
{
	SetName(name);
	_Register();
}

BHandler::BHandler(BMessage* data) : BArchivable(data)
{
	const char* name = nullptr;
	if (data != nullptr && data->FindString(kNameField, &name) == B_OK)
		SetName(name);
	_Register();
}

BHandler::~BHandler()
{
	// Leave the looper first, so that it never dispatches to a dead handler.
	BLooper* looper = Looper();
	// RemoveHandler refuses a caller without the lock. A looper being destroyed has already
	// cleared its own pointer, so it skips this block.
	if (looper != nullptr && looper->Lock()) {
		looper->RemoveHandler(this);
		looper->Unlock();
	}
	BPrivate::LooperRegistry::Default().RemoveHandler(mToken);
}

BArchivable* BHandler::Instantiate(BMessage* data)
{
	if (!validate_instantiation(data, "BHandler"))
		return nullptr;
	return new BHandler(data);
}

status_t BHandler::Archive(BMessage* data, bool deep) const
{
	status_t status = BArchivable::Archive(data, deep);
	if (status == B_OK && mHasName)
		status = data->AddString(kNameField, mName.c_str());
	return status;
}

void BHandler::MessageReceived(BMessage*)
{
}

BLooper* BHandler::Looper() const
{
	return mLooper.load();
}

void BHandler::SetName(const char* name)
{
	// An empty string still counts as a name, so Name() returns "" and Archive() stores it; null
	// alone makes the handler unnamed.
	mHasName = name != nullptr;
	mName = mHasName ? name : "";
}

const char* BHandler::Name() const
{
	return mHasName ? mName.c_str() : nullptr;
}

bool BHandler::LockLooper()
{
	return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout)
{
	// The pointer is read once, so the looper that gets unlocked below is the one that was locked.
	BLooper* looper = Looper();
	if (looper == nullptr)
		return B_BAD_VALUE;
	status_t status = looper->LockWithTimeout(timeout);
	if (status != B_OK)
		return status;
	// The handler may have moved to another looper while this one was awaited.
	if (Looper() != looper) {
		looper->Unlock();
		return B_MISMATCHED_VALUES;
	}
	return B_OK;
}

void BHandler::UnlockLooper()
{
	if (BLooper* looper = Looper())
		looper->Unlock();
}

void BHandler::_Register()
{
	mToken = BPrivate::LooperRegistry::Default().AddHandler(this);
}

void BHandler::_SetLooper(BLooper* looper)
{
	// Messengers compare a handler's looper under the registry's lock.
	auto guard = BPrivate::LooperRegistry::Default().Guard();
	mLooper.store(looper);
}
