// The metrics text format: what each line gives, and what a body that is
// not the format says.
#include <ExpositionText.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BPrivate::MetricSample;
using BPrivate::parse_exposition_text;

using Labels = std::vector<std::pair<std::string, std::string>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Expected
{
	std::string name;
	Labels labels;
	double value;
	std::optional<int64> timestamp = std::nullopt;
};

void expect_samples(const std::vector<MetricSample>& samples, const std::vector<Expected>& expected)
{
	ASSERT_EQ(samples.size(), expected.size());
	for (size_t i = 0; i < samples.size(); i++) {
		SCOPED_TRACE("sample " + std::to_string(i));
		EXPECT_EQ(samples[i].name, expected[i].name);
		EXPECT_EQ(samples[i].labels, expected[i].labels);
		if (std::isnan(expected[i].value))
			EXPECT_TRUE(std::isnan(samples[i].value));
		else
			EXPECT_EQ(samples[i].value, expected[i].value);
		EXPECT_EQ(samples[i].timestamp, expected[i].timestamp);
	}
}

TEST(ExpositionTextTest, SamplesOfGoodText)
{
	const struct
	{
		const char* name;
		std::string text;
		std::vector<Expected> samples;
	} cases[] = {
	    {"help, type and comments",
	     "# HELP node_hwmon_temp_celsius Hardware monitor for temperature (input)\n"
	     "# TYPE node_hwmon_temp_celsius gauge\n"
	     "# any other comment {with=\"braces\"} 12\n"
	     "\n"
	     "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 45\n",
	     {{"node_hwmon_temp_celsius", {{"chip", "platform_coretemp_0"}, {"sensor", "temp1"}}, 45}}},
	    {"no labels, empty braces, a trailing comma, blanks between tokens",
	     "up 1\nnode_load1{} 0.25\nx{a=\"1\",} 2\n  y { b = \"2\" }\t3e+06  \n",
	     {{"up", {}, 1},
	      {"node_load1", {}, 0.25},
	      {"x", {{"a", "1"}}, 2},
	      {"y", {{"b", "2"}}, 3e6}}},
	    {"escaped label values",
	     "s{label=\"a \\\"quoted\\\" \\\\ back\\nslash\",other=\"{,}=\"} 1\n",
	     {{"s", {{"label", "a \"quoted\" \\ back\nslash"}, {"other", "{,}="}}, 1}}},
	    {"NaN and infinities",
	     "a NaN\nb +Inf\nc -Inf\nd -0.5\ne +7\n",
	     {{"a", {}, kNaN},
	      {"b", {}, kInfinity},
	      {"c", {}, -kInfinity},
	      {"d", {}, -0.5},
	      {"e", {}, 7}}},
	    {"timestamps",
	     "a 1 1700000000000\nb{l=\"v\"} 2 -5\n",
	     {{"a", {}, 1, 1700000000000}, {"b", {{"l", "v"}}, 2, -5}}},
	    // A family's samples need not stand together.
	    {"a series split across the text",
	     "node_hwmon_temp_celsius{sensor=\"temp1\"} 45\n"
	     "node_hwmon_fan_rpm{sensor=\"fan1\"} 850\n"
	     "node_hwmon_temp_celsius{sensor=\"temp2\"} 43\n",
	     {{"node_hwmon_temp_celsius", {{"sensor", "temp1"}}, 45},
	      {"node_hwmon_fan_rpm", {{"sensor", "fan1"}}, 850},
	      {"node_hwmon_temp_celsius", {{"sensor", "temp2"}}, 43}}},
	    {"CRLF line ends and no last line end",
	     "# TYPE a gauge\r\na{l=\"v\"} 1\r\n\r\nb 2",
	     {{"a", {{"l", "v"}}, 1}, {"b", {}, 2}}},
	    {"a metric name with colons", "job:rate_5m 4\n", {{"job:rate_5m", {}, 4}}},
	    {"empty", "", {}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		std::vector<MetricSample> samples;
		std::string error;
		ASSERT_TRUE(parse_exposition_text(testCase.text, samples, error)) << error;
		expect_samples(samples, testCase.samples);
	}
}

TEST(ExpositionTextTest, AHugeLineIsOneSample)
{
	const std::string label(1 << 20, 'x');
	std::vector<MetricSample> samples;
	std::string error;
	ASSERT_TRUE(parse_exposition_text("a 1\nhuge{l=\"" + label + "\"} 2\nb 3\n", samples, error))
	    << error;
	expect_samples(samples, {{"a", {}, 1}, {"huge", {{"l", label}}, 2}, {"b", {}, 3}});
}

TEST(ExpositionTextTest, TextNotInTheFormatSaysWhereAndWhy)
{
	const struct
	{
		std::string text;
		const char* error;
	} cases[] = {
	    {"<html><body>Not Found</body></html>\n", "line 1: expected a metric name"},
	    {"a 1\n\nb\n", "line 3: expected a blank before the value"},
	    {"a 1\r\nb 2 3 4\r\n", "line 2: unexpected text after the timestamp"},
	    {"a{l=\"v\"}1\n", "line 1: expected a blank before the value"},
	    {"a{l=v} 1\n", "line 1: expected a label value in double quotes"},
	    {"a{l\"v\"} 1\n", "line 1: expected '=' after label name"},
	    {"a{0l=\"v\"} 1\n", "line 1: expected a label name or '}'"},
	    {"a{l=\"v\" m=\"w\"} 1\n", "line 1: expected ',' or '}' after a label"},
	    {"a{l=\"v\\t\"} 1\n", "line 1: expected a label value in double quotes"},
	    // A raw line end cannot stand in a label value.
	    {"a{l=\"one\ntwo\"} 1\n", "line 1: expected a label value in double quotes"},
	    {"a{l=\"v\"\n", "line 1: expected ',' or '}' after a label"},
	    {"a hot\n", "line 1: expected a number, NaN, +Inf or -Inf as the value"},
	    {"a nan\n", "line 1: expected a number, NaN, +Inf or -Inf as the value"},
	    {"a inf\n", "line 1: expected a number, NaN, +Inf or -Inf as the value"},
	    {"a 1e400\n", "line 1: expected a number, NaN, +Inf or -Inf as the value"},
	    {"a 1 soon\n", "line 1: expected a timestamp in milliseconds after the value"},
	    {"a 1 1.5\n", "line 1: expected a timestamp in milliseconds after the value"},
	    {std::string("a\0 1\n", 5), "line 1: expected a blank before the value"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.text);
		std::vector<MetricSample> samples{{"stale", {}, 1, std::nullopt}};
		std::string error;
		EXPECT_FALSE(parse_exposition_text(testCase.text, samples, error));
		EXPECT_EQ(error, testCase.error);
		EXPECT_TRUE(samples.empty());
	}
}

} // namespace
