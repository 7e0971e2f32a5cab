// The process-wide port bus. Accesses are serialised by the bus, so a device
// sees one access at a time and a multi-byte access is never interleaved
// with another thread's.
#include "PortDevice.h"

#include <cstdint>
#include <mutex>

#include <OS.h>

using BPrivate::PortDevice;

namespace {

// What an ISA bus with nothing on it reads back.
constexpr uint8 kEmptyBusByte = 0xFF;
constexpr uintptr_t kLastPort = 0xFFFF;
constexpr int kBitsPerByte = 8;

struct PortBus
{
	std::mutex lock;
	std::shared_ptr<PortDevice> device;
};

// Never destroyed: a thread may still touch the ports while the process exits.
PortBus& port_bus()
{
	static PortBus* const bus = new PortBus;
	return *bus;
}

bool is_valid_access(void* addr, int32 size)
{
	if (size != 1 && size != 2 && size != 4)
		return false;
	const uintptr_t first = reinterpret_cast<uintptr_t>(addr);
	return first <= kLastPort && first + size - 1 <= kLastPort;
}

uint16 port_of(void* addr, int32 offset)
{
	return static_cast<uint16>(reinterpret_cast<uintptr_t>(addr) + offset);
}

} // namespace

namespace BPrivate {

std::shared_ptr<PortDevice> install_port_device(std::shared_ptr<PortDevice> device)
{
	PortBus& bus = port_bus();
	std::lock_guard guard(bus.lock);
	bus.device.swap(device);
	return device;
}

std::shared_ptr<PortDevice> installed_port_device()
{
	PortBus& bus = port_bus();
	std::lock_guard guard(bus.lock);
	return bus.device;
}

} // namespace BPrivate

int32 read_isa_io(int32, void* addr, int32 size)
{
	if (!is_valid_access(addr, size))
		return B_BAD_VALUE;
	PortBus& bus = port_bus();
	std::lock_guard guard(bus.lock);
	uint32 value = 0;
	for (int32 i = 0; i < size; i++) {
		const uint8 byte =
		    bus.device != nullptr ? bus.device->ReadPort(port_of(addr, i)) : kEmptyBusByte;
		value |= static_cast<uint32>(byte) << (i * kBitsPerByte);
	}
	return static_cast<int32>(value);
}

int32 write_isa_io(int32, void* addr, int32 size, int32 value)
{
	if (!is_valid_access(addr, size))
		return B_BAD_VALUE;
	PortBus& bus = port_bus();
	std::lock_guard guard(bus.lock);
	if (bus.device == nullptr)
		return B_OK;
	for (int32 i = 0; i < size; i++) {
		const uint8 byte = static_cast<uint8>(static_cast<uint32>(value) >> (i * kBitsPerByte));
		bus.device->WritePort(port_of(addr, i), byte);
	}
	return B_OK;
}
