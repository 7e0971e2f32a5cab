// Another machine's sensors, fetched over HTTP once a round by the hwmon
// reader on its thread: node_exporter's metrics endpoint, or a Prometheus
// server's query API for one instance. Each fetch hands back the channels
// the far side offers and their readings, or why there are none: the far
// side unreachable, too slow, an HTTP error, a body that is not the format
// or over 4 MB, no hwmon series.
//
// A failure says so in one line when it begins, and once more when the
// readings come back, never once a round. A Prometheus server is asked only for samples
// of the last three reader periods (or the source's own maximum age, for a
// server that scrapes less often), so a machine it no longer scrapes reads
// unavailable instead of its last values.
#ifndef _REMOTE_SENSORS_H
#define _REMOTE_SENSORS_H

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <SupportDefs.h>

#include "HttpClient.h"
#include "HwmonChannel.h"

namespace BPrivate {

struct RemoteSource
{
	enum class Kind { kMetrics, kQuery };

	static constexpr std::chrono::milliseconds kDefaultDeadline{800};
	// Two of the reader's periods.
	static constexpr std::chrono::seconds kDefaultMaxAge{3};

	Kind kind = Kind::kMetrics;
	// node_exporter's metrics, or the Prometheus server's base.
	std::string url;
	// With a query: the instance whose series are asked for.
	std::string instance;
	// A file of one line: a bearer token, or USER:PASSWORD for basic
	// credentials; "" for none.
	std::string credentialsFile;
	// Certificates to trust instead of the system's; "" for those.
	std::string authorities;
	std::chrono::milliseconds deadline = kDefaultDeadline;
	// With a query: how old a sample may be; by default two reader
	// periods.
	std::chrono::seconds maxAge = kDefaultMaxAge;
};

struct RemoteRound
{
	// "" when the far side answered with hwmon series.
	std::string failure;
	std::vector<HwmonChannel> channels;
	// By channel input (HwmonSeries.h), as the attribute would read.
	std::map<std::string, std::optional<int64>> values;

	// The reading of a channel; nothing when this round has none.
	std::optional<int64> Value(const HwmonChannel& channel) const;
};

class RemoteSensors
{
public:
	using NoticeSink = std::function<void(const std::string&)>;

	// Notices go to `notice`, by default one "deskbar: ..." line on stderr.
	explicit RemoteSensors(RemoteSource source, NoticeSink notice = {});

	// B_OK, or B_BAD_VALUE with ErrorText() when the credentials cannot be
	// read; the file's content never appears in it.
	status_t InitCheck() const;
	const std::string& ErrorText() const;

	// "http://nas:9100/metrics", or "instance nas:9100 of
	// http://prometheus:9090": for notices.
	const std::string& Name() const;

	// Fetches once; says when a failure begins or ends.
	RemoteRound Fetch();

	// Says `text` where this source's notices go.
	void Notice(const std::string& text) const;

	// The instances of a Prometheus server that have hwmon series; false
	// with `error` when the server cannot say.
	bool Instances(std::vector<std::string>& instances, std::string& error);

private:
	std::string _Get(const std::string& url, std::string& body);
	std::string _QueryUrl(const std::string& query) const;
	RemoteRound _Read();

	const RemoteSource mSource;
	const NoticeSink mNotice;
	std::string mName;
	std::string mError;
	std::optional<HttpClient> mClient;
	bool mFailing = false;
	// Whether any fetch had channels: the first that has them after
	// failures is the board's to announce.
	bool mAnswered = false;
};

} // namespace BPrivate

#endif // _REMOTE_SENSORS_H
