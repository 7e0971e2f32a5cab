#include "AttributeReader.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

#include <PeriodicWorker.h>

namespace BPrivate {

// What a read of one attribute keeps: the open file, used only by the
// helper that reads it, and whether a read of it is stuck.
class Attribute
{
public:
	explicit Attribute(std::string path) : mPath(std::move(path)) {}
	~Attribute() { _Close(); }

	Attribute(const Attribute&) = delete;
	Attribute& operator=(const Attribute&) = delete;

	AttributeRead Read();

	std::atomic<bool> stuck{false};

private:
	bool _Open();
	void _Close();
	ssize_t _ReadText(char* buffer, size_t size);

	const std::string mPath;
	int mDescriptor = -1;
	bool mRegular = false;
	bool mOnSysfs = false;
};

namespace {

bool is_readable_type(mode_t mode)
{
	return S_ISREG(mode) || S_ISFIFO(mode);
}

std::string_view first_line(const char* text, size_t size)
{
	std::string_view line(text, size);
	line = line.substr(0, line.find('\n'));
	const size_t end = line.find_last_not_of(" \t\r\n");
	return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

bool gate_open(const std::vector<AttributeReader::Request>& round, size_t index,
               AttributeReader::GateTest gateOpen, const std::vector<AttributeRead>& reads)
{
	const int32_t gate = round[index].gate;
	if (gate < 0 || gateOpen == nullptr)
		return true;
	const AttributeRead& gateRead = reads[static_cast<size_t>(gate)];
	return gateRead.outcome != ReadOutcome::kRead || gateOpen(gateRead.text);
}

} // namespace

// The type is looked at before the file is opened, so a device node is
// never opened at all, and again after, in case the name was replaced in
// between. Opening a FIFO waits for a writer: that is the read that blocks.
bool Attribute::_Open()
{
	struct stat info;
	if (stat(mPath.c_str(), &info) != 0 || !is_readable_type(info.st_mode))
		return false;
	mDescriptor = open(mPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
	if (mDescriptor < 0)
		return false;
	if (fstat(mDescriptor, &info) != 0 || !is_readable_type(info.st_mode)) {
		_Close();
		return false;
	}
	mRegular = S_ISREG(info.st_mode);
	struct statfs volume;
	mOnSysfs = fstatfs(mDescriptor, &volume) == 0 && volume.f_type == SYSFS_MAGIC;
	return true;
}

void Attribute::_Close()
{
	if (mDescriptor >= 0)
		close(mDescriptor);
	mDescriptor = -1;
}

ssize_t Attribute::_ReadText(char* buffer, size_t size)
{
	if (!mRegular)
		return read(mDescriptor, buffer, size);
	// A file that is gone (the chip went away) is not read from the old
	// copy; the one at its name now, if any, is. Sysfs itself fails the
	// read of an attribute whose device has gone, so only another tree (a
	// copy of one, a test's) needs its links looked at each time.
	struct stat info;
	if (!mOnSysfs && (fstat(mDescriptor, &info) != 0 || info.st_nlink == 0))
		return -1;
	return pread(mDescriptor, buffer, size, 0);
}

AttributeRead Attribute::Read()
{
	char buffer[AttributeReader::kLargestAttribute];
	ssize_t size = -1;
	for (int attempt = 0; attempt < 2 && size < 0; attempt++) {
		if (mDescriptor < 0 && !_Open())
			break;
		size = _ReadText(buffer, sizeof(buffer));
		if (size < 0 || !mRegular)
			_Close();
	}
	if (size <= 0)
		return {ReadOutcome::kUnreadable, ""};
	return {ReadOutcome::kRead, std::string(first_line(buffer, static_cast<size_t>(size)))};
}

// A round, as a helper works through it.
struct RoundJob
{
	std::vector<AttributeReader::Request> requests;
	std::vector<AttributeRead> results;
	AttributeReader::GateTest gateOpen = nullptr;
};

// The state a helper thread shares with its reader; it lives as long as
// either of them needs it.
struct AttributeReader::Helper
{
	std::mutex lock;
	std::condition_variable changed;
	std::shared_ptr<RoundJob> job;
	// The request being read, since when, and whether the round is through.
	size_t next = 0;
	std::chrono::steady_clock::time_point readSince;
	bool inRead = false;
	bool done = true;
	bool quit = false;
	// Given up on while it read `next`: it ends once that read returns.
	bool abandoned = false;

	static void Run(const std::shared_ptr<Helper>& helper);
	// Under `lock`: leaves it to its read, which is marked stuck.
	void Abandon();
};

void AttributeReader::Helper::Abandon()
{
	job->requests[next].attribute->stuck.store(true, std::memory_order_release);
	abandoned = true;
}

void AttributeReader::Helper::Run(const std::shared_ptr<Helper>& helper)
{
	std::unique_lock lock(helper->lock);
	while (true) {
		helper->changed.wait(lock, [&] { return helper->quit || !helper->done; });
		if (helper->done)
			return;
		RoundJob& job = *helper->job;
		for (; helper->next < job.requests.size(); helper->next++) {
			const size_t index = helper->next;
			Attribute& attribute = *job.requests[index].attribute;
			if (!gate_open(job.requests, index, job.gateOpen, job.results)) {
				job.results[index] = {ReadOutcome::kSkipped, ""};
				continue;
			}
			if (attribute.stuck.load(std::memory_order_acquire)) {
				job.results[index] = {ReadOutcome::kStuck, ""};
				continue;
			}
			helper->readSince = std::chrono::steady_clock::now();
			helper->inRead = true;
			lock.unlock();
			AttributeRead read = attribute.Read();
			lock.lock();
			helper->inRead = false;
			if (helper->abandoned) {
				attribute.stuck.store(false, std::memory_order_release);
				return;
			}
			job.results[index] = std::move(read);
		}
		helper->done = true;
		helper->changed.notify_all();
	}
}

AttributeReader::AttributeReader(std::chrono::milliseconds deadline) : mDeadline(deadline)
{
}

AttributeReader::~AttributeReader()
{
	std::lock_guard own(mHelperLock);
	if (mHelper != nullptr) {
		std::lock_guard guard(mHelper->lock);
		mHelper->quit = true;
		mHelper->changed.notify_all();
	}
}

AttributeHandle AttributeReader::Open(std::string path)
{
	return std::make_shared<Attribute>(std::move(path));
}

std::vector<AttributeRead> AttributeReader::ReadRound(const std::vector<Request>& round,
                                                      GateTest gateOpen)
{
	auto job = std::make_shared<RoundJob>();
	job->requests = round;
	job->results.resize(round.size());
	job->gateOpen = gateOpen;
	size_t from = 0;
	std::lock_guard own(mHelperLock);
	while (from < round.size()) {
		if (mHelper == nullptr) {
			mHelper = std::make_shared<Helper>();
			std::thread(Helper::Run, mHelper).detach();
		}
		std::unique_lock lock(mHelper->lock);
		mHelper->job = job;
		mHelper->next = from;
		mHelper->done = false;
		mHelper->changed.notify_all();
		// Each read has its own deadline: a round slow on many attributes
		// is not one blocked on one.
		mHelper->readSince = std::chrono::steady_clock::now();
		while (!mHelper->done && std::chrono::steady_clock::now() < mHelper->readSince + mDeadline)
			mHelper->changed.wait_until(lock, mHelper->readSince + mDeadline);
		if (mHelper->done)
			return std::move(job->results);
		// The helper stays with the read; the rest goes to a new one, with
		// what this round has read so far.
		const size_t stuck = mHelper->next;
		mHelper->Abandon();
		auto rest = std::make_shared<RoundJob>(*job);
		rest->results[stuck] = {ReadOutcome::kMissedDeadline, ""};
		lock.unlock();
		mHelper.reset();
		job = std::move(rest);
		from = stuck + 1;
	}
	return std::move(job->results);
}

// The attribute is held here for the read: left behind, this thread may
// outlive the round and the channels it came from.
bool AttributeReader::ReadHere(const std::vector<Request>& round, GateTest gateOpen,
                               std::vector<AttributeRead>& reads)
{
	reads.resize(round.size());
	for (size_t index = 0; index < round.size(); index++) {
		if (!gate_open(round, index, gateOpen, reads)) {
			reads[index] = {ReadOutcome::kSkipped, ""};
			continue;
		}
		const AttributeHandle attribute = round[index].attribute;
		if (attribute->stuck.load(std::memory_order_acquire)) {
			reads[index] = {ReadOutcome::kStuck, ""};
			continue;
		}
		PeriodicWorker::BlockingCall call(&attribute->stuck);
		AttributeRead read = attribute->Read();
		if (call.End()) {
			attribute->stuck.store(false, std::memory_order_release);
			return false;
		}
		reads[index] = std::move(read);
	}
	return true;
}

std::optional<std::string> AttributeReader::Read(const std::string& path)
{
	const std::vector<AttributeRead> reads = ReadRound({{Open(path)}});
	if (reads[0].outcome != ReadOutcome::kRead)
		return std::nullopt;
	return reads[0].text;
}

bool AttributeReader::IsStuck(const AttributeHandle& attribute)
{
	return attribute->stuck.load(std::memory_order_acquire);
}

} // namespace BPrivate
