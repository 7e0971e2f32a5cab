// Winbond W83781D: three temperatures, three fans with two-bit divisors.
#ifndef _SENSOR_W83781D_H
#define _SENSOR_W83781D_H

#include "Sensor.h"

class SensorW83781D : public Sensor
{
public:
	SensorW83781D();
	virtual ~SensorW83781D();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_W83781D_H
