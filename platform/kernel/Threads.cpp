// Threads' ids and names. Every thread gets its id the first time it asks,
// from a counter, so ids are small and never shared by two live threads.
#include <OS.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

struct ThreadNames
{
	std::mutex lock;
	// Every live thread that has an id, with its name ("" until renamed).
	std::map<thread_id, std::string> names;
};

// Never destroyed: threads may end while the process exits.
ThreadNames& thread_names()
{
	static ThreadNames* const names = new ThreadNames;
	return *names;
}

std::atomic<thread_id> gNextThreadId = 1;

struct ThreadIdentity
{
	ThreadIdentity() : id(gNextThreadId.fetch_add(1))
	{
		ThreadNames& registry = thread_names();
		std::lock_guard guard(registry.lock);
		registry.names.emplace(id, std::string());
	}

	~ThreadIdentity()
	{
		ThreadNames& registry = thread_names();
		std::lock_guard guard(registry.lock);
		registry.names.erase(id);
	}

	const thread_id id;
};

thread_local ThreadIdentity tIdentity;

} // namespace

thread_id find_thread(const char* name)
{
	if (name == nullptr)
		return tIdentity.id;
	// Threads that were never named have no name to be found by.
	if (name[0] == '\0')
		return B_NAME_NOT_FOUND;
	ThreadNames& registry = thread_names();
	std::lock_guard guard(registry.lock);
	for (const auto& [thread, threadName] : registry.names) {
		if (threadName == name)
			return thread;
	}
	return B_NAME_NOT_FOUND;
}

status_t rename_thread(thread_id thread, const char* newName)
{
	if (newName == nullptr)
		return B_BAD_VALUE;
	ThreadNames& registry = thread_names();
	std::lock_guard guard(registry.lock);
	const auto entry = registry.names.find(thread);
	if (entry == registry.names.end())
		return B_BAD_THREAD_ID;
	entry->second.assign(newName, strnlen(newName, B_OS_NAME_LENGTH - 1));
	return B_OK;
}
