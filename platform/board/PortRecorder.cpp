/*
 * Logs port traffic under a lock while forwarding it to the wrapped device outside that lock.
 */
#include "PortRecorder.h"

#include <utility>

#include "AbsentBus.h"

namespace BPrivate {

// Nothing to wrap is an empty bus, not a crash on the first access.
PortRecorder::PortRecorder(std::shared_ptr<PortDevice> inner)
    : mInner(inner != nullptr ? std::move(inner) : std::make_shared<AbsentBus>())
{
}

uint8 PortRecorder::ReadPort(uint16 port)
{
	// The read comes first because the log entry needs its value; concurrent reads are therefore
	// logged in the order they take the lock.
	const uint8 value = mInner->ReadPort(port);
	std::lock_guard guard(mLock);
	mAccesses.push_back({PortAccess::kRead, port, value});
	return value;
}

void PortRecorder::WritePort(uint16 port, uint8 value)
{
	{
		// The inner scope releases the lock before the write is forwarded.
		std::lock_guard guard(mLock);
		mAccesses.push_back({PortAccess::kWrite, port, value});
	}
	mInner->WritePort(port, value);
}

const std::vector<PortAccess>& PortRecorder::Accesses() const
{
	return mAccesses;
}

void PortRecorder::Clear()
{
	std::lock_guard guard(mLock);
	mAccesses.clear();
}

const std::shared_ptr<PortDevice>& PortRecorder::Inner() const
{
	return mInner;
}

} // namespace BPrivate
