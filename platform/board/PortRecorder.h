// A device that passes every port access on to another one and keeps a log
// of them in order, with the value each read returned, so tests can assert
// the exact port traffic of a driver.
#ifndef _PORT_RECORDER_H
#define _PORT_RECORDER_H

#include <memory>
#include <mutex>
#include <vector>

#include <PortDevice.h>
#include <SupportDefs.h>

namespace BPrivate {

struct PortAccess
{
	enum Kind { kRead, kWrite };

	Kind kind;
	uint16 port;
	// What the read returned, or what was written.
	uint8 value;

	bool operator==(const PortAccess&) const = default;
};

class PortRecorder : public PortDevice
{
public:
	explicit PortRecorder(std::shared_ptr<PortDevice> inner);

	uint8 ReadPort(uint16 port) override;
	void WritePort(uint16 port, uint8 value) override;

	// The log so far. The reference is only safe to use while no access is
	// in progress; threaded tests read it once the traffic has stopped.
	const std::vector<PortAccess>& Accesses() const;
	void Clear();

	const std::shared_ptr<PortDevice>& Inner() const;

private:
	const std::shared_ptr<PortDevice> mInner;
	mutable std::mutex mLock;
	std::vector<PortAccess> mAccesses;
};

} // namespace BPrivate

#endif // _PORT_RECORDER_H
