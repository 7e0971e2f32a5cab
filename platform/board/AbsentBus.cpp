#include "AbsentBus.h"

uint8 AbsentBus::ReadPort(uint16)
{
	return kFloatingByte;
}

void AbsentBus::WritePort(uint16, uint8)
{
}
