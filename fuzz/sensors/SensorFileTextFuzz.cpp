// Feeds arbitrary bytes to the parser of the VIA sensor driver's text.
#include <SensorFileText.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace {

// Temperature labels come first and fan labels after them, because the fan loop reaches label i at
// kTemperatureCount + i.
constexpr std::string_view kLabels[] = {
    "CPU temperature:",
    "Mainboard temperature:",
    "Systeme temperature:",
    "Chassis fan:",
    "CPU fan:",
    "Power fan:",
};

// Starting from nonzero values tells a slot that ApplyTo set to 0 from one it left alone: an
// untouched temperature would still read 12.5 and trip the check.
constexpr float kPreviousTemperature = 12.5f;
constexpr int32 kPreviousFanSpeed = 1234;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const char* text = reinterpret_cast<const char*>(data);
	float temperatures[SensorFileText::kTemperatureCount];
	int32 fans[SensorFileText::kFanCount];
	std::fill(std::begin(temperatures), std::end(temperatures), kPreviousTemperature);
	std::fill(std::begin(fans), std::end(fans), kPreviousFanSpeed);

	SensorFileText(text, size).ApplyTo(temperatures, fans);

	// An absent label always reads 0, whatever else the text holds.
	const std::string_view view(text, size);
	// The check runs one way: a label that does occur may still leave its slot at 0 or at another
	// number.
	for (uint32 i = 0; i < SensorFileText::kTemperatureCount; i++) {
		if (view.find(kLabels[i]) == std::string_view::npos && temperatures[i] != 0)
			abort();
	}
	for (uint32 i = 0; i < SensorFileText::kFanCount; i++) {
		if (view.find(kLabels[SensorFileText::kTemperatureCount + i]) == std::string_view::npos &&
		    fans[i] != 0)
			abort();
	}
	return 0;
}
