/*
 * Keeps a small text file in step with a set of live readings. A worker calls PublishNow once a
 * period; it takes the readings down to six optional numbers, those to text and the text to disk,
 * and skips the later steps when nothing has changed. What was last published is guarded by mLock,
 * which is let go during the disk write. Start reckons its first run from the last publication.
 */
#include <SensorFilePublisher.h>

#include <OS.h>
#include <SafeSave.h>
#include <StatusText.h>

#include <algorithm>
#include <charconv>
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

// numbers[i] belongs to kLines[i] throughout, so a line added above needs the array in the header
// to grow with it.
static_assert(std::size(kLines) == std::tuple_size_v<SensorFileNumbers>);

std::optional<double> line_number(const Line& line, const LiveReadings& readings)
{
	if (line.kind == Slot::kTemperature)
		return readings.Temperature(line.slot);
	return readings.FanRpm(line.slot);
}

// "CPU temperature: 45.0 deg\n", as printf's "%.1f" and "%d" would write
// the number, without its cost.
void append_line(std::string& text, const Line& line, double number)
{
	char digits[32];
	std::to_chars_result end;
	const char* unit;
	if (line.kind == Slot::kTemperature) {
		// 45.04 is written as 45.0 and 1234.5 as 999.9.
		const float celsius =
		    std::clamp(static_cast<float>(number), -kWidestTemperature, kWidestTemperature);
		end = std::to_chars(digits, digits + sizeof(digits), celsius, std::chars_format::fixed, 1);
		unit = " deg\n";
	} else {
		// The cast cuts the fraction off, so 849.9 gives 849; a negative speed becomes 0.
		const int32 rpm = std::clamp(static_cast<int32>(number), 0, kWidestRpm);
		end = std::to_chars(digits, digits + sizeof(digits), rpm);
		unit = " rpm\n";
	}
	text += line.label;
	text += ' ';
	text.append(digits, end.ptr);
	text += unit;
}

} // namespace

SensorFileNumbers sensor_file_numbers(const LiveReadings& readings)
{
	SensorFileNumbers numbers;
	for (size_t i = 0; i < numbers.size(); i++)
		numbers[i] = line_number(kLines[i], readings);
	return numbers;
}

std::string sensor_file_text(const SensorFileNumbers& numbers)
{
	std::string text;
	for (size_t i = 0; i < numbers.size(); i++) {
		if (numbers[i])
			append_line(text, kLines[i], *numbers[i]);
	}
	// With the clamps above, six full lines come to 160 bytes at most; the cut matters once lines
	// or wider numbers are added.
	return text.substr(0, kLargestText);
}

std::string sensor_file_text(const LiveReadings& readings)
{
	return sensor_file_text(sensor_file_numbers(readings));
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
	const SensorFileNumbers numbers = sensor_file_numbers(*mReadings);
	std::unique_lock lock(mLock);
	status_t status = B_OK;
	// The cheap test comes first. A step from 45.01 to 45.02 passes it, but both make "45.0 deg",
	// so nothing is written; the new numbers are still kept for the next round.
	if (!mPublished || numbers != mPublishedNumbers) {
		const std::string text = sensor_file_text(numbers);
		if (text != mPublished) {
			// Unlocked, so that Publications() and Writes() need not wait for the disk.
			lock.unlock();
			status = _Write(text);
			lock.lock();
			if (status == B_OK)
				mWrites++;
		}
		// A failed write leaves the old state, so numbers that still differ from it are tried
		// again next round.
		if (status == B_OK) {
			mPublished = text;
			mPublishedNumbers = numbers;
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
		// When the wait fails, one last look catches a publication that came in meanwhile.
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
		// Before any publication this is 1500000; after one at 2000000 it is 3500000.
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
	// O_EXCL makes this succeed only when nothing is at the path, so the mode of a file already
	// there is not touched. The fchmod is needed because the umask narrows the mode given to open:
	// under 077, 0644 would end as 0600.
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
