// Who answers at the index and data ports 0x295/0x296, asked the way the
// detection tools ask, through those two ports only: ITE by its vendor ID
// 0x58 = 0x90, Winbond by the two-byte vendor ID 0x5CA3 that the bank
// register 0x4E's high-byte bit flips 0x4F between, then its chip ID 0x58 in
// bank 0, National's LM87 by company ID 0x3E and revision 0x3F, the LM78
// family by its chip ID 0x49. Only the Winbond probe writes: it selects
// banks through 0x4E and puts back the value it found there.
#ifndef _CHIP_IDENTITY_H
#define _CHIP_IDENTITY_H

#include <string>

#include <PortDevice.h>

namespace BPrivate {

struct ChipIdentity
{
	enum class Answer { kKnown, kUnknown, kAbsent };

	Answer answer = Answer::kAbsent;
	// "Winbond W83697HF (vendor 0x5CA3, chip 0x60)", "no chip (every register
	// reads 0xFF)".
	std::string description;
};

ChipIdentity identify_chip(PortDevice& ports);

} // namespace BPrivate

#endif // _CHIP_IDENTITY_H
