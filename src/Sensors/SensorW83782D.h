// Winbond W83782D: three temperatures, three fans with three-bit divisors.
#ifndef _SENSOR_W83782D_H
#define _SENSOR_W83782D_H

#include "Sensor.h"

class SensorW83782D : public Sensor
{
public:
	SensorW83782D();
	virtual ~SensorW83782D();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_W83782D_H
