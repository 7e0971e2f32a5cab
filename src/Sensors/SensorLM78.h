// National Semiconductor LM78: one temperature, three fans; the third fan's
// divisor is fixed in the chip.
#ifndef _SENSOR_LM78_H
#define _SENSOR_LM78_H

#include "Sensor.h"

class SensorLM78 : public Sensor
{
public:
	SensorLM78();
	virtual ~SensorLM78();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_LM78_H
