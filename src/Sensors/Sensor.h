// The abstract driver of one hardware-monitoring source: up to four
// temperatures and four fans with their minima and maxima, the register layer
// the chip drivers share, and the two Winbond fan divisor layouts.
#ifndef _SENSOR_H
#define _SENSOR_H

#include <SupportDefs.h>

#include "ChipLayout.h"
#include "RegisterField.h"

// The values are stored in the settings file and carried by menu messages.
// The underlying type is fixed so that any stored number, even one outside
// the table, is a value of the type.
enum tSensorType : int32 {
	ST_W83697HF = 0,
	ST_W83782D = 1,
	ST_LM78 = 2,
	ST_LM87 = 3,
	ST_ExtVia82C686 = 4,
	ST_IT8705F = 5,
	ST_W83781D = 6
};

class Sensor
{
public:
	static constexpr uint32 kMaxReadings = 4;

	Sensor();
	virtual ~Sensor();

	virtual void SetFanDivisor(uint32 fan, uint8 code) = 0;
	virtual void Update();

	void UpdateMinMax();
	void ResetMinMax();
	void SetMinMaxAutoResetTime(bigtime_t when);

	uint32 TemperatureCount() const { return mTemperatureCount; }
	float Temperature(uint32 index) const;
	float TemperatureMin(uint32 index) const;
	float TemperatureMax(uint32 index) const;
	int32 TemperaturePrecision(uint32 index) const;

	uint32 FanCount() const { return mFanCount; }
	int32 FanSpeed(uint32 index) const;
	int32 FanSpeedMin(uint32 index) const;
	int32 FanSpeedMax(uint32 index) const;
	int32 FanDivisor(uint32 index) const;
	int32 FanDivisorMax(uint32 index) const;
	bool IsFanDivisorSettable(uint32 index) const;

	bool BusArbitration() const { return mBusArbitration; }
	void SetBusArbitration(bool enabled) { mBusArbitration = enabled; }
	uint32 AccessDelay() const { return mAccessDelay; }
	void SetAccessDelay(uint32 microseconds) { mAccessDelay = microseconds; }
	bool PrintDebug() const { return mPrintDebug; }
	void SetPrintDebug(bool enabled) { mPrintDebug = enabled; }

	tSensorType SensorType() const { return mSensorType; }
	const char* SensorName() const { return mSensorName; }

	static int32 ConvertRPM_LM78(uint8 count, int32 code);

protected:
	uint8 ISA_SensorPort_read(uint8 reg);
	void ISA_SensorPort_write(uint8 reg, uint8 value);
	bool ISA_SensorPort_getbit(uint8 reg, uint8 bit);
	void ISA_SensorPort_setbit(uint8 reg, uint8 bit);
	void ISA_SensorPort_clearbit(uint8 reg, uint8 bit);
	void W83xxxBankSelect(uint8 bank, bool highFlag);

	uint8 GetW83781FanDivisor(uint32 fan);
	void SetW83781FanDivisor(uint32 fan, uint8 code);
	uint8 GetW83697FanDivisor(uint32 fan);
	void SetW83697FanDivisor(uint32 fan, uint8 code);

	// Shared by the drivers whose divisor codes sit in plain register fields.
	uint8 _ReadField(const RegisterField& field);
	void _WriteField(const RegisterField& field, uint8 code);
	// Whole degrees from 0x50 plus the half-degree bit of 0x51 in the given bank.
	float _ReadWinbondBankedTemperature(uint8 bank);

	// What every table-described driver does with its layout.
	void _DescribeChip(const ChipLayout& chip);
	void _ReadChip(const ChipLayout& chip);
	void _SetChipFanDivisor(const ChipLayout& chip, uint32 fan, uint8 code);

	bool mBusArbitration;
	bool mPrintDebug;
	uint32 mAccessDelay;
	bigtime_t mLastAccessTime;
	tSensorType mSensorType;
	const char* mSensorName;
	bigtime_t mCreationTime;
	bigtime_t mMinMaxAutoResetTime;
	bool mMinMaxAutoResetPending;
	uint32 mTemperatureCount;
	float mTemperature[kMaxReadings];
	float mTemperatureMin[kMaxReadings];
	float mTemperatureMax[kMaxReadings];
	int32 mTemperaturePrecision[kMaxReadings];
	uint32 mFanCount;
	int32 mFanSpeed[kMaxReadings];
	int32 mFanSpeedMin[kMaxReadings];
	int32 mFanSpeedMax[kMaxReadings];
	int32 mFanDivisor[kMaxReadings];
	bool mFanDivisorSettable[kMaxReadings];
	int32 mFanDivisorMax[kMaxReadings];

private:
	bool _WaitUntilReady();
	bool _IsChipFanDivisorSettable(const ChipLayout& chip, uint32 fan) const;
	int32 _ReadChipFanDivisor(const ChipLayout& chip, uint32 fan);
};

#endif // _SENSOR_H
