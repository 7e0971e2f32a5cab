// Winbond W83697HF: two temperatures, three fans with three-bit divisors.
#ifndef _SENSOR_W83697HF_H
#define _SENSOR_W83697HF_H

#include "Sensor.h"

class SensorW83697HF : public Sensor
{
public:
	SensorW83697HF();
	virtual ~SensorW83697HF();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_W83697HF_H
