/*
 * Identifies a hardware monitor chip by reading ID registers through an index and data port pair.
 * The tests run in a fixed order, ITE, Winbond, LM87, then the LM78 family, and the first match
 * returns. Once the Winbond vendor byte matches, the bank-switching probe gives the final answer,
 * known or not. If nothing matches, the values already read decide between an empty bus and an
 * unknown chip. The index port keeps the last register selected, so other accesses to the pair
 * must not come between the two halves of a register access.
 */
#include "ChipIdentity.h"

#include <cstdio>
#include <initializer_list>

namespace BPrivate {

namespace {

constexpr uint16 kIndexPort = 0x295;
constexpr uint16 kDataPort = 0x296;
constexpr uint8 kFloatingByte = 0xFF;

// ITE
constexpr uint8 kIteConfig = 0x00;
// Selects bits 7 and 4; the value below wants bit 7 clear and bit 4 set, so a config of 0x11
// matches and 0x91 does not.
constexpr uint8 kIteConfigMask = 0x90;
constexpr uint8 kIteConfigValue = 0x10;
constexpr uint8 kIteVendorId = 0x58;
constexpr uint8 kIteVendor = 0x90;

// Winbond
constexpr uint8 kBankSelect = 0x4E;
constexpr uint8 kHighByteAccess = 0x80;
constexpr uint8 kVendorId = 0x4F;
constexpr uint8 kVendorIdHigh = 0x5C;
constexpr uint8 kVendorIdLow = 0xA3;
constexpr uint16 kWinbondVendor = 0x5CA3;
constexpr uint8 kWinbondChipId = 0x58;

// National
constexpr uint8 kLm87CompanyId = 0x3E;
constexpr uint8 kLm87Company = 0x02;
constexpr uint8 kLm87Revision = 0x3F;
// Ignores the low two bits, so revisions 0x04 to 0x07 match.
constexpr uint8 kLm87RevisionMask = 0xFC;
constexpr uint8 kLm87RevisionValue = 0x04;
constexpr uint8 kLm78ChipId = 0x49;
// Ignores the lowest bit, so both 0xC0 and 0xC1 match.
constexpr uint8 kLm79Mask = 0xFE;
constexpr uint8 kLm79Value = 0xC0;

struct ChipName
{
	uint8 id;
	const char* name;
};

constexpr ChipName kWinbondChips[] = {
    {0x10, "Winbond W83781D"},  {0x11, "Winbond W83781D"},  {0x30, "Winbond W83782D"},
    {0x60, "Winbond W83697HF"}, {0x21, "Winbond W83627HF"},
};
// Only the W83627HF has no driver here.
constexpr uint8 kWinbondUnsupported = 0x21;

constexpr ChipName kLm78Chips[] = {
    {0x00, "National LM78"},
    {0x20, "National LM78"},
    {0x40, "National LM78-J"},
};

uint8 read_register(PortDevice& ports, uint8 reg)
{
	ports.WritePort(kIndexPort, reg);
	return ports.ReadPort(kDataPort);
}

void write_register(PortDevice& ports, uint8 reg, uint8 value)
{
	ports.WritePort(kIndexPort, reg);
	ports.WritePort(kDataPort, value);
}

std::string hex(uint32 value, int digits)
{
	// Room for "0x", eight hex digits and the terminator, 11 characters in all. The digits
	// argument is a minimum width, padded with zeros.
	char text[12];
	std::snprintf(text, sizeof(text), "0x%0*X", digits, value);
	return text;
}

ChipIdentity known(const std::string& description)
{
	return {ChipIdentity::Answer::kKnown, description};
}

// The caller passes the bank register as it found it, because the writes here overwrite it and the
// last one must restore it.
ChipIdentity probe_winbond(PortDevice& ports, uint8 bank)
{
	write_register(ports, kBankSelect, kHighByteAccess);
	const uint8 high = read_register(ports, kVendorId);
	// Bank 0 with the high-byte bit clear serves two reads: the low vendor byte and the chip ID,
	// which has to be read before the old bank is put back.
	write_register(ports, kBankSelect, 0);
	const uint8 low = read_register(ports, kVendorId);
	const uint8 chip = read_register(ports, kWinbondChipId);
	write_register(ports, kBankSelect, bank);

	// High 0x5C and low 0xA3 combine to 0x5CA3. Both halves are needed, as the caller has seen
	// only one of them.
	const uint16 vendor = static_cast<uint16>(high << 8 | low);
	const std::string ids = "(vendor " + hex(vendor, 4) + ", chip " + hex(chip, 2) + ")";
	if (vendor == kWinbondVendor && chip != kWinbondUnsupported) {
		for (const ChipName& entry : kWinbondChips) {
			if (entry.id == chip)
				return known(std::string(entry.name) + " " + ids);
		}
	}
	return {ChipIdentity::Answer::kUnknown, "an unsupported Winbond chip " + ids};
}

} // namespace

ChipIdentity identify_chip(PortDevice& ports)
{
	const uint8 config = read_register(ports, kIteConfig);
	const uint8 vendor58 = read_register(ports, kIteVendorId);
	if (vendor58 == kIteVendor && (config & kIteConfigMask) == kIteConfigValue)
		return known("ITE IT8705F (vendor " + hex(vendor58, 2) + ")");

	const uint8 bank = read_register(ports, kBankSelect);
	const uint8 vendor4f = read_register(ports, kVendorId);
	const bool highByte = (bank & kHighByteAccess) != 0;
	// The high-byte bit as found tells which half of the vendor ID 0x4F is showing, so the chip is
	// recognised in either state without a write. With bank 0x80 the byte must be 0x5C, with bank
	// 0x00 it must be 0xA3.
	if ((highByte && vendor4f == kVendorIdHigh) || (!highByte && vendor4f == kVendorIdLow))
		return probe_winbond(ports, bank);

	const uint8 company = read_register(ports, kLm87CompanyId);
	const uint8 revision = read_register(ports, kLm87Revision);
	if (company == kLm87Company && (revision & kLm87RevisionMask) == kLm87RevisionValue)
		return known("National LM87 (company " + hex(company, 2) + ", revision " +
		             hex(revision, 2) + ")");

	const uint8 chip49 = read_register(ports, kLm78ChipId);
	for (const ChipName& entry : kLm78Chips) {
		if (entry.id == chip49)
			return known(std::string(entry.name) + " (chip " + hex(chip49, 2) + ")");
	}
	if ((chip49 & kLm79Mask) == kLm79Value)
		return known("National LM79 (chip " + hex(chip49, 2) + ")");

	// An all-0xFF bus passes none of the tests above; for instance 0xFF masked with 0x90 is 0x90,
	// not 0x10. One register with another value is enough to report an unknown chip instead of an
	// absent one.
	bool floating = true;
	for (uint8 value : {config, vendor58, bank, vendor4f, company, revision, chip49})
		floating = floating && value == kFloatingByte;
	if (floating)
		return {ChipIdentity::Answer::kAbsent, "no chip (every register reads 0xFF)"};
	return {ChipIdentity::Answer::kUnknown, "an unknown chip (0x4E " + hex(bank, 2) + ", 0x4F " +
	                                            hex(vendor4f, 2) + ", 0x58 " + hex(vendor58, 2) +
	                                            ", 0x49 " + hex(chip49, 2) + ")"};
}

} // namespace BPrivate
