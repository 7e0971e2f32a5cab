/*
 * Keeps the chip's registers and divisor fields in one compile-time table, which the shared Sensor
 * code uses for setup, reads and divisor writes. The constructor describes the chip before its
 * first update. Each update reads the chip, then runs the base class step.
 */
#include "SensorIT8705F.h"

namespace {

constexpr uint8 kTemperature0Register = 0x29;
constexpr uint8 kTemperature1Register = 0x2A;
constexpr uint8 kTemperature2Register = 0x2B;
constexpr uint8 kFirstFanCountRegister = 0x0D;
// Fans 0 and 1 have a three-bit divisor field; fan 2 is read at divisor 2.
constexpr RegisterField kFanDivisorFields[] = {
    {0x0B, 0, 0x7},
    {0x0B, 3, 0x7},
};
constexpr int32 kFixedDivisorCode = 1;

constexpr ChipTemperature kTemperatures[] = {
    {TemperatureSource::kRegister, kTemperature0Register, 0},
    {TemperatureSource::kRegister, kTemperature1Register, 0},
    {TemperatureSource::kRegister, kTemperature2Register, 0},
};
// Indexed by fan: 7 is the largest value of a three-bit field, and fan 2 has only its fixed code
// 1, which means divisor 2.
constexpr int32 kMaxDivisorCodes[] = {7, 7, 1};

constexpr ChipLayout kLayout = {
    .type = ST_IT8705F,
    .name = "ITE IT8705F",
    .temperatures = kTemperatures,
    .firstFanCountRegister = kFirstFanCountRegister,
    .maxDivisorCodes = kMaxDivisorCodes,
    .divisorLayout = FanDivisorLayout::kRegisterFields,
    .divisorFields = kFanDivisorFields,
    .fixedDivisorCode = kFixedDivisorCode,
};
static_assert(kLayout.Fits(Sensor::kMaxReadings));

} // namespace

SensorIT8705F::SensorIT8705F()
{
	_DescribeChip(kLayout);
	Update();
}

SensorIT8705F::~SensorIT8705F()
{
}

void SensorIT8705F::SetFanDivisor(uint32 fan, uint8 code)
{
	_SetChipFanDivisor(kLayout, fan, code);
}

void SensorIT8705F::Update()
{
	_ReadChip(kLayout);
	Sensor::Update();
}
