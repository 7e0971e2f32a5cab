// ITE IT8705F: three temperatures, three fans; fans 0 and 1 have three-bit
// divisor fields, fan 2 is read at divisor 2.
#ifndef _SENSOR_IT8705F_H
#define _SENSOR_IT8705F_H

#include "Sensor.h"

class SensorIT8705F : public Sensor
{
public:
	SensorIT8705F();
	virtual ~SensorIT8705F();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_IT8705F_H
