// A Prometheus server's query answers: vector and matrix results, empty
// ones, the server's own errors, and bodies that are not answers.
#include <QueryResponse.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BPrivate::MetricSample;
using BPrivate::parse_query_response;

using Labels = std::vector<std::pair<std::string, std::string>>;

TEST(QueryResponseTest, ResultsOfGoodAnswers)
{
	// The name is taken out of the labels, which come back ordered by name: chip precedes sensor
	// although the body has them the other way round. Timestamps turn from seconds into
	// milliseconds, 1700000000.5 into 1700000000500, and a series without __name__ gets an empty
	// name. The matrix gives 850, the last of its pairs, and the warnings beside the data do not
	// make it fail.
	const struct
	{
		const char* name;
		const char* body;
		std::vector<MetricSample> samples;
	} cases[] = {
	    {"a vector",
	     R"({"status":"success","data":{"resultType":"vector","result":[
	        {"metric":{"sensor":"temp1","__name__":"node_hwmon_temp_celsius","chip":"c"},
	         "value":[1700000000.5,"45.5"]},
	        {"metric":{"instance":"nas:9100"},"value":[1700000001,"+Inf"]}]}})",
	     {{"node_hwmon_temp_celsius", {{"chip", "c"}, {"sensor", "temp1"}}, 45.5, 1700000000500},
	      {"", {{"instance", "nas:9100"}}, INFINITY, 1700000001000}}},
	    {"a matrix gives each series' newest sample",
	     R"({"status":"success","data":{"resultType":"matrix","result":[
	        {"metric":{"__name__":"node_hwmon_fan_rpm"},
	         "values":[[1700000000,"800"],[1700000001,"850"]]}]},"warnings":["slow"]})",
	     {{"node_hwmon_fan_rpm", {}, 850, 1700000001000}}},
	    {"an empty result",
	     R"({"status":"success","data":{"resultType":"vector","result":[]}})",
	     {}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::vector<MetricSample> samples;
		std::string error;
		// Fatal on failure, since error is then the useful output and there is nothing to compare.
		ASSERT_TRUE(parse_query_response(testCase.body, samples, error)) << error;
		// The loop indexes the expected list by the size of the parsed one, so unequal sizes must
		// end the test here.
		ASSERT_EQ(samples.size(), testCase.samples.size());
		for (size_t i = 0; i < samples.size(); i++) {
			EXPECT_EQ(samples[i].name, testCase.samples[i].name);
			EXPECT_EQ(samples[i].labels, testCase.samples[i].labels);
			// Exact comparison works for +Inf, which equals itself; NaN does not and has its own
			// test.
			EXPECT_EQ(samples[i].value, testCase.samples[i].value);
			EXPECT_EQ(samples[i].timestamp, testCase.samples[i].timestamp);
		}
	}
}

// NaN compares unequal even to itself, so it needs isnan instead of a row in the table above. It
// must count as a parsed value and not as a bad series.
TEST(QueryResponseTest, NaNIsAValue)
{
	std::vector<MetricSample> samples;
	std::string error;
	ASSERT_TRUE(parse_query_response(
	    R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[1,"NaN"]}]}})",
	    samples, error));
	ASSERT_EQ(samples.size(), 1u);
	EXPECT_TRUE(std::isnan(samples[0].value));
}

TEST(QueryResponseTest, ErrorsAndOtherBodiesSayWhatTheyAre)
{
	// Control characters in the server's text become one blank each, so the carriage return and
	// tab leave two blanks and the bell a trailing one. JSON types are held to strictly: a
	// sample's value must be a string, its timestamp a number and a label's value a string. A
	// timestamp of 1e300 is refused too, being far beyond a 64-bit count of milliseconds.
	const struct
	{
		const char* body;
		const char* error;
	} cases[] = {
	    {R"({"status":"error","errorType":"bad_data","error":"parse error at char 3"})",
	     "the server answers an error (bad_data): parse error at char 3"},
	    {R"({"status":"error"})", "the server answers an error"},
	    {R"({"status":"error","errorType":"x\ny","error":"two\nlines\r\tand a bell\u0007"})",
	     "the server answers an error (x y): two lines  and a bell "},
	    {"<html>Bad Gateway</html>", "not a JSON object"},
	    {R"(["status","success"])", "not a JSON object"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[])", "not a JSON object"},
	    {R"({"data":{}})", "no \"status\" in the answer"},
	    {R"({"status":"success"})", "no \"data\" in the answer"},
	    {R"({"status":"success","data":{"resultType":"scalar","result":[1,"2"]}})",
	     "the answer holds no vector or matrix result"},
	    {R"({"status":"success","data":{"resultType":"vector","result":{}}})",
	     "the answer holds no vector or matrix result"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"value":[1,"2"]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{"a":1},"value":[1,"2"]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[1,2]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":["1","2"]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[1,"hot"]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"vector","result":[{"metric":{},"value":[1e300,"1"]}]}})",
	     "a result series without its labels or its value"},
	    {R"({"status":"success","data":{"resultType":"matrix","result":[{"metric":{},"values":[]}]}})",
	     "a result series without its labels or its value"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.body);
		// The stale entry shows that a failed parse empties the output; without it a parser that
		// left samples alone would pass as well.
		std::vector<MetricSample> samples{{"stale", {}, 1, std::nullopt}};
		std::string error;
		EXPECT_FALSE(parse_query_response(testCase.body, samples, error));
		EXPECT_EQ(error, testCase.error);
		EXPECT_TRUE(samples.empty());
	}
}

} // namespace
