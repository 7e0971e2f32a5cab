// Internal to the kernel kit: one counting semaphore. The id table in
// Semaphores.cpp hands out shared references, so a waiter keeps the object
// alive after delete_sem has removed it from the table.
#ifndef _KERNEL_SEMAPHORE_H
#define _KERNEL_SEMAPHORE_H

#include <condition_variable>
#include <list>
#include <mutex>

#include <SupportDefs.h>

namespace BPrivate {

class Semaphore
{
public:
	explicit Semaphore(int32 count);

	// The flags and timeout of acquire_sem_etc; count > 0.
	status_t Acquire(int32 count, uint32 flags, bigtime_t timeout);
	status_t Release(int32 count);
	// Wakes every waiter, which then fails with B_BAD_SEM_ID, as does any
	// later call.
	void Delete();
	// Free units less the units waited for.
	status_t GetCount(int32* count) const;

private:
	struct Waiter
	{
		int32 count;
		bool granted = false;
	};

	static bigtime_t _Deadline(uint32 flags, bigtime_t timeout);
	bool _GrantWaiters();

	mutable std::mutex mLock;
	std::condition_variable mCondition;
	int32 mCount;
	// In arrival order; the first is served before any later one, so a big
	// acquire is not starved by small ones.
	std::list<Waiter*> mWaiters;
	bool mDeleted = false;
};

} // namespace BPrivate

#endif // _KERNEL_SEMAPHORE_H
