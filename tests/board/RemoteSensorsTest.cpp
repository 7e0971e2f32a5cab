// Another machine's sensors against far sides of the test's own: what each
// hostile answer reads as, that a failure and its end are said once each,
// that credentials reach the server and no message, and TLS verification.
#include <RemoteSensors.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ChildProcess.h>
#include <FreePort.h>
#include <ScratchDirectory.h>
#include <TinyHttpServer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::RemoteRound;
using BPrivate::RemoteSensors;
using BPrivate::RemoteSource;
using testing::HasSubstr;
using Reply = TinyHttpServer::Reply;

// Bounds a whole fetch. The drip case pauses 50 ms, well below this, so it times out only if the
// deadline covers the transfer and not a single wait.
constexpr auto kShortDeadline = std::chrono::milliseconds(300);

// One chip with one temperature. The series belong together by their chip and sensor labels; just
// the temperature is a reading, so a fetch of this gives one channel.
const char kMetrics[] =
    "# TYPE node_hwmon_temp_celsius gauge\n"
    "node_hwmon_chip_names{chip=\"platform_coretemp_0\",chip_name=\"coretemp\"} 1\n"
    "node_hwmon_sensor_label{chip=\"platform_coretemp_0\",label=\"Package id 0\","
    "sensor=\"temp1\"} 1\n"
    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 45\n";

const char kQueryAnswer[] =
    R"({"status":"success","data":{"resultType":"matrix","result":[
    {"metric":{"__name__":"node_hwmon_chip_names","chip":"platform_coretemp_0",
               "chip_name":"coretemp","instance":"nas:9100"},"values":[[1700000000,"1"]]},
    {"metric":{"__name__":"node_hwmon_temp_celsius","chip":"platform_coretemp_0",
               "instance":"nas:9100","sensor":"temp1"},"values":[[1700000000,"45.5"]]}]}})";

// A test sets mCredentials, mAuthorities or mMaxAge before it calls Sensors, which copies them
// into the source; a later change reaches only sensors made after it.
class RemoteSensorsTest : public testing::Test
{
protected:
	RemoteSensors Sensors(const std::string& url,
	                      RemoteSource::Kind kind = RemoteSource::Kind::kMetrics)
	{
		RemoteSource source;
		source.kind = kind;
		source.url = url;
		source.instance = "nas:9100";
		source.deadline = kShortDeadline;
		source.credentialsFile = mCredentials;
		source.authorities = mAuthorities;
		source.maxAge = mMaxAge;
		// The callback keeps a pointer to the fixture, so the sensors must not outlive the test.
		return RemoteSensors(source, [this](const std::string& line) { notices.push_back(line); });
	}

	std::string WriteSecret(const std::string& line)
	{
		mCredentials = directory.Path() + "/token";
		std::ofstream(mCredentials) << line << "\n";
		chmod(mCredentials.c_str(), 0600);
		return mCredentials;
	}

	ScratchDirectory directory{"remote"};
	std::vector<std::string> notices;
	std::string mCredentials;
	std::string mAuthorities;
	std::chrono::seconds mMaxAge = RemoteSource::kDefaultMaxAge;
};

TEST_F(RemoteSensorsTest, HostileFarSidesReadAsOneFailure)
{
	// The text is one long comment in the metrics format, so it is the size and not the syntax
	// that is refused.
	const std::string huge(5 * 1024 * 1024, '#');
	// The garbage is 13 bytes long because it takes in the literal's closing zero byte. The second
	// large body announces no length, so the limit has to count what arrives. The truncated answer
	// promises 100 bytes and sends the 5 of node_, which leaves the 95 of the message. A
	// well-formed body without hwmon series is a failure too.
	const struct
	{
		const char* name;
		Reply reply;
		const char* failure;
	} cases[] = {
	    {"garbage", Reply::Ok(std::string("\x01\x02\xff garbage\n", 13)),
	     "not the metrics text format: line 1: expected a metric name"},
	    {"an HTML page", Reply::Ok("<html><body>It works!</body></html>\n", "text/html"),
	     "not the metrics text format: line 1: expected a metric name"},
	    {"an HTTP error", Reply::Status("503 Service Unavailable", "down\n"), "HTTP 503"},
	    {"no hwmon series", Reply::Ok("node_load1 0.5\n# EOF\n"), "no hwmon series"},
	    {"an empty body", Reply::Ok(""), "no hwmon series"},
	    {"a body over 4 MB", Reply::Ok(huge), "the body is over 4 MB"},
	    {"a body over 4 MB of unsaid length",
	     {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge, std::chrono::milliseconds(0),
	      false},
	     "the body is over 4 MB"},
	    {"a slow drip",
	     {Reply::Ok(kMetrics).raw, std::chrono::milliseconds(50), false},
	     "Operation timed out"},
	    {"no answer ever", Reply::Never(), "Operation timed out"},
	    {"a redirect loop",
	     {"HTTP/1.1 302 Found\r\nLocation: /metrics\r\nContent-Length: 0\r\n\r\n",
	      std::chrono::milliseconds(0), false},
	     "Maximum (5) redirects followed"},
	    // Only http and https, even where a redirect leads.
	    {"a redirect to a file",
	     {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n",
	      std::chrono::milliseconds(0), false},
	     "Protocol \"file\" not supported or disabled in libcurl"},
	    {"a truncated answer",
	     {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nnode_",
	      std::chrono::milliseconds(0), false},
	     "transfer closed with 95 bytes remaining to read"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// The server gives the same reply to every request, which is what makes a redirect to
		// /metrics a loop.
		TinyHttpServer server([&](const TinyHttpServer::Request&) { return testCase.reply; });
		RemoteSensors sensors = Sensors(server.Url());
		const RemoteRound round = sensors.Fetch();
		EXPECT_THAT(round.failure, HasSubstr(testCase.failure));
		EXPECT_TRUE(round.channels.empty());
	}
}

TEST_F(RemoteSensorsTest, AnUnreachableMachine)
{
	RemoteSensors sensors = Sensors("http://127.0.0.1:" + std::to_string(free_port()) + "/metrics");
	EXPECT_THAT(sensors.Fetch().failure, HasSubstr("Couldn't connect to server"));
}

TEST_F(RemoteSensorsTest, AFailureAndItsEndAreSaidOnceEach)
{
	// Good, then three bad answers of two kinds, then good twice.
	TinyHttpServer server([](const TinyHttpServer::Request& request) {
		// Requests count from 0: 0 is good, 1 to 3 are bad, and 4 and 5 are good again.
		if (request.number == 1 || request.number == 3)
			return Reply::Status("500 Internal Server Error", "");
		if (request.number == 2)
			return Reply::Ok("garbage\n");
		return Reply::Ok(kMetrics);
	});
	RemoteSensors sensors = Sensors(server.Url());
	std::vector<std::string> failures;
	for (int i = 0; i < 6; i++)
		failures.push_back(sensors.Fetch().failure);
	// Fetch reports each round's own failure, whatever was said before. The word garbage passes as
	// a metric name, so what the parser misses is the blank after it.
	EXPECT_EQ(failures,
	          (std::vector<std::string>{
	              "", "HTTP 500",
	              "not the metrics text format: line 1: expected a blank before the value",
	              "HTTP 500", "", ""}));
	// The change from HTTP 500 to a format error and back adds no notice: one is sent when the
	// good state ends and one when it returns.
	EXPECT_EQ(notices,
	          (std::vector<std::string>{"sensors of " + server.Url() + " unavailable: HTTP 500",
	                                    "sensors of " + server.Url() + " are back"}));
}

TEST_F(RemoteSensorsTest, AQueryOfOneInstanceAndItsAnswer)
{
	TinyHttpServer server([](const TinyHttpServer::Request& request) {
		if (request.number == 0)
			return Reply::Ok(kQueryAnswer, "application/json");
		return Reply::Status("400 Bad Request",
		                     R"({"status":"error","errorType":"bad_data","error":"bad query"})",
		                     "application/json");
	});
	RemoteSensors sensors = Sensors(server.Url("/"), RemoteSource::Kind::kQuery);
	const RemoteRound round = sensors.Fetch();
	ASSERT_EQ(round.failure, "");
	// Two series make one channel, since the chip_names series only gives the chip its name.
	ASSERT_EQ(round.channels.size(), 1u);
	EXPECT_EQ(round.channels[0].identity.Text(), "coretemp/temp1@platform_coretemp_0");
	// Values are in thousandths: 45.5 °C becomes 45500.
	EXPECT_EQ(round.Value(round.channels[0]), 45500);
	// The series of the instance, of the last three periods only.
	EXPECT_THAT(server.Heads()[0],
	            HasSubstr("GET /api/v1/query?query=%7B__name__%3D~%22node_hwmon_%28temp_celsius"
	                      "%7Cfan_rpm%7Cchip_names%7Csensor_label%7Ctemp_crit_celsius"
	                      "%7Ctemp_emergency_celsius%7Ctemp_type%29%22%2Cinstance%3D%22nas%3A9100"
	                      "%22%7D%5B3s%5D HTTP/1.1"));
	// An HTTP error whose body is Prometheus's JSON error gives both the status and the server's
	// own text.
	EXPECT_EQ(sensors.Fetch().failure,
	          "HTTP 400: the server answers an error (bad_data): bad query");
	EXPECT_EQ(sensors.Name(), "instance nas:9100 of " + server.Url("/"));

	// A server that scrapes less often is asked for older samples.
	mMaxAge = std::chrono::seconds(45);
	// A new object is needed, because the first one took its maximum age when it was made.
	RemoteSensors slower = Sensors(server.Url("/"), RemoteSource::Kind::kQuery);
	slower.Fetch();
	EXPECT_THAT(server.Heads().back(), HasSubstr("%7D%5B45s%5D HTTP/1.1"));
}

TEST_F(RemoteSensorsTest, CredentialsGoToTheServerAndNowhereElse)
{
	// A line with a colon is taken as user and password and sent as Basic, one without as a Bearer
	// token.
	const struct
	{
		const char* line;
		const char* header;
	} cases[] = {
	    {"s3cr3t-t0ken", "Authorization: Bearer s3cr3t-t0ken"},
	    // "me:pa55word"
	    {"me:pa55word", "Authorization: Basic bWU6cGE1NXdvcmQ="},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.line);
		notices.clear();
		// The 401 on the second request forces a notice, which is where the secret could show up.
		TinyHttpServer server([](const TinyHttpServer::Request& request) {
			return request.number == 0 ? Reply::Ok(kMetrics)
			                           : Reply::Status("401 Unauthorized", "");
		});
		WriteSecret(testCase.line);
		RemoteSensors sensors = Sensors(server.Url());
		ASSERT_EQ(sensors.InitCheck(), B_OK);
		EXPECT_EQ(sensors.Fetch().failure, "");
		EXPECT_EQ(sensors.Fetch().failure, "HTTP 401");
		EXPECT_THAT(server.Heads()[0], HasSubstr(testCase.header));
		ASSERT_EQ(notices.size(), 1u);
		EXPECT_THAT(notices[0], testing::Not(HasSubstr(testCase.line)));
	}
}

TEST_F(RemoteSensorsTest, CredentialsDoNotFollowARedirectToAnotherServer)
{
	TinyHttpServer elsewhere([](const TinyHttpServer::Request&) { return Reply::Ok(kMetrics); });
	TinyHttpServer server([&](const TinyHttpServer::Request&) {
		return Reply{"HTTP/1.1 302 Found\r\nLocation: " + elsewhere.Url() +
		                 "\r\nContent-Length: 0\r\n\r\n",
		             std::chrono::milliseconds(0), false};
	});
	WriteSecret("s3cr3t-t0ken");
	RemoteSensors sensors = Sensors(server.Url());
	// Success shows that the redirect was followed, so the missing header below is not due to a
	// missing request.
	EXPECT_EQ(sensors.Fetch().failure, "");
	ASSERT_EQ(elsewhere.Heads().size(), 1u);
	EXPECT_THAT(server.Heads()[0], HasSubstr("Authorization: Bearer s3cr3t-t0ken"));
	EXPECT_THAT(elsewhere.Heads()[0], testing::Not(HasSubstr("Authorization")));
}

TEST_F(RemoteSensorsTest, AnUnreadableCredentialsFileIsNamedNotShown)
{
	mCredentials = directory.Path() + "/missing";
	RemoteSensors sensors = Sensors("http://127.0.0.1:9/metrics");
	EXPECT_EQ(sensors.InitCheck(), B_BAD_VALUE);
	EXPECT_EQ(sensors.ErrorText(), "cannot read credentials from " + mCredentials);
}

// openssl's own test server, with a certificate the test makes.
class RemoteTlsTest : public RemoteSensorsTest
{
protected:
	// The steps depend on their order: the certificate and the metrics file must exist before the
	// server starts, and the tests may connect only once it listens. If openssl is absent, the
	// test fails under CI and is skipped elsewhere. Either way SetUp returns early and GoogleTest
	// still calls TearDown.
	void SetUp() override
	{
		if (access(kOpenssl, X_OK) != 0) {
			const std::string why = std::string("needs ") + kOpenssl + " (Debian: openssl)";
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << why << ", and CI must run it";
			GTEST_SKIP() << why;
		}
		const std::string key = directory.Path() + "/key.pem";
		mCertificate = directory.Path() + "/certificate.pem";
		std::string output;
		// The certificate is self-signed, so it can serve as its own authority. The address is in
		// subjectAltName because the URL names an IP address and the client compares it with that
		// entry; -nodes leaves the key without a passphrase to ask for.
		ASSERT_TRUE(ChildProcess::Run({kOpenssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes",
		                               "-keyout", key, "-out", mCertificate, "-days", "2", "-subj",
		                               "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
		                              ChildProcess::EnvironmentWith({}), &output))
		    << output;
		std::ofstream(directory.Path() + "/metrics") << kMetrics;
		mPort = free_port();
		// -WWW serves the files of the directory it runs in.
		const std::string command = "cd '" + directory.Path() + "' && exec " + kOpenssl +
		                            " s_server -quiet -accept 127.0.0.1:" + std::to_string(mPort) +
		                            " -cert certificate.pem -key key.pem -WWW";
		ASSERT_TRUE(mServer.Start({"/bin/sh", "-c", command}, ChildProcess::EnvironmentWith({}),
		                          directory.Path() + "/tls.log",
		                          ChildProcess::OutputMode::kTruncate));
		ASSERT_TRUE(_WaitForListening());
	}

	// Runs after a skipped or failed SetUp too, when the server may not have been started.
	void TearDown() override { mServer.Stop(SIGKILL); }

	std::string Url() const { return "https://127.0.0.1:" + std::to_string(mPort) + "/metrics"; }

	static constexpr char kOpenssl[] = "/usr/bin/openssl";
	std::string mCertificate;

private:
	// Tries a TCP connection every 50 ms for up to 30 seconds. No TLS handshake is made, since an
	// accepted connection is enough to know that the server listens.
	bool _WaitForListening()
	{
		const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (std::chrono::steady_clock::now() < giveUp) {
			// A new socket for each try: one whose connect failed cannot be relied on for another.
			const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
			sockaddr_in address{};
			address.sin_family = AF_INET;
			address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			address.sin_port = htons(static_cast<uint16_t>(mPort));
			const bool up =
			    connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
			close(probe);
			if (up)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(50));
		}
		return false;
	}

	ChildProcess mServer;
	int mPort = 0;
};

// No authority is named, so the self-signed certificate is checked against the default ones, none
// of which issued it.
TEST_F(RemoteTlsTest, ACertificateThatDoesNotVerifyIsRefused)
{
	RemoteSensors sensors = Sensors(Url());
	EXPECT_THAT(sensors.Fetch().failure, HasSubstr("SSL certificate problem"));
}

TEST_F(RemoteTlsTest, TheSameCertificateTrustedByCaReads)
{
	mAuthorities = mCertificate;
	RemoteSensors sensors = Sensors(Url());
	const RemoteRound round = sensors.Fetch();
	EXPECT_EQ(round.failure, "");
	EXPECT_EQ(round.channels.size(), 1u);
}

} // namespace
