// One chip model described as data: where its temperatures and fan counts
// are read and how its fan divisors are kept. The Sensor base walks a layout
// for both construction and Update, so a driver is its register map plus one
// of these.
#ifndef _CHIP_LAYOUT_H
#define _CHIP_LAYOUT_H

#include <span>

#include <SupportDefs.h>

#include "RegisterField.h"

enum tSensorType : int32;

enum class TemperatureSource : uint8 {
	kRegister,    // a plain register of whole degrees
	kWinbondBank, // 0x50 of the given bank, half degrees in 0x51
};

struct ChipTemperature
{
	TemperatureSource source;
	uint8 where; // the register, or the bank
	int32 precision;
};

enum class FanDivisorLayout : uint8 {
	kRegisterFields, // one field per settable fan; the rest read a fixed code
	kW83781,         // two-bit codes in 0x47/0x4B
	kW83697,         // the W83781 codes plus a high bit each in 0x5D
};

struct ChipLayout
{
	tSensorType type;
	const char* name;
	std::span<const ChipTemperature> temperatures;
	uint8 firstFanCountRegister;            // consecutive, one per fan
	std::span<const int32> maxDivisorCodes; // one per fan
	FanDivisorLayout divisorLayout;
	std::span<const RegisterField> divisorFields; // kRegisterFields only
	int32 fixedDivisorCode;                       // fans beyond divisorFields

	constexpr uint32 FanCount() const { return static_cast<uint32>(maxDivisorCodes.size()); }

	constexpr bool Fits(uint32 maxReadings) const
	{
		return temperatures.size() <= maxReadings && maxDivisorCodes.size() <= maxReadings &&
		       divisorFields.size() <= maxDivisorCodes.size();
	}
};

#endif // _CHIP_LAYOUT_H
