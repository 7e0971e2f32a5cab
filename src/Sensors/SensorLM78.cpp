#include "SensorLM78.h"

namespace {

constexpr uint8 kTemperature0Register = 0x27;
constexpr uint8 kFirstFanCountRegister = 0x28;
// VID in bits 3-0, the first two fans' divisor codes above it.
constexpr uint8 kFanDivisorRegister = 0x47;
// Fans 0 and 1 have a two-bit divisor field; fan 2 is locked at divisor 2.
constexpr RegisterField kFanDivisorFields[] = {
    {kFanDivisorRegister, 4, 0x3},
    {kFanDivisorRegister, 6, 0x3},
};
constexpr int32 kFixedDivisorCode = 1;

constexpr ChipTemperature kTemperatures[] = {
    {TemperatureSource::kRegister, kTemperature0Register, 0},
};
constexpr int32 kMaxDivisorCodes[] = {3, 3, 1};

constexpr ChipLayout kLayout = {
    .type = ST_LM78,
    .name = "National Semiconductor LM78",
    .temperatures = kTemperatures,
    .firstFanCountRegister = kFirstFanCountRegister,
    .maxDivisorCodes = kMaxDivisorCodes,
    .divisorLayout = FanDivisorLayout::kRegisterFields,
    .divisorFields = kFanDivisorFields,
    .fixedDivisorCode = kFixedDivisorCode,
};
static_assert(kLayout.Fits(Sensor::kMaxReadings));

} // namespace

SensorLM78::SensorLM78()
{
	_DescribeChip(kLayout);
	Update();
}

SensorLM78::~SensorLM78()
{
}

void SensorLM78::SetFanDivisor(uint32 fan, uint8 code)
{
	_SetChipFanDivisor(kLayout, fan, code);
}

void SensorLM78::Update()
{
	_ReadChip(kLayout);
	Sensor::Update();
}
