#include <SensorFilePublisher.h>

#include <Clock.h>
#include <OS.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr size_t kLargestText = 255;
constexpr mode_t kFileMode = 0644;
// Beyond what any sensor shows; keeps every number in its few columns.
constexpr float kWidestTemperature = 999.9f;
constexpr int32 kWidestRpm = 999999;

enum class Slot { kTemperature, kFan };

struct Line
{
	const char* label;
	Slot kind;
	int32 slot;
};

// In the order the driver's readers look for them.
constexpr Line kLines[] = {
    {"CPU temperature:", Slot::kTemperature, 0},
    {"Mainboard temperature:", Slot::kTemperature, 1},
    {"Systeme temperature:", Slot::kTemperature, 2},
    {"Chassis fan:", Slot::kFan, 1},
    {"CPU fan:", Slot::kFan, 0},
    {"Power fan:", Slot::kFan, 2},
};

std::optional<std::string> line_text(const Line& line, const LiveReadings& readings)
{
	char text[64];
	if (line.kind == Slot::kTemperature) {
		const std::optional<float> celsius = readings.Temperature(line.slot);
		if (!celsius)
			return std::nullopt;
		std::snprintf(text, sizeof(text), "%s %.1f deg\n", line.label,
		              std::clamp(*celsius, -kWidestTemperature, kWidestTemperature));
	} else {
		const std::optional<int32> rpm = readings.FanRpm(line.slot);
		if (!rpm)
			return std::nullopt;
		std::snprintf(text, sizeof(text), "%s %d rpm\n", line.label,
		              static_cast<int>(std::clamp(*rpm, 0, kWidestRpm)));
	}
	return std::string(text);
}

} // namespace

std::string sensor_file_text(const LiveReadings& readings)
{
	std::string text;
	for (const Line& line : kLines) {
		if (std::optional<std::string> part = line_text(line, readings))
			text += *part;
	}
	return text.substr(0, kLargestText);
}

SensorFilePublisher::SensorFilePublisher(std::shared_ptr<const LiveReadings> readings,
                                         std::string path)
    : mReadings(std::move(readings)), mPath(std::move(path))
{
}

SensorFilePublisher::~SensorFilePublisher()
{
	Stop();
}

status_t SensorFilePublisher::PublishNow()
{
	namespace fs = std::filesystem;
	const fs::path target = mPath;
	std::error_code error;
	fs::create_directories(target.parent_path(), error);
	std::string temporary =
	    (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
	const int descriptor = mkstemp(temporary.data());
	bool published = false;
	if (descriptor >= 0) {
		const std::string text = sensor_file_text(*mReadings);
		const bool written =
		    write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
		fchmod(descriptor, kFileMode);
		close(descriptor);
		published = written && std::rename(temporary.c_str(), mPath.c_str()) == 0;
		if (!published)
			unlink(temporary.c_str());
	}
	std::lock_guard guard(mLock);
	mLastPublished = system_time();
	mPublications++;
	mChanged.notify_all();
	return published ? B_OK : B_ERROR;
}

uint64 SensorFilePublisher::Publications()
{
	std::lock_guard guard(mLock);
	return mPublications;
}

bool SensorFilePublisher::WaitForPublications(uint64 count, std::chrono::milliseconds limit)
{
	std::unique_lock lock(mLock);
	return mChanged.wait_for(lock, limit, [&] { return mPublications >= count; });
}

void SensorFilePublisher::Start()
{
	std::lock_guard guard(mLock);
	if (mThread.joinable())
		return;
	mStopping = false;
	mThread = std::thread(&SensorFilePublisher::_Run, this);
}

void SensorFilePublisher::Stop()
{
	{
		std::lock_guard guard(mLock);
		mStopping = true;
		mChanged.notify_all();
	}
	if (mThread.joinable())
		mThread.join();
}

void SensorFilePublisher::_Run()
{
	while (true) {
		{
			std::unique_lock lock(mLock);
			const bigtime_t next = mLastPublished + kPeriod;
			while (!mStopping && system_time() < next) {
				if (process_clock_wait_until(mChanged, lock, next) == B_TIMED_OUT)
					break;
			}
			if (mStopping)
				return;
		}
		// A failed publication waits a period too, and is told once.
		if (PublishNow() != B_OK && !mFailureReported) {
			mFailureReported = true;
			std::fprintf(stderr, "deskbar: cannot publish %s\n", mPath.c_str());
		}
	}
}

} // namespace BPrivate
