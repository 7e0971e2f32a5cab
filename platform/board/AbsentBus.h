// An ISA bus with nothing on it: every port reads 0xFF, as the floating bus
// does, and writes go nowhere.
#ifndef _ABSENT_BUS_H
#define _ABSENT_BUS_H

#include <PortDevice.h>

namespace BPrivate {

class AbsentBus : public PortDevice
{
public:
	static constexpr uint8 kFloatingByte = 0xFF;

	uint8 ReadPort(uint16 port) override;
	void WritePort(uint16 port, uint8 value) override;
};

} // namespace BPrivate

#endif // _ABSENT_BUS_H
