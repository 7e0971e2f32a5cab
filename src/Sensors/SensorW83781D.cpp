/*
 * Fills the Sensor fields directly instead of going through a layout table. The constructor sets
 * counts, precisions and divisor limits, then takes a first reading. Each update reads
 * temperatures, divisors and fan counts in that order before the base class step.
 */
#include "SensorW83781D.h"

namespace {

constexpr uint8 kTemperature0 = 0x27; // whichever bank is selected; bank 0 after any update
constexpr uint8 kTemperature1Bank = 1;
constexpr uint8 kTemperature2Bank = 2;
constexpr uint8 kFanCountRegister(uint32 fan)
{
	return static_cast<uint8>(0x28 + fan);
}

constexpr uint32 kTemperatureCount = 3;
constexpr int32 kPrecisions[kTemperatureCount] = {0, 1, 1};
constexpr uint32 kFanCount = 3;
constexpr int32 kMaxDivisorCode = 3;
constexpr uint8 kDivisorCodeMask = 0x3;

} // namespace

SensorW83781D::SensorW83781D()
{
	mSensorType = ST_W83781D;
	mSensorName = "Winbond W83781D";
	mTemperatureCount = kTemperatureCount;
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperaturePrecision[i] = kPrecisions[i];
	mFanCount = kFanCount;
	for (uint32 fan = 0; fan < kFanCount; fan++) {
		mFanDivisorSettable[fan] = true;
		mFanDivisorMax[fan] = kMaxDivisorCode;
	}
	Update();
}

SensorW83781D::~SensorW83781D()
{
}

void SensorW83781D::SetFanDivisor(uint32 fan, uint8 code)
{
	// A fan index of 3 or more is ignored. Only the low two bits of the code are kept, so 5 is
	// written as 1.
	if (fan < kFanCount)
		SetW83781FanDivisor(fan, code & kDivisorCodeMask);
}

// Leaves the chip in bank 0: the divisor reads select it last.
void SensorW83781D::Update()
{
	mTemperature[0] = ISA_SensorPort_read(kTemperature0);
	mTemperature[1] = _ReadWinbondBankedTemperature(kTemperature1Bank);
	mTemperature[2] = _ReadWinbondBankedTemperature(kTemperature2Bank);
	// All divisors are read before the speeds because each conversion needs its fan's code, and
	// these reads leave bank 0 selected for the count registers.
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanDivisor[fan] = GetW83781FanDivisor(fan);
	for (uint32 fan = 0; fan < kFanCount; fan++)
		mFanSpeed[fan] =
		    ConvertRPM_LM78(ISA_SensorPort_read(kFanCountRegister(fan)), mFanDivisor[fan]);
	Sensor::Update();
}
