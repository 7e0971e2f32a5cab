/*
 * Drives the chip through a constant layout table that the inherited helpers interpret.
 * Construction passes on the description, then takes a first reading. Later updates read the chip
 * before the base class step.
 */
#include "SensorLM87.h"

namespace {

constexpr uint8 kTemperature0Register = 0x27;
constexpr uint8 kTemperature1Register = 0x26;
constexpr uint8 kFirstFanCountRegister = 0x28;
// VID in bits 3-0, the two fans' divisor codes above it.
constexpr uint8 kFanDivisorRegister = 0x47;
// Indexed by fan. With 0x95 in the register, bits 5-4 give fan 0 code 1 and bits 7-6 give fan 1
// code 2.
constexpr RegisterField kFanDivisorFields[] = {
    {kFanDivisorRegister, 4, 0x3},
    {kFanDivisorRegister, 6, 0x3},
};

// The order sets the reading's index, so 0x27 comes before 0x26.
constexpr ChipTemperature kTemperatures[] = {
    {TemperatureSource::kRegister, kTemperature0Register, 0},
    {TemperatureSource::kRegister, kTemperature1Register, 0},
};
constexpr int32 kMaxDivisorCodes[] = {3, 3};

constexpr ChipLayout kLayout = {
    .type = ST_LM87,
    .name = "National Semiconductor LM87",
    .temperatures = kTemperatures,
    .firstFanCountRegister = kFirstFanCountRegister,
    .maxDivisorCodes = kMaxDivisorCodes,
    .divisorLayout = FanDivisorLayout::kRegisterFields,
    .divisorFields = kFanDivisorFields,
    .fixedDivisorCode = 0,
};
static_assert(kLayout.Fits(Sensor::kMaxReadings));

} // namespace

SensorLM87::SensorLM87()
{
	_DescribeChip(kLayout);
	Update();
}

SensorLM87::~SensorLM87()
{
}

void SensorLM87::SetFanDivisor(uint32 fan, uint8 code)
{
	_SetChipFanDivisor(kLayout, fan, code);
}

void SensorLM87::Update()
{
	_ReadChip(kLayout);
	Sensor::Update();
}
