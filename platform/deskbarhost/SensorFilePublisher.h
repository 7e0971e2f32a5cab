// Stands in for the VIA 82C686 driver: publishes the text file it keeps,
// "/dev/misc/Via686", from a board's live readings, so the program's
// external driver shows this machine's sensors. Once a refresh of the tray
// (on the process clock, or after each of the board's rounds), the readings
// are looked at again; only when a number has changed is the text made
// again, and only when the text has changed is the file replaced whole, as the settings are saved
// (SafeSave: written beside it, then renamed over it), so a reader never sees half a text. Only a
// regular file, or none, is replaced: anything else at the path (a FIFO, a device, a directory) is
// left alone, and said so once.
//
// The text has the driver's six labels, one a line, each followed by its
// number; a slot without a reading leaves its label out:
//
//	CPU temperature: 45.0 deg          temp0
//	Mainboard temperature: 34.0 deg    temp1
//	Systeme temperature: 31.5 deg      temp2
//	Chassis fan: 850 rpm               fan1
//	CPU fan: 1200 rpm                  fan0
//	Power fan: 650 rpm                 fan2
#ifndef _SENSOR_FILE_PUBLISHER_H
#define _SENSOR_FILE_PUBLISHER_H

#include <LiveReadings.h>
#include <SupportDefs.h>

#include <PeriodicWorker.h>

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace BPrivate {

// The numbers of the text, line by line in the driver's order: degrees
// Celsius or RPM, nothing for a line left out.
using SensorFileNumbers = std::array<std::optional<double>, 6>;

SensorFileNumbers sensor_file_numbers(const LiveReadings& readings);
// The text for those numbers; under 256 bytes, which is all the driver's
// readers take.
std::string sensor_file_text(const SensorFileNumbers& numbers);
std::string sensor_file_text(const LiveReadings& readings);

class SensorFilePublisher
{
public:
	// The tray's refresh, as the board's rounds.
	static constexpr bigtime_t kPeriod = 1500000;
	static constexpr char kDevicePath[] = "/dev/misc/Via686";

	// `path` is where the file goes on this machine.
	SensorFilePublisher(std::shared_ptr<const LiveReadings> readings, std::string path);
	~SensorFilePublisher();

	SensorFilePublisher(const SensorFilePublisher&) = delete;
	SensorFilePublisher& operator=(const SensorFilePublisher&) = delete;

	// Replaces the file now if its text has changed since the last
	// publication (or there was none); B_OK or why it could not. The first
	// failure is told in one line. Numbers that have not changed since the
	// last text written are not formatted again.
	[[nodiscard]] status_t PublishNow();
	// Publishes once a period from one period after the last publication.
	void Start();
	void Stop();

	// Publications so far, failed and unchanged ones too; a test waits for
	// the one after the moment it has moved the clock to.
	uint64 Publications();
	bool WaitForPublications(uint64 count,
	                         std::chrono::milliseconds limit = std::chrono::seconds(10));
	// Times the file was written.
	uint64 Writes();

private:
	status_t _Write(const std::string& text);

	const std::shared_ptr<const LiveReadings> mReadings;
	const std::string mPath;

	std::mutex mLock;
	// What the file holds, and its numbers; nothing until a publication
	// wrote it.
	std::optional<std::string> mPublished;
	SensorFileNumbers mPublishedNumbers;
	bigtime_t mLastPublished = 0;
	uint64 mPublications = 0;
	uint64 mWrites = 0;
	bool mFailureReported = false;
	PeriodicWorker mWorker;
};

} // namespace BPrivate

#endif // _SENSOR_FILE_PUBLISHER_H
