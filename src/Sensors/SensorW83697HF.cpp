#include "SensorW83697HF.h"

namespace {

constexpr uint8 kTemperature0 = 0x27; // whichever bank is selected; bank 0 after any update
constexpr uint8 kTemperature1Bank = 1;
constexpr uint8 kFanCountRegister(uint32 fan)
{
	return static_cast<uint8>(0x28 + fan);
}

constexpr uint32 kTemperatureCount = 2;
constexpr int32 kPrecisions[kTemperatureCount] = {0, 1};
constexpr uint32 kFanCount = 3;
constexpr int32 kMaxDivisorCode = 7;
constexpr uint8 kDivisorCodeMask = 0x7;

// Divisors that suit common fans until the stored settings are applied.
constexpr uint8 kInitialFan0DivisorCode = 4;
constexpr uint8 kInitialFan1DivisorCode = 2;

} // namespace

SensorW83697HF::SensorW83697HF()
{
	mSensorType = ST_W83697HF;
	mSensorName = "Winbond W83697HF";
	mTemperatureCount = kTemperatureCount;
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperaturePrecision[i] = kPrecisions[i];

	SetW83697FanDivisor(0, kInitialFan0DivisorCode);
	SetW83697FanDivisor(1, kInitialFan1DivisorCode);

	mFanCount = kFanCount;
	for (uint32 fan = 0; fan < kFanCount; fan++) {
		mFanDivisorSettable[fan] = true;
		mFanDivisorMax[fan] = kMaxDivisorCode;
	}
	Update();
}

SensorW83697HF::~SensorW83697HF()
{
}

void SensorW83697HF::SetFanDivisor(uint32 fan, uint8 code)
{
	if (fan < kFanCount)
		SetW83697FanDivisor(fan, code & kDivisorCodeMask);
}

// Leaves the chip in bank 0: the divisor reads select it last.
void SensorW83697HF::Update()
{
	mTemperature[0] = ISA_SensorPort_read(kTemperature0);
	mTemperature[1] = _ReadWinbondBankedTemperature(kTemperature1Bank);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanDivisor[fan] = GetW83697FanDivisor(fan);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanSpeed[fan] =
		    ConvertRPM_LM78(ISA_SensorPort_read(kFanCountRegister(fan)), mFanDivisor[fan]);
	Sensor::Update();
}
