/*
 * Turns the JSON body of a Prometheus query answer into metric samples, or into one line saying
 * why it cannot. The envelope is checked from the outside in: valid JSON, the status, then the
 * data with its result type. Each series then goes through parse_series, which collects the labels
 * and hands one time-and-value pair to parse_point. One malformed series fails the whole answer,
 * so a caller gets a full list or an empty one.
 */
#include "QueryResponse.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "ExpositionText.h"

namespace BPrivate {

namespace {

using nlohmann::json;

constexpr char kNameLabel[] = "__name__";
constexpr double kMillisecondsPerSecond = 1000;
// A server's message is cut to this, so a hostile one cannot flood a line.
constexpr size_t kLongestMessage = 200;

// [1700000000.5, "45"]: seconds since the epoch and the value as text.
bool parse_point(const json& point, MetricSample& sample)
{
	// The size is tested before the indexing: a const json array must not be read past its end.
	if (!point.is_array() || point.size() != 2 || !point[0].is_number() || !point[1].is_string())
		return false;
	const double seconds = point[0].get<double>();
	// The bound keeps llround in range: 1e15 seconds become 1e18 milliseconds, which still fits in
	// 64 bits. 1700000000.5 becomes 1700000000500.
	if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
		return false;
	sample.timestamp = std::llround(seconds * kMillisecondsPerSecond);
	return parse_metric_value(point[1].get_ref<const std::string&>(), sample.value);
}

// On false the sample may be half filled, so the caller has to discard it.
bool parse_series(const json& series, bool isMatrix, MetricSample& sample)
{
	if (!series.is_object())
		return false;
	const auto metric = series.find("metric");
	if (metric == series.end() || !metric->is_object())
		return false;
	// The default nlohmann object is a std::map, so the labels come out sorted by name without a
	// sort here.
	for (const auto& [name, value] : metric->items()) {
		if (!value.is_string())
			return false;
		if (name == kNameLabel)
			sample.name = value.get<std::string>();
		else
			sample.labels.emplace_back(name, value.get<std::string>());
	}
	if (!isMatrix) {
		const auto point = series.find("value");
		return point != series.end() && parse_point(*point, sample);
	}
	const auto points = series.find("values");
	// An empty list has to be refused here, since back() on an empty array is undefined.
	if (points == series.end() || !points->is_array() || points->empty())
		return false;
	return parse_point(points->back(), sample);
}

// RemoteSensors::_Get recognises this text by its opening words "the server"; change both
// together.
std::string server_error(const json& answer)
{
	std::string text = "the server answers an error";
	const auto type = answer.find("errorType");
	if (type != answer.end() && type->is_string())
		text += " (" + type->get<std::string>() + ")";
	const auto message = answer.find("error");
	if (message != answer.end() && message->is_string())
		text += ": " + message->get<std::string>().substr(0, kLongestMessage);
	// The message goes into a notice of one line.
	for (char& c : text) {
		if (static_cast<unsigned char>(c) < ' ')
			c = ' ';
	}
	return text;
}

} // namespace

bool parse_query_response(std::string_view body, std::vector<MetricSample>& samples,
                          std::string& error)
{
	samples.clear();
	// With exceptions turned off, a syntax error comes back as a discarded value instead of being
	// thrown.
	const json answer = json::parse(body, nullptr, false);
	if (answer.is_discarded() || !answer.is_object()) {
		error = "not a JSON object";
		return false;
	}
	const auto status = answer.find("status");
	if (status == answer.end() || !status->is_string()) {
		error = "no \"status\" in the answer";
		return false;
	}
	if (*status != "success") {
		error = server_error(answer);
		return false;
	}
	const auto data = answer.find("data");
	if (data == answer.end() || !data->is_object()) {
		error = "no \"data\" in the answer";
		return false;
	}
	const auto type = data->find("resultType");
	const auto result = data->find("result");
	if (type == data->end() || result == data->end() || !result->is_array() ||
	    (*type != "vector" && *type != "matrix")) {
		error = "the answer holds no vector or matrix result";
		return false;
	}
	const bool isMatrix = *type == "matrix";
	for (const json& series : *result) {
		MetricSample sample;
		if (!parse_series(series, isMatrix, sample)) {
			error = "a result series without its labels or its value";
			// Drops the series already parsed, so no partial result gets out.
			samples.clear();
			return false;
		}
		samples.push_back(std::move(sample));
	}
	return true;
}

} // namespace BPrivate
