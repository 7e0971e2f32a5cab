// Posts a copy of a message to a target every interval, on the process
// clock: the first copy one interval after the runner is made (or after the
// last SetInterval), then one per interval, until the count is used up or the
// runner is deleted. A count of -1 never runs out.
//
// A runner that falls behind (a stalled process, or the virtual clock moved
// on by several intervals at once) posts once, not once per missed interval,
// and keeps its phase: the next copy follows on the next interval boundary.
//
// A runner aimed at a looper whose loop runs is served by that loop, which
// waits on the process clock for the earliest moment of its runners; any
// other runner has a thread of its own in a timer wait. On the virtual clock
// a test advances the time, calls
// BPrivate::sync_message_runners() to know every copy due by then is queued,
// and BPrivate::wait_for_looper_idle() to know the target has handled it.
#ifndef _MESSAGE_RUNNER_H
#define _MESSAGE_RUNNER_H

#include <memory>

#include <Messenger.h>

class BMessage;

namespace BPrivate {
class RunnerThread;
}

class BMessageRunner
{
public:
	BMessageRunner(BMessenger target, const BMessage* message, bigtime_t interval,
	               int32 count = -1);
	BMessageRunner(BMessenger target, const BMessage& message, bigtime_t interval,
	               int32 count = -1);
	// Stops the runner: nothing is posted after the destructor returns.
	virtual ~BMessageRunner();

	// B_BAD_VALUE for a null message, a count of 0 or below -1, or an
	// uninitialised target.
	status_t InitCheck() const;

	// Intervals below 1 µs become 1 µs; the next copy follows one new
	// interval from now. SetCount sets the copies still to send, with the
	// constructor's rule. Both give B_BAD_VALUE once the last copy is sent.
	status_t SetInterval(bigtime_t interval);
	status_t SetCount(int32 count);
	// The interval and the copies still to send (-1: unlimited); B_BAD_VALUE
	// once the runner has sent its last copy.
	status_t GetInfo(bigtime_t* interval, int32* count) const;

	BMessageRunner(const BMessageRunner&) = delete;
	BMessageRunner& operator=(const BMessageRunner&) = delete;

private:
	void _Init(BMessenger target, const BMessage* message, bigtime_t interval, int32 count);

	status_t mInitStatus;
	std::unique_ptr<BPrivate::RunnerThread> mThread;
};

// Platform-private, not part of the classic API: returns once every runner
// has posted every copy that is due at the process clock's current time.
namespace BPrivate {
void sync_message_runners();
}

#endif // _MESSAGE_RUNNER_H
