#include "SensorLM87.h"

#include <iterator>

namespace {

constexpr uint8 kTemperatureRegisters[] = {0x27, 0x26};
constexpr uint8 kFanCountRegister(uint32 fan)
{
	return static_cast<uint8>(0x28 + fan);
}
constexpr RegisterField kFanDivisorFields[] = {
    {0x47, 4, 0x3},
    {0x47, 6, 0x3},
};

constexpr uint32 kTemperatureCount = std::size(kTemperatureRegisters);
constexpr uint32 kFanCount = std::size(kFanDivisorFields);
constexpr int32 kMaxDivisorCode = 3;

} // namespace

SensorLM87::SensorLM87()
{
	mSensorType = ST_LM87;
	mSensorName = "National Semiconductor LM87";
	mTemperatureCount = kTemperatureCount;
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperaturePrecision[i] = 0;
	mFanCount = kFanCount;
	for (uint32 fan = 0; fan < kFanCount; fan++) {
		mFanDivisorSettable[fan] = true;
		mFanDivisorMax[fan] = kMaxDivisorCode;
	}
	Update();
}

SensorLM87::~SensorLM87()
{
}

void SensorLM87::SetFanDivisor(uint32 fan, uint8 code)
{
	if (fan < kFanCount)
		_WriteField(kFanDivisorFields[fan], code);
}

void SensorLM87::Update()
{
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperature[i] = ISA_SensorPort_read(kTemperatureRegisters[i]);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanDivisor[fan] = _ReadField(kFanDivisorFields[fan]);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanSpeed[fan] =
		    ConvertRPM_LM78(ISA_SensorPort_read(kFanCountRegister(fan)), mFanDivisor[fan]);
	Sensor::Update();
}
