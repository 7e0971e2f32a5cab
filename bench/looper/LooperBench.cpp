// A message's round trip through a looper: posted from this thread,
// dispatched in the looper's, and answered with a semaphore release.
#include <benchmark/benchmark.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

namespace {

constexpr uint32 kPing = 'ping';

class Answerer : public BHandler
{
public:
	explicit Answerer(sem_id answered) : BHandler("answerer"), mAnswered(answered) {}
	void MessageReceived(BMessage*) override { release_sem(mAnswered); }

private:
	sem_id mAnswered;
};

class RunningLooper
{
public:
	// The count starts at 0, so a waiting thread blocks until the handler has run.
	RunningLooper() : mAnswered(create_sem(0, "answered")), mAnswerer(mAnswered)
	{
		mLooper = new BLooper("bench looper");
		mLooper->AddHandler(&mAnswerer);
		mLooper->Run();
	}

	~RunningLooper()
	{
		// Quit() needs the lock and deletes the looper itself, hence no delete here. The semaphore
		// and the handler go afterwards, once no message can reach them.
		mLooper->Lock();
		mLooper->Quit();
		delete_sem(mAnswered);
	}

	BLooper* Looper() { return mLooper; }
	BHandler* Target() { return &mAnswerer; }
	sem_id Answered() const { return mAnswered; }

private:
	// Must stay declared before mAnswerer: members are initialised in this order, and the handler
	// is given the id.
	sem_id mAnswered;
	Answerer mAnswerer;
	BLooper* mLooper;
};

void BM_PostMessageRoundTrip(benchmark::State& state)
{
	RunningLooper running;
	BMessage ping(kPing);
	for (auto _ : state) {
		running.Looper()->PostMessage(&ping, running.Target());
		// One acquire per post brings the count back to 0, so no round is satisfied by an earlier
		// answer.
		acquire_sem(running.Answered());
	}
}
BENCHMARK(BM_PostMessageRoundTrip);

void BM_MessengerRoundTrip(benchmark::State& state)
{
	RunningLooper running;
	BMessenger messenger(running.Target());
	BMessage ping(kPing);
	ping.AddInt32("SensorIndex", 2);
	for (auto _ : state) {
		messenger.SendMessage(&ping);
		acquire_sem(running.Answered());
	}
}
BENCHMARK(BM_MessengerRoundTrip);

void BM_NestedLockUnlock(benchmark::State& state)
{
	RunningLooper running;
	BLooper* looper = running.Looper();
	// Held throughout, so the loop times only re-locking by the thread that already owns the
	// looper.
	looper->Lock();
	for (auto _ : state) {
		looper->Lock();
		looper->Unlock();
	}
	looper->Unlock();
}
BENCHMARK(BM_NestedLockUnlock);

} // namespace
