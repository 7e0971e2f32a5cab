// The real programs a fleet runs, started by a test on free ports of
// 127.0.0.1 and stopped by their PIDs: Debian's node_exporter over a fake
// /sys, and Debian's Prometheus scraping it every second.
//
//	FleetProcess exporter;
//	ASSERT_TRUE(exporter.StartNodeExporter(sys.Root(), directory)) << exporter.Output();
//	... exporter.Url("/metrics") ...
//	exporter.Stop();                   // the far side goes away
#ifndef FLEET_PROCESS_H
#define FLEET_PROCESS_H

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <HttpClient.h>

#include "ChildProcess.h"
#include "FreePort.h"

inline constexpr char kNodeExporter[] = "/usr/bin/prometheus-node-exporter";
inline constexpr char kPrometheus[] = "/usr/bin/prometheus";

// Why a test cannot run: "" when the program is there.
inline std::string missing_program(const char* path, const char* package)
{
	if (access(path, X_OK) == 0)
		return "";
	return std::string("needs ") + path + " (Debian: " + package + "); not installed";
}

// Whether CI runs, where a missing program fails the test instead of
// skipping it.
inline bool running_in_ci()
{
	const char* ci = std::getenv("CI");
	return ci != nullptr && ci[0] != '\0';
}

class FleetProcess
{
public:
	static constexpr auto kPatience = std::chrono::seconds(60);

	// node_exporter with the hwmon collector alone, reading `sysfs`.
	bool StartNodeExporter(const std::string& sysfs, const std::string& directory)
	{
		if (mPort == 0)
			mPort = free_port();
		mLog = directory + "/node_exporter.log";
		return mProcess.Start(
		           {kNodeExporter, "--path.sysfs=" + sysfs, "--collector.disable-defaults",
		            "--collector.hwmon", "--web.listen-address=" + Address()},
		           ChildProcess::EnvironmentWith({}), mLog, ChildProcess::OutputMode::kAppend) &&
		       _WaitForAnswer("/metrics", "node_hwmon_temp_celsius");
	}

	// Prometheus scraping `target` (HOST:PORT) every second, its storage in
	// `directory`; returns once the server has the target's hwmon series.
	bool StartPrometheus(const std::string& target, const std::string& directory)
	{
		mPort = free_port();
		mLog = directory + "/prometheus.log";
		const std::string config = directory + "/prometheus.yml";
		std::ofstream(config) << "global:\n"
		                         "  scrape_interval: 1s\n"
		                         "  evaluation_interval: 1s\n"
		                         "scrape_configs:\n"
		                         "  - job_name: node\n"
		                         "    static_configs:\n"
		                         "      - targets: ['"
		                      << target << "']\n";
		return mProcess.Start({kPrometheus, "--config.file=" + config,
		                       "--storage.tsdb.path=" + directory + "/data",
		                       "--web.listen-address=" + Address()},
		                      ChildProcess::EnvironmentWith({}), mLog,
		                      ChildProcess::OutputMode::kTruncate) &&
		       _WaitForAnswer("/api/v1/query?query=node_hwmon_temp_celsius",
		                      "node_hwmon_temp_celsius");
	}

	// Stops it by its PID; a later start takes the same port.
	void Stop() { mProcess.Stop(SIGKILL); }

	std::string Address() const { return "127.0.0.1:" + std::to_string(mPort); }
	std::string Url(const std::string& path = "") const { return "http://" + Address() + path; }
	std::string Output() const { return mProcess.Output(); }

private:
	// Polls until the answer holds `text`, at most kPatience.
	bool _WaitForAnswer(const std::string& path, const std::string& text)
	{
		BPrivate::HttpClient client(std::chrono::seconds(2), {});
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < giveUp) {
			if (mProcess.Poll())
				return false;
			const BPrivate::HttpAnswer answer = client.Get(Url(path));
			if (answer.failure.empty() && answer.body.find(text) != std::string::npos)
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}

	ChildProcess mProcess;
	int mPort = 0;
	std::string mLog;
};

#endif // FLEET_PROCESS_H
