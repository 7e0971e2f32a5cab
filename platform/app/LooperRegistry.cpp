/*
 * Hands out handler tokens and keeps the tables that turn a token back into a pointer. Adding and
 * removing take the lock themselves, so they must not be called while holding Guard(), whose mutex
 * is not recursive.
 */
#include "LooperRegistry.h"

namespace BPrivate {

LooperRegistry& LooperRegistry::Default()
{
	static LooperRegistry* registry = new LooperRegistry;
	return *registry;
}

int32 LooperRegistry::AddHandler(BHandler* handler)
{
	auto guard = Guard();
	// Tokens count up from 1 and are not reused after removal, so an old token finds nothing
	// instead of a newer handler.
	int32 token = mNextToken++;
	mHandlers.emplace(token, handler);
	return token;
}

void LooperRegistry::RemoveHandler(int32 token)
{
	auto guard = Guard();
	mHandlers.erase(token);
}

void LooperRegistry::AddLooper(BLooper* looper, int32 token)
{
	auto guard = Guard();
	mLoopers.insert(looper);
	mLoopersByToken.emplace(token, looper);
}

void LooperRegistry::RemoveLooper(const BLooper* looper, int32 token)
{
	auto guard = Guard();
	mLoopers.erase(looper);
	mLoopersByToken.erase(token);
}

BHandler* LooperRegistry::HandlerLocked(int32 token) const
{
	auto found = mHandlers.find(token);
	return found == mHandlers.end() ? nullptr : found->second;
}

BLooper* LooperRegistry::LooperLocked(int32 token) const
{
	auto found = mLoopersByToken.find(token);
	return found == mLoopersByToken.end() ? nullptr : found->second;
}

bool LooperRegistry::IsLooperLocked(const BLooper* looper) const
{
	return mLoopers.count(looper) != 0;
}

} // namespace BPrivate
