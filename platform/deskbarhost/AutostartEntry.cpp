#include <AutostartEntry.h>

#include <DescriptorIO.h>
#include <FileDescriptor.h>
#include <FindDirectory.h>
#include <Path.h>
#include <SafeSave.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kEntryMode = 0644;
// Far more than any entry an editor leaves; a larger file is not one.
constexpr off_t kMaxEntrySize = 64 << 10;
constexpr char kEntryGroup[] = "[Desktop Entry]";
// Keys that would keep the session from starting the entry: turning the
// login start on drops them, whoever set them.
constexpr const char* kKeysThatTurnItOff[] = {"Hidden", "X-GNOME-Autostart-enabled"};

// Characters an Exec argument may hold unquoted.
constexpr char kPlainCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                    "0123456789/._+-,@";

// How a character is written inside a quoted argument. The quoting puts a
// backslash before four of them, and the line, being a string value, then
// doubles every backslash; a percent sign is a field code anywhere.
struct Escape
{
	char character;
	const char* written;
};

constexpr Escape kEscapes[] = {
    {'"', "\\\\\""}, {'`', "\\\\`"}, {'$', "\\\\$"}, {'\\', "\\\\\\\\"},
    {'%', "%%"},     {'\n', "\\n"},  {'\t', "\\t"},  {'\r', "\\r"},
};

const char* escape_of(char character)
{
	for (const Escape& escape : kEscapes) {
		if (escape.character == character)
			return escape.written;
	}
	return nullptr;
}

std::vector<std::string> lines_of(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	std::string line;
	while (std::getline(stream, line))
		lines.push_back(line);
	return lines;
}

// The key a "Key=value" line sets (a localised one with its locale), or
// nothing for a comment, a blank line or a group header.
std::string key_of(const std::string& line)
{
	const size_t equals = line.find('=');
	if (line.empty() || line[0] == '#' || line[0] == '[' || equals == std::string::npos)
		return std::string();
	const size_t end = line.find_last_not_of(" \t", equals == 0 ? 0 : equals - 1);
	return end == std::string::npos || equals == 0 ? std::string() : line.substr(0, end + 1);
}

bool turns_it_off(const std::string& key)
{
	return std::find(std::begin(kKeysThatTurnItOff), std::end(kKeysThatTurnItOff), key) !=
	       std::end(kKeysThatTurnItOff);
}

// The entry as it is now: B_ENTRY_NOT_FOUND when there is none, B_BAD_TYPE
// for anything but a regular file of at most kMaxEntrySize. Opened without
// waiting, so a FIFO there cannot hang the command.
status_t read_entry(const std::string& path, std::string* text, mode_t* mode)
{
	const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
	if (!file.IsValid())
		return errno == ENOENT ? static_cast<status_t>(B_ENTRY_NOT_FOUND) : B_IO_ERROR;
	struct stat info;
	if (fstat(file.Get(), &info) != 0)
		return B_IO_ERROR;
	if (!S_ISREG(info.st_mode) || info.st_size > kMaxEntrySize)
		return B_BAD_TYPE;
	text->resize(static_cast<size_t>(info.st_size));
	if (read_fully(file.Get(), text->data(), text->size()) != info.st_size)
		return B_IO_ERROR;
	*mode = info.st_mode;
	return B_OK;
}

// A new entry is made with its own mode, whatever the umask; SafeSave then
// keeps the mode of the file it replaces.
status_t create_entry(const std::string& path)
{
	const FileDescriptor file(
	    open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kEntryMode));
	if (!file.IsValid())
		return B_IO_ERROR;
	return fchmod(file.Get(), kEntryMode) == 0 ? B_OK : B_IO_ERROR;
}

status_t autostart_directory(std::string* directory)
{
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK)
		return B_ERROR;
	*directory = std::string(settings.Path()) + "/" + AutostartEntry::kDirectoryName;
	return B_OK;
}

} // namespace

status_t AutostartEntry::Path(std::string* path)
{
	std::string directory;
	const status_t status = autostart_directory(&directory);
	if (status == B_OK)
		*path = directory + "/" + kFileName;
	return status;
}

status_t AutostartEntry::Enable(const std::string& executable)
{
	std::string directory;
	status_t status = autostart_directory(&directory);
	if (status != B_OK)
		return status;
	if (mkdir(directory.c_str(), kDirectoryMode) != 0 && errno != EEXIST)
		return B_IO_ERROR;

	const std::string path = directory + "/" + kFileName;
	std::string edited;
	mode_t mode = 0;
	status = read_entry(path, &edited, &mode);
	if (status == B_ENTRY_NOT_FOUND)
		status = create_entry(path);
	if (status != B_OK)
		return status;
	// Replaced whole through SafeSave, so the session never reads half an
	// entry and a save cut short leaves only what the next one sweeps.
	const std::string contents = Merged(edited, executable);
	SafeSave file(path.c_str());
	status = file.InitCheck();
	if (status == B_OK)
		status = file.Commit(contents.data(), contents.size());
	return status;
}

status_t AutostartEntry::Disable()
{
	std::string path;
	const status_t status = Path(&path);
	if (status != B_OK)
		return status;
	if (unlink(path.c_str()) != 0)
		return errno == ENOENT ? static_cast<status_t>(B_ENTRY_NOT_FOUND) : B_IO_ERROR;
	return B_OK;
}

std::string AutostartEntry::Contents(const std::string& executable)
{
	return "[Desktop Entry]\n"
	       "Type=Application\n"
	       "Name=Deskbar\n"
	       "Comment=The tray, with the items it showed when it last stopped\n"
	       "Exec=" +
	       ExecArgument(executable) +
	       "\n"
	       "Terminal=false\n"
	       "NoDisplay=true\n";
}

std::string AutostartEntry::Merged(const std::string& edited, const std::string& executable)
{
	// The lines of ours, by the key each sets.
	std::vector<std::string> ours = lines_of(Contents(executable));
	ours.erase(ours.begin());
	std::vector<bool> written(ours.size(), false);
	const auto our_line = [&](const std::string& key) {
		for (size_t index = 0; index < ours.size(); index++) {
			if (key_of(ours[index]) == key)
				return index;
		}
		return ours.size();
	};

	std::string merged;
	bool inEntryGroup = false;
	bool sawEntryGroup = false;
	const auto add_what_is_missing = [&]() {
		for (size_t index = 0; index < ours.size(); index++) {
			if (!written[index])
				merged += ours[index] + "\n";
			written[index] = true;
		}
	};
	for (const std::string& line : lines_of(edited)) {
		if (!line.empty() && line[0] == '[') {
			if (inEntryGroup)
				add_what_is_missing();
			inEntryGroup = line == kEntryGroup && !sawEntryGroup;
			sawEntryGroup = sawEntryGroup || inEntryGroup;
			merged += line + "\n";
			continue;
		}
		const std::string key = key_of(line);
		const size_t ourIndex = inEntryGroup ? our_line(key) : ours.size();
		if (ourIndex < ours.size()) {
			// Our value where the user's stood, once.
			if (!written[ourIndex])
				merged += ours[ourIndex] + "\n";
			written[ourIndex] = true;
			continue;
		}
		if (inEntryGroup && turns_it_off(key))
			continue;
		merged += line + "\n";
	}
	if (inEntryGroup)
		add_what_is_missing();
	if (!sawEntryGroup)
		return Contents(executable) + merged;
	return merged;
}

std::string AutostartEntry::ExecArgument(const std::string& path)
{
	if (!path.empty() && path.find_first_not_of(kPlainCharacters) == std::string::npos)
		return path;
	std::string argument = "\"";
	for (const char character : path) {
		const char* escape = escape_of(character);
		argument += escape != nullptr ? std::string(escape) : std::string(1, character);
	}
	return argument + "\"";
}

} // namespace BPrivate
