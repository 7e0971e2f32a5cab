// The machine's real I/O ports through the kernel's port device: the file
// offset is the port number, one byte read or written is one inb or outb.
// Opening it needs CAP_SYS_RAWIO (in practice root).
//
// A kernel hwmon driver that holds the chip's ports uses the same index and
// data pair, and interleaved accesses corrupt both sides, so the device
// looks at the kernel's I/O-port claims when it opens and keeps a warning.
#ifndef _DEV_PORT_DEVICE_H
#define _DEV_PORT_DEVICE_H

#include <string>

#include <PortDevice.h>
#include <SupportDefs.h>

namespace BPrivate {

class DevPortDevice : public PortDevice
{
public:
	static constexpr const char* kDefaultDevicePath = "/dev/port";
	static constexpr const char* kDefaultIoportsPath = "/proc/ioports";

	explicit DevPortDevice(const std::string& devicePath = kDefaultDevicePath,
	                       const std::string& ioportsPath = kDefaultIoportsPath);
	~DevPortDevice() override;

	DevPortDevice(const DevPortDevice&) = delete;
	DevPortDevice& operator=(const DevPortDevice&) = delete;

	// B_OK when the device is open; otherwise ErrorText() says why in one line.
	status_t InitCheck() const;
	const std::string& ErrorText() const;
	// Empty unless a kernel driver holds the chip's ports.
	const std::string& Warning() const;

	// A failed read gives 0xFF, as nothing answering would.
	uint8 ReadPort(uint16 port) override;
	void WritePort(uint16 port, uint8 value) override;

private:
	int mFD = -1;
	status_t mStatus = B_NO_INIT;
	std::string mErrorText;
	std::string mWarning;
};

// The warning for a /proc/ioports listing, or "" when no kernel driver holds
// 0x295-0x296. Without CAP_SYS_ADMIN the kernel shows every range as zeros;
// a hwmon driver known to sit at those ports is then named all the same.
std::string ioports_claim_warning(const std::string& listing);
// The name of the first claim in a /proc/ioports listing that covers any of
// the ports first..last (Plug-and-Play declarations are no claim), or "".
std::string ioports_claimant(const std::string& listing, uint32 first, uint32 last);

} // namespace BPrivate

#endif // _DEV_PORT_DEVICE_H
