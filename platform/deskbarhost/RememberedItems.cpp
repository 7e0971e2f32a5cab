#include <RememberedItems.h>

#include <DataIO.h>
#include <DescriptorIO.h>
#include <FileDescriptor.h>
#include <SafeSave.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr uint32 kItemsWhat = 'DBit';
constexpr char kItemField[] = "item";
constexpr char kPathField[] = "path";
constexpr char kArchiveField[] = "archive";
// Far more than any tray holds; a larger file is not ours.
constexpr off_t kMaxFileSize = 16 << 20;

status_t read_file(const std::string& path, std::vector<char>* contents)
{
	// Without waiting: a FIFO put in the file's place must not hold the host
	// before it serves anyone; anything but a regular file is refused below.
	const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
	if (!file.IsValid())
		// Below a file instead of a directory, the list is just as missing.
		return errno == ENOENT || errno == ENOTDIR ? static_cast<status_t>(B_ENTRY_NOT_FOUND)
		                                           : B_IO_ERROR;
	struct stat info;
	status_t status = fstat(file.Get(), &info) == 0 ? B_OK : B_IO_ERROR;
	if (status == B_OK && (info.st_size > kMaxFileSize || !S_ISREG(info.st_mode)))
		status = B_BAD_DATA;
	if (status == B_OK) {
		contents->resize(static_cast<size_t>(info.st_size));
		if (read_fully(file.Get(), contents->data(), contents->size()) != info.st_size)
			status = B_IO_ERROR;
	}
	return status;
}

} // namespace

RememberedItems::RememberedItems(const std::string& filePath) : mFilePath(filePath)
{
}

status_t RememberedItems::Load(std::vector<Entry>* entries) const
{
	entries->clear();
	// Saves that were killed before they finished leave their temporary
	// files; no save of ours runs yet, so those of ended processes go.
	SafeSave::RemoveStaleTemporaries(mFilePath.c_str());
	std::vector<char> contents;
	status_t status = read_file(mFilePath, &contents);
	if (status == B_ENTRY_NOT_FOUND)
		return B_OK;
	if (status != B_OK)
		return status;

	BMemoryIO stream(contents.data(), contents.size());
	BMessage list;
	status = list.Unflatten(&stream);
	if (status != B_OK)
		return status;
	if (list.what != kItemsWhat)
		return B_BAD_DATA;

	BMessage item;
	for (int32 index = 0; list.FindMessage(kItemField, index, &item) == B_OK; index++) {
		Entry entry;
		const char* path = nullptr;
		if (item.FindString(kPathField, &path) != B_OK ||
		    item.FindMessage(kArchiveField, &entry.archive) != B_OK) {
			entries->clear();
			return B_BAD_DATA;
		}
		entry.path = path;
		entries->push_back(std::move(entry));
	}
	return B_OK;
}

status_t RememberedItems::Save(const std::vector<Entry>& entries) const
{
	BMessage list(kItemsWhat);
	for (const Entry& entry : entries) {
		BMessage item;
		status_t status = item.AddString(kPathField, entry.path.c_str());
		if (status == B_OK)
			status = item.AddMessage(kArchiveField, &entry.archive);
		if (status == B_OK)
			status = list.AddMessage(kItemField, &item);
		if (status != B_OK)
			return status;
	}

	const ssize_t size = list.FlattenedSize();
	if (size <= 0)
		return B_ERROR;
	std::vector<char> flat(static_cast<size_t>(size));
	status_t status = list.Flatten(flat.data(), size);
	if (status != B_OK)
		return status;

	SafeSave file(mFilePath.c_str());
	status = file.InitCheck();
	if (status == B_OK)
		status = file.Commit(flat.data(), flat.size());
	return status;
}

} // namespace BPrivate
