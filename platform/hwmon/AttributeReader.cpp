#include "AttributeReader.h"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

namespace BPrivate {

// The state a helper thread shares with its reader; it lives as long as
// either of them needs it.
struct AttributeReader::Helper
{
	std::mutex lock;
	std::condition_variable changed;
	std::optional<std::string> request;
	std::optional<std::string> result;
	bool done = false;
	bool quit = false;
	// The attribute the helper was given up on, while it stays stuck.
	std::string stuckPath;

	static void Run(const std::shared_ptr<Helper>& helper);
};

namespace {

std::optional<std::string> read_first_line(const std::string& path)
{
	std::ifstream file(path);
	std::string line;
	if (!file || !std::getline(file, line))
		return std::nullopt;
	const size_t end = line.find_last_not_of(" \t\r\n");
	return end == std::string::npos ? "" : line.substr(0, end + 1);
}

} // namespace

void AttributeReader::Helper::Run(const std::shared_ptr<Helper>& helper)
{
	std::unique_lock lock(helper->lock);
	while (true) {
		helper->changed.wait(lock, [&] { return helper->quit || helper->request; });
		if (!helper->request)
			break;
		const std::string path = *helper->request;
		lock.unlock();
		std::optional<std::string> text = read_first_line(path);
		lock.lock();
		helper->request.reset();
		helper->result = std::move(text);
		helper->done = true;
		helper->changed.notify_all();
		if (!helper->stuckPath.empty())
			return;
	}
}

AttributeReader::AttributeReader(std::chrono::milliseconds deadline) : mDeadline(deadline)
{
}

AttributeReader::~AttributeReader()
{
	if (mHelper != nullptr) {
		std::lock_guard guard(mHelper->lock);
		mHelper->quit = true;
		mHelper->changed.notify_all();
	}
}

std::optional<std::string> AttributeReader::Read(const std::string& path)
{
	if (IsStuck(path))
		return std::nullopt;
	if (mHelper == nullptr) {
		mHelper = std::make_shared<Helper>();
		std::thread(Helper::Run, mHelper).detach();
	}
	std::unique_lock lock(mHelper->lock);
	mHelper->request = path;
	mHelper->done = false;
	mHelper->changed.notify_all();
	if (mHelper->changed.wait_for(lock, mDeadline, [&] { return mHelper->done; }))
		return std::move(mHelper->result);
	mHelper->stuckPath = path;
	lock.unlock();
	mStuck.push_back(std::move(mHelper));
	mHelper.reset();
	return std::nullopt;
}

bool AttributeReader::IsStuck(const std::string& path)
{
	_ForgetFinished();
	return std::any_of(mStuck.begin(), mStuck.end(), [&](const std::shared_ptr<Helper>& helper) {
		std::lock_guard guard(helper->lock);
		return helper->stuckPath == path;
	});
}

void AttributeReader::_ForgetFinished()
{
	std::erase_if(mStuck, [](const std::shared_ptr<Helper>& helper) {
		std::lock_guard guard(helper->lock);
		return helper->done;
	});
}

} // namespace BPrivate
