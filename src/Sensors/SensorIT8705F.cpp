#include "SensorIT8705F.h"

#include <iterator>

namespace {

constexpr uint8 kTemperatureRegisters[] = {0x29, 0x2A, 0x2B};
constexpr uint8 kFanCountRegister(uint32 fan)
{
	return static_cast<uint8>(0x0D + fan);
}
constexpr RegisterField kFanDivisorFields[] = {
    {0x0B, 0, 0x7},
    {0x0B, 3, 0x7},
};
constexpr int32 kFixedDivisorCode = 1;

constexpr uint32 kTemperatureCount = std::size(kTemperatureRegisters);
constexpr uint32 kFanCount = 3;
constexpr uint32 kSettableFanCount = std::size(kFanDivisorFields);
constexpr int32 kMaxDivisorCodes[kFanCount] = {7, 7, 1};

} // namespace

SensorIT8705F::SensorIT8705F()
{
	mSensorType = ST_IT8705F;
	mSensorName = "ITE IT8705F";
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

SensorIT8705F::~SensorIT8705F()
{
}

void SensorIT8705F::SetFanDivisor(uint32 fan, uint8 code)
{
	if (fan < kSettableFanCount)
		_WriteField(kFanDivisorFields[fan], code);
}

void SensorIT8705F::Update()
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
