// The semaphore calls: an id table over Semaphore objects.
#include <OS.h>

#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "Semaphore.h"

using BPrivate::Semaphore;

namespace {

// Far more than any program here creates; a leak shows as B_NO_MORE_SEMS
// instead of exhausting memory.
constexpr size_t kMaxSemaphores = 65536;
constexpr sem_id kFirstId = 1;

// Maps ids to shared semaphores. Its lock covers only the map, so a thread blocked inside one
// semaphore does not hold up calls on others.
class SemaphoreTable
{
public:
	static SemaphoreTable& Default()
	{
		// Never destroyed: threads may still use semaphores while the
		// process exits.
		static SemaphoreTable* const table = new SemaphoreTable;
		return *table;
	}

	sem_id Create(int32 count)
	{
		std::lock_guard guard(mLock);
		if (mSemaphores.size() >= kMaxSemaphores)
			return B_NO_MORE_SEMS;
		const sem_id id = _NextFreeId();
		mSemaphores.emplace(id, std::make_shared<Semaphore>(count));
		return id;
	}

	std::shared_ptr<Semaphore> Find(sem_id id)
	{
		std::lock_guard guard(mLock);
		const auto entry = mSemaphores.find(id);
		return entry != mSemaphores.end() ? entry->second : nullptr;
	}

	// Of two threads deleting the same id, one gets the semaphore and the other null, so Delete()
	// runs once.
	std::shared_ptr<Semaphore> Remove(sem_id id)
	{
		std::lock_guard guard(mLock);
		const auto entry = mSemaphores.find(id);
		if (entry == mSemaphores.end())
			return nullptr;
		std::shared_ptr<Semaphore> semaphore = std::move(entry->second);
		mSemaphores.erase(entry);
		return semaphore;
	}

private:
	// Call with mLock held. After the largest id the counter wraps to kFirstId, and ids still in
	// use are skipped. The search ends because Create keeps the table below kMaxSemaphores
	// entries.
	sem_id _NextFreeId()
	{
		while (true) {
			const sem_id id = mNextId;
			mNextId = mNextId == std::numeric_limits<sem_id>::max() ? kFirstId : mNextId + 1;
			if (mSemaphores.find(id) == mSemaphores.end())
				return id;
		}
	}

	std::mutex mLock;
	std::unordered_map<sem_id, std::shared_ptr<Semaphore>> mSemaphores;
	sem_id mNextId = kFirstId;
};

} // namespace

// The name is not kept. A count of 0 is valid and makes the first acquire wait for a release.
sem_id create_sem(int32 count, const char*)
{
	if (count < 0)
		return B_BAD_VALUE;
	return SemaphoreTable::Default().Create(count);
}

status_t delete_sem(sem_id id)
{
	std::shared_ptr<Semaphore> semaphore = SemaphoreTable::Default().Remove(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	// Done after the id has left the table, so no new call can find the semaphore while its
	// waiters are being woken.
	semaphore->Delete();
	return B_OK;
}

status_t acquire_sem(sem_id id)
{
	// With no timeout flag set the wait is unlimited and the timeout of 0 is ignored.
	return acquire_sem_etc(id, 1, 0, 0);
}

status_t acquire_sem_etc(sem_id id, int32 count, uint32 flags, bigtime_t timeout)
{
	if (id < 0)
		return B_BAD_SEM_ID;
	if (count <= 0)
		return B_BAD_VALUE;
	// This reference keeps the semaphore alive while the thread blocks. If delete_sem gets in
	// before Acquire, Acquire finds it marked deleted and returns B_BAD_SEM_ID.
	std::shared_ptr<Semaphore> semaphore = SemaphoreTable::Default().Find(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	return semaphore->Acquire(count, flags, timeout);
}

status_t release_sem(sem_id id)
{
	return release_sem_etc(id, 1, 0);
}

status_t release_sem_etc(sem_id id, int32 count, uint32)
{
	if (id < 0)
		return B_BAD_SEM_ID;
	if (count <= 0)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> semaphore = SemaphoreTable::Default().Find(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	return semaphore->Release(count);
}

status_t get_sem_count(sem_id id, int32* threadCount)
{
	if (threadCount == nullptr)
		return B_BAD_VALUE;
	std::shared_ptr<Semaphore> semaphore = SemaphoreTable::Default().Find(id);
	if (semaphore == nullptr)
		return B_BAD_SEM_ID;
	return semaphore->GetCount(threadCount);
}
