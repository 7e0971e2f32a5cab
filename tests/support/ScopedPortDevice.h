// Puts a device on the process-wide port bus for the life of the object; the
// device that was there comes back afterwards, also when a failed assertion
// ends the test early.
//
//	ScopedPortDevice bus(std::make_shared<SimulatedChip>(ChipModel::LM78));
#ifndef SCOPED_PORT_DEVICE_H
#define SCOPED_PORT_DEVICE_H

#include <memory>
#include <utility>

#include <PortDevice.h>

class ScopedPortDevice
{
public:
	explicit ScopedPortDevice(std::shared_ptr<BPrivate::PortDevice> device)
	    : mPrevious(BPrivate::install_port_device(std::move(device)))
	{
	}

	~ScopedPortDevice() { BPrivate::install_port_device(std::move(mPrevious)); }

	ScopedPortDevice(const ScopedPortDevice&) = delete;
	ScopedPortDevice& operator=(const ScopedPortDevice&) = delete;

private:
	std::shared_ptr<BPrivate::PortDevice> mPrevious;
};

#endif // SCOPED_PORT_DEVICE_H
