#include "SensorW83697HF.h"

namespace {

constexpr uint8 kTemperature0 = 0x27; // whichever bank is selected; bank 0 after any update
constexpr uint8 kTemperature1Bank = 1;
constexpr uint8 kFirstFanCountRegister = 0x28;

// Divisors that suit common fans until the stored settings are applied.
constexpr uint8 kInitialFan0DivisorCode = 4;
constexpr uint8 kInitialFan1DivisorCode = 2;

constexpr ChipTemperature kTemperatures[] = {
    {TemperatureSource::kRegister, kTemperature0, 0},
    {TemperatureSource::kWinbondBank, kTemperature1Bank, 1},
};
constexpr int32 kMaxDivisorCodes[] = {7, 7, 7};

constexpr ChipLayout kLayout = {
    .type = ST_W83697HF,
    .name = "Winbond W83697HF",
    .temperatures = kTemperatures,
    .firstFanCountRegister = kFirstFanCountRegister,
    .maxDivisorCodes = kMaxDivisorCodes,
    .divisorLayout = FanDivisorLayout::kW83697,
    .divisorFields = {},
    .fixedDivisorCode = 0,
};
static_assert(kLayout.Fits(Sensor::kMaxReadings));

} // namespace

SensorW83697HF::SensorW83697HF()
{
	_DescribeChip(kLayout);
	SetW83697FanDivisor(0, kInitialFan0DivisorCode);
	SetW83697FanDivisor(1, kInitialFan1DivisorCode);
	Update();
}

SensorW83697HF::~SensorW83697HF()
{
}

void SensorW83697HF::SetFanDivisor(uint32 fan, uint8 code)
{
	_SetChipFanDivisor(kLayout, fan, code);
}

// Leaves the chip in bank 0: the divisor reads select it last.
void SensorW83697HF::Update()
{
	_ReadChip(kLayout);
	Sensor::Update();
}
