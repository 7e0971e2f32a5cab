// A bit field inside one chip register: where a divisor code lives.
#ifndef _REGISTER_FIELD_H
#define _REGISTER_FIELD_H

#include <SupportDefs.h>

struct RegisterField
{
	uint8 reg;
	uint8 shift;
	uint8 mask; // applied after the shift: 0x3 for a two-bit field

	constexpr uint8 Extract(uint8 registerValue) const { return (registerValue >> shift) & mask; }

	constexpr uint8 Insert(uint8 registerValue, uint8 code) const
	{
		const uint8 placedMask = static_cast<uint8>(mask << shift);
		return static_cast<uint8>((registerValue & ~placedMask) | ((code & mask) << shift));
	}
};

#endif // _REGISTER_FIELD_H
