// National Semiconductor LM87: two temperatures, two fans.
#ifndef _SENSOR_LM87_H
#define _SENSOR_LM87_H

#include "Sensor.h"

class SensorLM87 : public Sensor
{
public:
	SensorLM87();
	virtual ~SensorLM87();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();
};

#endif // _SENSOR_LM87_H
