// The text the VIA 82C686 sensor driver publishes: labelled readings in any
// order, anywhere in the text.
#ifndef _SENSOR_FILE_TEXT_H
#define _SENSOR_FILE_TEXT_H

#include <string_view>

#include <SupportDefs.h>

class SensorFileText
{
public:
	static constexpr uint32 kTemperatureCount = 3;
	static constexpr uint32 kFanCount = 3;

	// The text is the given bytes only; it need not end with a NUL.
	SensorFileText(const char* text, size_t length);

	// Sets each reading from the first occurrence of its label: 0 when the
	// label is absent, the number after it otherwise. A label followed by no
	// number that fits the reading leaves the reading as it was.
	void ApplyTo(float temperatures[kTemperatureCount], int32 fanSpeeds[kFanCount]) const;

private:
	std::string_view mText;
};

#endif // _SENSOR_FILE_TEXT_H
