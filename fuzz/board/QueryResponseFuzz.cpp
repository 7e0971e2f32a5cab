// Feeds arbitrary bodies to the query answer parser and the hwmon mapping
// after it: a body it refuses says why and leaves no samples, and every
// channel of one it accepts has its reading among the values.
#include <HwmonSeries.h>
#include <QueryResponse.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using BPrivate::HwmonChannel;
using BPrivate::MetricSample;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::string_view body(reinterpret_cast<const char*>(data), size);
	std::vector<MetricSample> samples;
	std::string error;
	if (!BPrivate::parse_query_response(body, samples, error)) {
		if (error.empty() || !samples.empty())
			std::abort();
		return 0;
	}
	const auto values = BPrivate::hwmon_values_of(samples);
	for (const HwmonChannel& channel : BPrivate::hwmon_channels_of(samples)) {
		if (!values.contains(channel.inputPath))
			std::abort();
	}
	BPrivate::instances_of(samples);
	return 0;
}
