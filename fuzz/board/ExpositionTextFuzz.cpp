// Feeds arbitrary bodies to the metrics text parser and the hwmon mapping
// after it: a body it accepts gives samples with names, and every channel
// made of them has its reading among the values.
#include <ExpositionText.h>
#include <HwmonSeries.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using BPrivate::HwmonChannel;
using BPrivate::MetricSample;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string_view text(reinterpret_cast<const char*>(data), size);
	std::vector<MetricSample> samples;
	std::string error;
	if (!BPrivate::parse_exposition_text(text, samples, error)) {
		if (error.empty() || !samples.empty())
			std::abort();
		return 0;
	}
	for (const MetricSample& sample : samples) {
		if (sample.name.empty())
			std::abort();
	}
	const auto values = BPrivate::hwmon_values_of(samples);
	for (const HwmonChannel& channel : BPrivate::hwmon_channels_of(samples)) {
		if (!values.contains(channel.inputPath) || channel.identity.chip.empty())
			std::abort();
	}
	return 0;
}
