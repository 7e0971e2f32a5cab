// How the host ends on SIGINT, SIGTERM or SIGHUP. One thread waits for them
// from before the host starts, so a start held up by an item ends as surely
// as a running host. Once a signal came, the host has kGrace to stop in
// order (every item it can still ask writes its settings); past that it says
// in one line that it leaves behind what holds it, and ends at once.
#ifndef _STOP_SIGNALS_H
#define _STOP_SIGNALS_H

#include <SupportDefs.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace BPrivate {

class StopSignals
{
public:
	// Real time from the signal: whatever holds the host is not moved on by
	// any clock of ours.
	static constexpr bigtime_t kGrace = 1500000;
	static constexpr int kForcedExitStatus = 1;

	// Blocks the signals in the calling thread, and so in every thread it
	// starts later: make it before any other thread starts.
	StopSignals();
	// Ends the wait for a signal, and the grace of one that came.
	~StopSignals();

	StopSignals(const StopSignals&) = delete;
	StopSignals& operator=(const StopSignals&) = delete;

	// Runs onStop in the waiting thread when a signal comes, or at once if
	// one came already.
	void OnStop(std::function<void()> onStop);
	// Returns once a signal came.
	void Wait();
	// The host stopped in order: no forced end follows.
	void Stopped();

private:
	void _Run();

	std::mutex mLock;
	std::condition_variable mChanged;
	std::function<void()> mOnStop;
	bool mSignalled = false;
	bool mStopped = false;
	bool mEnding = false;
	std::thread mThread;
};

} // namespace BPrivate

#endif // _STOP_SIGNALS_H
