#include "SensorFileText.h"

#include <charconv>
#include <system_error>

namespace {

// In the order of the readings they fill.
constexpr std::string_view kTemperatureLabels[SensorFileText::kTemperatureCount] = {
    "CPU temperature:",
    "Mainboard temperature:",
    "Systeme temperature:",
};
constexpr std::string_view kFanLabels[SensorFileText::kFanCount] = {
    "Chassis fan:",
    "CPU fan:",
    "Power fan:",
};

// The blanks a C numeric conversion skips before the number.
constexpr std::string_view kLeadingBlanks = " \t\n\v\f\r";

// Units such as " deg" or " rpm" may follow the number; parsing stops before
// them. Without a number that fits, the value stays as it was.
template <typename Number> void parse_number_into(std::string_view text, Number& value)
{
	const size_t start = text.find_first_not_of(kLeadingBlanks);
	if (start == std::string_view::npos)
		return;
	text.remove_prefix(start);

	// from_chars takes a minus sign but not a plus sign; "+-1" is no number.
	if (text.front() == '+') {
		text.remove_prefix(1);
		if (text.empty() || text.front() == '-')
			return;
	}

	Number parsed;
	const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
	if (result.ec == std::errc())
		value = parsed;
}

template <typename Number, size_t kCount>
void apply_labels(std::string_view text, const std::string_view (&labels)[kCount],
                  Number values[kCount])
{
	for (size_t i = 0; i < kCount; i++) {
		const size_t labelAt = text.find(labels[i]);
		if (labelAt == std::string_view::npos)
			values[i] = 0;
		else
			parse_number_into(text.substr(labelAt + labels[i].size()), values[i]);
	}
}

} // namespace

SensorFileText::SensorFileText(const char* text, size_t length) : mText(text, length)
{
}

void SensorFileText::ApplyTo(float temperatures[kTemperatureCount],
                             int32 fanSpeeds[kFanCount]) const
{
	apply_labels(mText, kTemperatureLabels, temperatures);
	apply_labels(mText, kFanLabels, fanSpeeds);
}
