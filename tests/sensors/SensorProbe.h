// A driver whose readings the test sets, with the register layer and the
// Winbond divisor members opened up, so the base class is tested through the
// same members a chip driver uses.
#ifndef _SENSOR_PROBE_H
#define _SENSOR_PROBE_H

#include <algorithm>
#include <initializer_list>

#include <Sensor.h>

class SensorProbe : public Sensor
{
public:
	SensorProbe(uint32 temperatureCount = 3, uint32 fanCount = 3)
	{
		mTemperatureCount = temperatureCount;
		mFanCount = fanCount;
	}

	// No chip behind it: its readings are whatever the test stored last.
	void SetFanDivisor(uint32, uint8) override {}
	void Update() override { Sensor::Update(); }

	void SetReadings(std::initializer_list<float> temperatures, std::initializer_list<int32> fans)
	{
		std::copy(temperatures.begin(), temperatures.end(), mTemperature);
		std::copy(fans.begin(), fans.end(), mFanSpeed);
	}

	using Sensor::GetW83697FanDivisor;
	using Sensor::GetW83781FanDivisor;
	using Sensor::ISA_SensorPort_clearbit;
	using Sensor::ISA_SensorPort_getbit;
	using Sensor::ISA_SensorPort_read;
	using Sensor::ISA_SensorPort_setbit;
	using Sensor::ISA_SensorPort_write;
	using Sensor::SetW83697FanDivisor;
	using Sensor::SetW83781FanDivisor;
	using Sensor::W83xxxBankSelect;
};

#endif // _SENSOR_PROBE_H
