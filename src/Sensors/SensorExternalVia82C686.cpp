#include "SensorExternalVia82C686.h"

#include <algorithm>
#include <cstdio>

#include <File.h>

#include "SensorFileText.h"

namespace {

constexpr char kSensorFilePath[] = "/dev/misc/Via686";
// The driver publishes its complete text at every read; this much holds it.
constexpr size_t kSensorTextSize = 256;

constexpr char kFileMissingMessage[] = "SensorFile not found, or error during initialization.";
constexpr char kFileOkMessage[] = "SensorFile is OK";

constexpr uint32 kTemperatureCount = SensorFileText::kTemperatureCount;
constexpr int32 kPrecisions[kTemperatureCount] = {1, 1, 1};
constexpr uint32 kFanCount = SensorFileText::kFanCount;

} // namespace

// The file stays open for the object's life: the driver behind it answers
// every read with its current text, so it is never reopened.
SensorExtVia82C686::SensorExtVia82C686() : mSensorFile(new BFile(kSensorFilePath, B_READ_ONLY))
{
	mSensorType = ST_ExtVia82C686;
	mSensorName = "External Via82C686";
	mTemperatureCount = kTemperatureCount;
	for (uint32 i = 0; i < kTemperatureCount; i++)
		mTemperaturePrecision[i] = kPrecisions[i];
	mFanCount = kFanCount;
	Update();
}

SensorExtVia82C686::~SensorExtVia82C686()
{
	delete mSensorFile;
}

// The fans' divisors belong to the other driver.
void SensorExtVia82C686::SetFanDivisor(uint32, uint8)
{
}

void SensorExtVia82C686::Update()
{
	if (mSensorFile == nullptr || mSensorFile->InitCheck() != B_OK) {
		puts(kFileMissingMessage);
		std::fill_n(mTemperature, kTemperatureCount, 0.0f);
		std::fill_n(mFanSpeed, kFanCount, 0);
	} else {
		puts(kFileOkMessage);
		char text[kSensorTextSize];
		const ssize_t bytesRead = mSensorFile->Read(text, sizeof(text));
		const size_t length = bytesRead > 0 ? std::min<size_t>(bytesRead, sizeof(text)) : 0;
		SensorFileText(text, length).ApplyTo(mTemperature, mFanSpeed);
	}
	Sensor::Update();
}
