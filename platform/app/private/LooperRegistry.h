// Process-wide tables of the live handlers and loopers. Messengers name
// their targets by token and resolve them here, so a message is only ever
// queued on a looper that still exists. Lock order: this registry's lock
// before any looper's queue lock.
#ifndef _LOOPER_REGISTRY_H
#define _LOOPER_REGISTRY_H

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <SupportDefs.h>

class BHandler;
class BLooper;

namespace BPrivate {

// The handler token a messenger holds when it targets a looper's preferred
// handler rather than one handler.
constexpr int32 kPreferredHandlerToken = -2;

class LooperRegistry
{
public:
	// Never destroyed: looper threads may still run while statics go away.
	static LooperRegistry& Default();

	std::unique_lock<std::mutex> Guard() const { return std::unique_lock(mLock); }

	int32 AddHandler(BHandler* handler);
	void RemoveHandler(int32 token);
	// A looper is listed from the end of its construction to the start of
	// its destruction, under its handler token.
	void AddLooper(BLooper* looper, int32 token);
	void RemoveLooper(const BLooper* looper, int32 token);

	// The caller holds Guard().
	BHandler* HandlerLocked(int32 token) const;
	BLooper* LooperLocked(int32 token) const;
	bool IsLooperLocked(const BLooper* looper) const;

private:
	LooperRegistry() = default;

	mutable std::mutex mLock;
	std::unordered_map<int32, BHandler*> mHandlers;
	std::unordered_set<const BLooper*> mLoopers;
	std::unordered_map<int32, BLooper*> mLoopersByToken;
	int32 mNextToken = 1;
};

} // namespace BPrivate

#endif // _LOOPER_REGISTRY_H
