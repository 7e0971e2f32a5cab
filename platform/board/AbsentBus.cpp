/*
 * Answers reads with one constant and drops writes, keeping no state.
 */
#include "AbsentBus.h"

namespace BPrivate {

uint8 AbsentBus::ReadPort(uint16)
{
	return kFloatingByte;
}

void AbsentBus::WritePort(uint16, uint8)
{
}

} // namespace BPrivate
