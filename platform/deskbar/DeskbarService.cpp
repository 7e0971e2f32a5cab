/*
 * Holds the process's one registered service behind a mutex, with a count of the calls running in
 * it. Acquiring reads the pointer and raises the count under one lock, so unregistering can clear
 * the pointer first and then wait for the count to fall to zero. The calls themselves run without
 * the lock.
 */
#include <DeskbarService.h>

#include <Errors.h>

#include <condition_variable>
#include <mutex>

namespace BPrivate {

namespace {

struct LocalDeskbar
{
	std::mutex lock;
	std::condition_variable idle;
	DeskbarService* service = nullptr;
	int32 callsRunning = 0;
};

LocalDeskbar& local_deskbar()
{
	// Never destroyed: item threads may still ask while statics go away.
	static LocalDeskbar* local = new LocalDeskbar;
	return *local;
}

} // namespace

status_t register_local_deskbar(DeskbarService* service)
{
	if (service == nullptr)
		return B_BAD_VALUE;
	LocalDeskbar& local = local_deskbar();
	std::lock_guard guard(local.lock);
	if (local.service != nullptr)
		return B_NOT_ALLOWED;
	local.service = service;
	return B_OK;
}

void unregister_local_deskbar(DeskbarService* service)
{
	LocalDeskbar& local = local_deskbar();
	std::unique_lock guard(local.lock);
	if (local.service != service)
		return;
	local.service = nullptr;
	// The wait gives up the lock, so running calls can release themselves. Unregistering from
	// inside such a call would wait for itself.
	local.idle.wait(guard, [&local] { return local.callsRunning == 0; });
}

namespace deskbar_detail {

DeskbarService* acquire_local_deskbar()
{
	LocalDeskbar& local = local_deskbar();
	std::lock_guard guard(local.lock);
	// Counted only when a service is handed out: a null result must not be released.
	if (local.service != nullptr)
		local.callsRunning++;
	return local.service;
}

void release_local_deskbar()
{
	LocalDeskbar& local = local_deskbar();
	std::lock_guard guard(local.lock);
	if (--local.callsRunning == 0)
		local.idle.notify_all();
}

} // namespace deskbar_detail

} // namespace BPrivate
