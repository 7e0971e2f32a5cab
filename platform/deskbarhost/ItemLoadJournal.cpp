#include <ItemLoadJournal.h>

#include <DescriptorIO.h>
#include <FileDescriptor.h>

#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Lines for a few items; anything larger is not ours.
constexpr off_t kMaxFileSize = 64 << 10;
constexpr int32 kFailuresToForget = 2;
constexpr mode_t kFileMode = 0600;

// Opened without waiting, so a FIFO in its place cannot hang the start.
bool read_regular_file(const std::string& path, std::string* contents)
{
	const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (!file.IsValid())
		return false;
	struct stat info;
	bool good =
	    fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileSize;
	if (good) {
		contents->resize(static_cast<size_t>(info.st_size));
		good = read_fully(file.Get(), contents->data(), contents->size()) == info.st_size;
	}
	return good;
}

bool write_all(int file, const std::string& text)
{
	return write_fully(file, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

} // namespace

ItemLoadJournal::ItemLoadJournal(const std::string& filePath) : mFilePath(filePath)
{
}

void ItemLoadJournal::Read()
{
	mMarks.clear();
	std::string contents;
	if (mFilePath.empty() || !read_regular_file(mFilePath, &contents))
		return;
	std::istringstream lines(contents);
	std::string line;
	while (std::getline(lines, line)) {
		std::istringstream fields(line);
		Mark mark;
		int skipped = 0;
		std::string path;
		// A line cut short by a kill names no item, or a truncated path that
		// no item has: either way it marks nothing.
		if (!(fields >> mark.failures >> skipped) || mark.failures <= 0 || fields.get() != ' ' ||
		    !std::getline(fields, path) || path.empty() || path[0] != '/')
			continue;
		mark.skipped = skipped != 0;
		mMarks[path] = mark;
	}
}

ItemLoadJournal::Verdict ItemLoadJournal::VerdictAtStart(const std::string& path)
{
	const auto found = mMarks.find(path);
	if (found == mMarks.end())
		return Verdict::kLoad;
	Mark& mark = found->second;
	if (mark.failures >= kFailuresToForget) {
		mMarks.erase(found);
		_Write();
		return Verdict::kForget;
	}
	if (!mark.skipped) {
		mark.skipped = true;
		_Write();
		return Verdict::kSkip;
	}
	return Verdict::kLoad;
}

void ItemLoadJournal::Begin(const std::string& path)
{
	// A path of more than one line cannot be written as one.
	if (mFilePath.empty() || path.find('\n') != std::string::npos)
		return;
	Mark& mark = mMarks[path];
	mark.failures++;
	mark.skipped = false;
	_Write();
}

void ItemLoadJournal::End(const std::string& path)
{
	if (mMarks.erase(path) > 0)
		_Write();
}

void ItemLoadJournal::_Write() const
{
	if (mFilePath.empty())
		return;
	if (mMarks.empty()) {
		unlink(mFilePath.c_str());
		return;
	}
	std::string text;
	for (const auto& [path, mark] : mMarks)
		text += std::to_string(mark.failures) + (mark.skipped ? " 1 " : " 0 ") + path + "\n";
	// Written in place: the mark must be on disk before the item's code runs,
	// and a line cut short by a kill marks nothing. Only a regular file of
	// ours is ever overwritten.
	const FileDescriptor file(
	    open(mFilePath.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
	         kFileMode));
	if (!file.IsValid())
		return;
	struct stat info;
	if (fstat(file.Get(), &info) == 0 && S_ISREG(info.st_mode) && ftruncate(file.Get(), 0) == 0)
		(void)write_all(file.Get(), text);
}

} // namespace BPrivate
