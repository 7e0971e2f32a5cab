// One sample of a metrics series, as node_exporter's text or a Prometheus
// server's query answer carries it:
//
//	node_hwmon_temp_celsius{chip="platform_coretemp_0",sensor="temp1"} 45
#ifndef _METRIC_SAMPLE_H
#define _METRIC_SAMPLE_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

struct MetricSample
{
	std::string name;
	// In the order the source gave them, unescaped.
	std::vector<std::pair<std::string, std::string>> labels;
	// May be NaN or infinite: the formats allow both.
	double value = 0;
	// Milliseconds since the epoch, when the source gave one.
	std::optional<int64> timestamp;

	// The value of a label; nothing when the sample has none of that name.
	std::optional<std::string_view> Label(std::string_view label) const
	{
		for (const auto& [name, text] : labels) {
			if (name == label)
				return std::string_view(text);
		}
		return std::nullopt;
	}
};

} // namespace BPrivate

#endif // _METRIC_SAMPLE_H
