/*
 * Describes the chip in a constant table and leaves register work to the inherited helpers. The
 * constructor passes on the description before the first update. Divisor changes go through the
 * same table.
 */
#include "SensorW83782D.h"

namespace {

constexpr uint8 kTemperature0 = 0x27; // whichever bank is selected; bank 0 after any update
constexpr uint8 kTemperature1Bank = 1;
constexpr uint8 kTemperature2Bank = 2;
constexpr uint8 kFirstFanCountRegister = 0x28;

// The second value depends on the source: a register address for the first entry, a bank number
// for the other two, whose half-degree steps need one decimal.
constexpr ChipTemperature kTemperatures[] = {
    {TemperatureSource::kRegister, kTemperature0, 0},
    {TemperatureSource::kWinbondBank, kTemperature1Bank, 1},
    {TemperatureSource::kWinbondBank, kTemperature2Bank, 1},
};
constexpr int32 kMaxDivisorCodes[] = {7, 7, 7};

constexpr ChipLayout kLayout = {
    .type = ST_W83782D,
    .name = "Winbond W83782D",
    .temperatures = kTemperatures,
    .firstFanCountRegister = kFirstFanCountRegister,
    .maxDivisorCodes = kMaxDivisorCodes,
    .divisorLayout = FanDivisorLayout::kW83697,
    .divisorFields = {},
    .fixedDivisorCode = 0,
};
static_assert(kLayout.Fits(Sensor::kMaxReadings));

} // namespace

SensorW83782D::SensorW83782D()
{
	_DescribeChip(kLayout);
	Update();
}

SensorW83782D::~SensorW83782D()
{
}

void SensorW83782D::SetFanDivisor(uint32 fan, uint8 code)
{
	_SetChipFanDivisor(kLayout, fan, code);
}

// Leaves the chip in bank 0: the divisor reads select it last.
void SensorW83782D::Update()
{
	_ReadChip(kLayout);
	Sensor::Update();
}
