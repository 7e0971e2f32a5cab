#include <SensorFilePublisher.h>

#include <OS.h>
#include <SafeSave.h>
#include <StatusText.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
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
    : mReadings(std::move(readings)), mPath(std::move(path)),
      mWorker(kPeriod, [this] { (void)PublishNow(); })
{
}

SensorFilePublisher::~SensorFilePublisher()
{
	Stop();
}

status_t SensorFilePublisher::PublishNow()
{
	const std::string text = sensor_file_text(*mReadings);
	std::unique_lock lock(mLock);
	status_t status = B_OK;
	if (text != mPublished) {
		lock.unlock();
		status = _Write(text);
		lock.lock();
		if (status == B_OK) {
			mPublished = text;
			mWrites++;
		}
	}
	mLastPublished = system_time();
	mPublications++;
	if (status != B_OK && !mFailureReported) {
		mFailureReported = true;
		const std::string why =
		    status == B_BAD_TYPE ? "not a regular file, left as it is" : status_text(status);
		std::fprintf(stderr, "deskbar: cannot publish %s: %s\n", mPath.c_str(), why.c_str());
	}
	return status;
}

uint64 SensorFilePublisher::Publications()
{
	std::lock_guard guard(mLock);
	return mPublications;
}

bool SensorFilePublisher::WaitForPublications(uint64 count, std::chrono::milliseconds limit)
{
	const auto giveUp = std::chrono::steady_clock::now() + limit;
	while (Publications() < count) {
		if (std::chrono::steady_clock::now() >= giveUp)
			return false;
		if (!mWorker.WaitForRuns(mWorker.Runs() + 1, limit))
			return Publications() >= count;
	}
	return true;
}

uint64 SensorFilePublisher::Writes()
{
	std::lock_guard guard(mLock);
	return mWrites;
}

void SensorFilePublisher::Start()
{
	bigtime_t first = 0;
	{
		std::lock_guard guard(mLock);
		first = mLastPublished + kPeriod;
	}
	mWorker.Start(first);
}

void SensorFilePublisher::Stop()
{
	mWorker.Stop();
}

// A file made here gets the driver's mode; one that is there keeps its own.
status_t SensorFilePublisher::_Write(const std::string& text)
{
	namespace fs = std::filesystem;
	std::error_code error;
	fs::create_directories(fs::path(mPath).parent_path(), error);
	struct stat info;
	if (stat(mPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
		return B_BAD_TYPE;
	const int created = open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
	if (created >= 0) {
		fchmod(created, kFileMode);
		close(created);
	}
	SafeSave file(mPath.c_str(), SafeSave::kFileOnly);
	if (file.InitCheck() != B_OK)
		return file.InitCheck();
	return file.Commit(text.data(), text.size());
}

} // namespace BPrivate
