// Readings of the separate VIA 82C686 sensor driver, taken from the text file
// it publishes instead of from chip registers.
#ifndef _SENSOR_EXTERNAL_VIA82C686_H
#define _SENSOR_EXTERNAL_VIA82C686_H

#include "Sensor.h"

class BFile;

class SensorExtVia82C686 : public Sensor
{
public:
	SensorExtVia82C686();
	virtual ~SensorExtVia82C686();

	virtual void SetFanDivisor(uint32 fan, uint8 code);
	virtual void Update();

private:
	BFile* mSensorFile;
};

#endif // _SENSOR_EXTERNAL_VIA82C686_H
