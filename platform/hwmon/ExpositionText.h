// The text format a metrics endpoint such as node_exporter's /metrics
// answers with: one sample a line, "# HELP" and "# TYPE" lines and other
// comments between them, LF or CRLF line ends.
//
//	# TYPE node_hwmon_temp_celsius gauge
//	node_hwmon_temp_celsius{chip="platform_coretemp_0",sensor="temp1"} 45 1700000000000
//
// Label values escape a backslash, a double quote and a line feed with a
// backslash; a value may be NaN, +Inf or -Inf; the timestamp (milliseconds)
// is optional.
#ifndef _EXPOSITION_TEXT_H
#define _EXPOSITION_TEXT_H

#include <string>
#include <string_view>
#include <vector>

#include "MetricSample.h"

namespace BPrivate {

// Every sample of the text, in its order; false with `error` set to what is
// wrong and on which line ("line 3: expected '=' after label name") when the
// text is not in the format, and then no samples.
[[nodiscard]] bool parse_exposition_text(std::string_view text, std::vector<MetricSample>& samples,
                                         std::string& error);

// A sample's value as both formats write it: a decimal or exponent number,
// NaN, +Inf or -Inf; false when the text is anything else.
[[nodiscard]] bool parse_metric_value(std::string_view text, double& value);

} // namespace BPrivate

#endif // _EXPOSITION_TEXT_H
