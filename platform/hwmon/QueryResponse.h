// What a Prometheus server's query API (/api/v1/query) answers, as JSON:
//
//	{"status":"success","data":{"resultType":"vector","result":[
//	  {"metric":{"__name__":"node_hwmon_temp_celsius","chip":"platform_coretemp_0",
//	             "instance":"nas:9100","sensor":"temp1"},
//	   "value":[1700000000.5,"45"]}]}}
//
// A "matrix" result (a range selector) gives "values", oldest first; its
// newest sample stands for the series. A failed query answers
// {"status":"error","errorType":"bad_data","error":"..."}.
#ifndef _QUERY_RESPONSE_H
#define _QUERY_RESPONSE_H

#include <string>
#include <string_view>
#include <vector>

#include "MetricSample.h"

namespace BPrivate {

// One sample a series, with its metric name from "__name__" and its other
// labels sorted by name; false with `error` set to one line when the body is
// not such an answer, or is the server's own error, and then no samples.
[[nodiscard]] bool parse_query_response(std::string_view body, std::vector<MetricSample>& samples,
                                        std::string& error);

} // namespace BPrivate

#endif // _QUERY_RESPONSE_H
