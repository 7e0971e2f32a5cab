/*
 * Checks thread ids and names: an id is stable and differs between threads, and a renamed thread
 * can be found by name until it ends. The second test keeps its worker alive on a condition
 * variable while the main thread renames it and looks it up.
 */
#include <OS.h>

#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(ThreadTest, EachThreadHasItsOwnStableId)
{
	const thread_id self = find_thread(nullptr);
	EXPECT_GT(self, 0);
	EXPECT_EQ(find_thread(nullptr), self);

	thread_id other = B_ERROR;
	std::thread([&] { other = find_thread(nullptr); }).join();
	EXPECT_GT(other, 0);
	EXPECT_NE(other, self);
}

TEST(ThreadTest, FindsARenamedThreadByNameWhileItLives)
{
	std::mutex mutex;
	std::condition_variable changed;
	thread_id worker = B_ERROR;
	bool done = false;
	std::thread thread([&] {
		std::unique_lock lock(mutex);
		worker = find_thread(nullptr);
		changed.notify_all();
		changed.wait(lock, [&] { return done; });
	});
	{
		std::unique_lock lock(mutex);
		// The worker publishes its id under the mutex; any value but B_ERROR means it is running
		// and can be renamed.
		changed.wait(lock, [&] { return worker != B_ERROR; });
	}

	EXPECT_EQ(find_thread("worker"), B_NAME_NOT_FOUND);
	EXPECT_EQ(rename_thread(worker, "worker"), B_OK);
	EXPECT_EQ(find_thread("worker"), worker);
	EXPECT_EQ(find_thread(""), B_NAME_NOT_FOUND);
	EXPECT_EQ(rename_thread(worker, nullptr), B_BAD_VALUE);
	// Names are cut to the platform's length.
	EXPECT_EQ(rename_thread(worker, "a name much longer than thirty-one bytes"), B_OK);
	// This is the first 31 bytes of the longer name.
	EXPECT_EQ(find_thread("a name much longer than thirty-"), worker);

	{
		std::lock_guard lock(mutex);
		done = true;
		changed.notify_all();
	}
	thread.join();
	EXPECT_EQ(find_thread("a name much longer than thirty-"), B_NAME_NOT_FOUND);
	EXPECT_EQ(rename_thread(worker, "gone"), B_BAD_THREAD_ID);
}

} // namespace
