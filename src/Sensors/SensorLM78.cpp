#include "SensorLM78.h"

#include <iterator>

namespace {

constexpr uint8 kTemperatureRegisters[] = {0x27};
constexpr uint8 kFanCountRegister(uint32 fan)
{
	return static_cast<uint8>(0x28 + fan);
}
// Fans 0 and 1 have a two-bit divisor field; fan 2 is locked at divisor 2.
constexpr RegisterField kFanDivisorFields[] = {
    {0x47, 4, 0x3},
    {0x47, 6, 0x3},
};
constexpr int32 kFixedDivisorCode = 1;

constexpr uint32 kTemperatureCount = std::size(kTemperatureRegisters);
constexpr uint32 kFanCount = 3;
constexpr uint32 kSettableFanCount = std::size(kFanDivisorFields);
constexpr int32 kMaxDivisorCodes[kFanCount] = {3, 3, 1};

} // namespace

SensorLM78::SensorLM78()
{
	mSensorType = ST_LM78;
	mSensorName = "National Semiconductor LM78";
	mTemperatureCount = kTemperatureCount;
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperaturePrecision[i] = 0;
	mFanCount = kFanCount;
	for (uint32 fan = 0; fan < kFanCount; fan++) {
		mFanDivisorSettable[fan] = fan < kSettableFanCount;
		mFanDivisorMax[fan] = kMaxDivisorCodes[fan];
	}
	Update();
}

SensorLM78::~SensorLM78()
{
}

void SensorLM78::SetFanDivisor(uint32 fan, uint8 code)
{
	if (fan < kSettableFanCount)
		_WriteField(kFanDivisorFields[fan], code);
}

void SensorLM78::Update()
{
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperature[i] = ISA_SensorPort_read(kTemperatureRegisters[i]);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanDivisor[fan] =
		    fan < kSettableFanCount ? _ReadField(kFanDivisorFields[fan]) : kFixedDivisorCode;
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanSpeed[fan] =
		    ConvertRPM_LM78(ISA_SensorPort_read(kFanCountRegister(fan)), mFanDivisor[fan]);
	Sensor::Update();
}
