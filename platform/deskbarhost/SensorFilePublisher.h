// Stands in for the VIA 82C686 driver: publishes the text file it keeps,
// "/dev/misc/Via686", from a board's live readings, so the program's
// external driver shows this machine's sensors. Once a second, on the
// process clock, the text is made again, and when it has changed the file is
// replaced whole, as the settings are saved (SafeSave: written beside it,
// then renamed over it), so a reader never sees half a text. Only a regular
// file, or none, is replaced: anything else at the path (a FIFO, a device,
// a directory) is left alone, and said so once.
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

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace BPrivate {

// The text for the readings as they are now; under 256 bytes, which is all
// the driver's readers take.
std::string sensor_file_text(const LiveReadings& readings);

class SensorFilePublisher
{
public:
	static constexpr bigtime_t kPeriod = 1000000;
	static constexpr char kDevicePath[] = "/dev/misc/Via686";

	// `path` is where the file goes on this machine.
	SensorFilePublisher(std::shared_ptr<const LiveReadings> readings, std::string path);
	~SensorFilePublisher();

	SensorFilePublisher(const SensorFilePublisher&) = delete;
	SensorFilePublisher& operator=(const SensorFilePublisher&) = delete;

	// Replaces the file now if its text has changed since the last
	// publication (or there was none); B_OK or why it could not. The first
	// failure is told in one line.
	[[nodiscard]] status_t PublishNow();
	// Publishes once a second from one period after the last publication.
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
	// What the file holds; nothing until a publication wrote it.
	std::optional<std::string> mPublished;
	bigtime_t mLastPublished = 0;
	uint64 mPublications = 0;
	uint64 mWrites = 0;
	bool mFailureReported = false;
	PeriodicWorker mWorker;
};

} // namespace BPrivate

#endif // _SENSOR_FILE_PUBLISHER_H
