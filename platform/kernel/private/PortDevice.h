// The process-wide ISA I/O bus behind read_isa_io and write_isa_io. What
// answers at the ports is one installable device: a simulated chip, an empty
// bus, the real ports, or a recorder wrapped around any of them.
#ifndef _PORT_DEVICE_H
#define _PORT_DEVICE_H

#include <memory>

#include <SupportDefs.h>

namespace BPrivate {

class PortDevice
{
public:
	virtual ~PortDevice() = default;

	virtual uint8 ReadPort(uint16 port) = 0;
	virtual void WritePort(uint16 port, uint8 value) = 0;
};

// Installs the device every port access goes to from now on and returns the
// one it replaces. Installing nullptr leaves an empty bus (every read 0xFF).
std::shared_ptr<PortDevice> install_port_device(std::shared_ptr<PortDevice> device);
std::shared_ptr<PortDevice> installed_port_device();

} // namespace BPrivate

#endif // _PORT_DEVICE_H
