/*
 * Fetches hwmon readings over HTTP from a metrics endpoint or from a Prometheus query, and reports
 * when the source fails or recovers. The constructor reads the credentials and creates the client;
 * if that reading fails, there is no client and each later request returns the stored error. Fetch
 * calls _Read, which builds the address, gets the body through _Get, parses it by the source's
 * kind and derives channels and values from the same samples. Errors travel upwards as text, an
 * empty string meaning success. Fetch alone updates the two flags that decide which notices
 * appear.
 */
#include "RemoteSensors.h"

#include <cstdio>
#include <fstream>

#include "ExpositionText.h"
#include "HwmonReader.h"
#include "HwmonSeries.h"
#include "QueryResponse.h"

namespace BPrivate {

namespace {

constexpr char kQueryPath[] = "/api/v1/query?query=";
constexpr char kBasicSeparator = ':';
constexpr long kHttpOk = 200;
constexpr bigtime_t kMicrosecondsPerSecond = 1000000;
// Stops the build if the default age of 3 s and the reader's period, here 1.5 s, drift apart.
static_assert(RemoteSource::kDefaultMaxAge.count() * kMicrosecondsPerSecond ==
              2 * HwmonReader::kPeriod);

// A PromQL string literal: backslashes and double quotes escaped.
std::string promql_string(const std::string& text)
{
	std::string quoted = "\"";
	for (char c : text) {
		if (c == '\\' || c == '"')
			quoted += '\\';
		quoted += c;
	}
	return quoted + "\"";
}

std::string without_trailing_slash(std::string url)
{
	while (url.ends_with('/'))
		url.pop_back();
	return url;
}

// The file's first line; nothing when it cannot be read or is empty.
std::optional<std::string> secret_line(const std::string& path)
{
	std::ifstream file(path);
	std::string line;
	if (!file || !std::getline(file, line))
		return std::nullopt;
	// Strips the '\r' of a CRLF file and trailing blanks, so a password cannot end in a space or
	// tab.
	while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
		line.pop_back();
	if (line.empty())
		return std::nullopt;
	return line;
}

bool read_credentials(const std::string& path, HttpCredentials& credentials)
{
	std::optional<std::string> line = secret_line(path);
	if (!line)
		return false;
	// Bearer tokens are base64 or JWTs, which hold no colon.
	const size_t colon = line->find(kBasicSeparator);
	// Only the first colon separates: "user:a:b" gives the user "user" and the password "a:b".
	if (colon == std::string::npos) {
		credentials.bearerToken = std::move(*line);
	} else {
		credentials.user = line->substr(0, colon);
		credentials.password = line->substr(colon + 1);
	}
	for (char& c : *line)
		c = 0;
	return true;
}

void print_notice(const std::string& text)
{
	std::fprintf(stderr, "deskbar: %s\n", text.c_str());
}

} // namespace

// An input that is absent from the map and one stored without a number both give nothing.
std::optional<int64> RemoteRound::Value(const HwmonChannel& channel) const
{
	const auto found = values.find(channel.inputPath);
	return found == values.end() ? std::nullopt : found->second;
}

RemoteSensors::RemoteSensors(RemoteSource source, NoticeSink notice)
    : mSource(std::move(source)), mNotice(std::move(notice))
{
	// Set before the credentials are read, so that notices can name the source even when that
	// fails.
	mName = mSource.kind == RemoteSource::Kind::kMetrics
	            ? mSource.url
	            : "instance " + mSource.instance + " of " + mSource.url;
	HttpCredentials credentials;
	if (!mSource.credentialsFile.empty() &&
	    !read_credentials(mSource.credentialsFile, credentials)) {
		mError = "cannot read credentials from " + mSource.credentialsFile;
		return;
	}
	mClient.emplace(mSource.deadline, credentials, mSource.authorities);
}

// Reflects only the credentials: a server that cannot be reached still gives B_OK here and shows
// up in Fetch.
status_t RemoteSensors::InitCheck() const
{
	return mError.empty() ? B_OK : B_BAD_VALUE;
}

const std::string& RemoteSensors::ErrorText() const
{
	return mError;
}

const std::string& RemoteSensors::Name() const
{
	return mName;
}

// Compares this round with the last one before updating the flags. For the rounds fail, fail,
// good, fail, good the notices are: unavailable, none, none, unavailable, back. The third is
// silent because mAnswered is still false when it is tested.
RemoteRound RemoteSensors::Fetch()
{
	RemoteRound round = _Read();
	const bool failing = !round.failure.empty();
	if (failing && !mFailing)
		Notice("sensors of " + mName + " unavailable: " + round.failure);
	// The first answer after failures only at the start brings channels, and
	// the board says what they fill.
	else if (!failing && mFailing && mAnswered)
		Notice("sensors of " + mName + " are back");
	mFailing = failing;
	mAnswered = mAnswered || !failing;
	return round;
}

bool RemoteSensors::Instances(std::vector<std::string>& instances, std::string& error)
{
	instances.clear();
	std::string body;
	// Grouping by instance makes the server return one series per instance instead of one per
	// sensor.
	const std::string query =
	    std::string("group by (instance) ({__name__=~\"") + kHwmonReadingsPattern + "\"})";
	// Goes straight to _Get, so a failure here leaves the flags of Fetch alone and prints no
	// notice.
	error = _Get(_QueryUrl(query), body);
	std::vector<MetricSample> samples;
	if (error.empty() && !parse_query_response(body, samples, error))
		error = "not a query answer: " + error;
	if (!error.empty())
		return false;
	instances = instances_of(samples);
	return true;
}

// "" with the body of a good answer, else what went wrong.
std::string RemoteSensors::_Get(const std::string& url, std::string& body)
{
	if (!mClient)
		return mError;
	HttpAnswer answer = mClient->Get(url);
	if (!answer.failure.empty())
		return answer.failure;
	if (answer.status != kHttpOk) {
		// A query's own error says more than its status.
		std::vector<MetricSample> ignored;
		std::string why;
		// Only the server's own error is worth adding, as in "HTTP 400: the server answers an
		// error (bad_data): ...". Other parse errors, such as an HTML page that is not JSON, would
		// only hide the status.
		if (mSource.kind == RemoteSource::Kind::kQuery &&
		    !parse_query_response(answer.body, ignored, why) && why.starts_with("the server"))
			return "HTTP " + std::to_string(answer.status) + ": " + why;
		return "HTTP " + std::to_string(answer.status);
	}
	body = std::move(answer.body);
	return "";
}

std::string RemoteSensors::_QueryUrl(const std::string& query) const
{
	// The base loses its trailing slashes because the path brings its own; the query is escaped
	// since its braces, quotes and spaces cannot stand in a URL.
	return without_trailing_slash(mSource.url) + kQueryPath + HttpClient::Escape(query);
}

RemoteRound RemoteSensors::_Read()
{
	RemoteRound round;
	std::string url = mSource.url;
	if (mSource.kind == RemoteSource::Kind::kQuery) {
		const int64 window = mSource.maxAge.count();
		// A maximum age of 3 s ends the selector in "[3s]". The range makes the answer a matrix,
		// and a series with no sample in that window is left out of it.
		url = _QueryUrl(std::string("{__name__=~\"") + kHwmonSeriesPattern + "\",instance=" +
		                promql_string(mSource.instance) + "}[" + std::to_string(window) + "s]");
	}
	std::string body;
	round.failure = _Get(url, body);
	if (!round.failure.empty())
		return round;

	std::vector<MetricSample> samples;
	std::string error;
	const bool parsed = mSource.kind == RemoteSource::Kind::kMetrics
	                        ? parse_exposition_text(body, samples, error)
	                        : parse_query_response(body, samples, error);
	if (!parsed) {
		round.failure =
		    (mSource.kind == RemoteSource::Kind::kMetrics ? "not the metrics text format: "
		                                                  : "not a query answer: ") +
		    error;
		return round;
	}
	round.channels = hwmon_channels_of(samples);
	round.values = hwmon_values_of(samples);
	// A well-formed body without hwmon channels counts as a failure too, so Fetch announces it
	// like an unreachable server.
	if (round.channels.empty())
		round.failure = "no hwmon series";
	return round;
}

void RemoteSensors::Notice(const std::string& text) const
{
	if (mNotice)
		mNotice(text);
	else
		print_notice(text);
}

} // namespace BPrivate
