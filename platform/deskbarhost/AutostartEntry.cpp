#include <AutostartEntry.h>

#include <File.h>
#include <FindDirectory.h>
#include <Path.h>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr mode_t kDirectoryMode = 0700;
constexpr mode_t kEntryMode = 0644;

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

	// Written beside the entry, under a name of its own, and renamed over
	// it, so the session never reads half an entry.
	const std::string path = directory + "/" + kFileName;
	std::string temporary = path + ".XXXXXX";
	const int reserved = mkstemp(temporary.data());
	if (reserved < 0)
		return B_IO_ERROR;
	close(reserved);
	const std::string contents = Contents(executable);
	{
		BFile file(temporary.c_str(), B_WRITE_ONLY);
		status = file.InitCheck();
		if (status == B_OK)
			status = file.WriteExactly(contents.data(), contents.size());
		if (status == B_OK)
			status = file.Sync();
	}
	if (status == B_OK && chmod(temporary.c_str(), kEntryMode) != 0)
		status = B_IO_ERROR;
	if (status == B_OK && rename(temporary.c_str(), path.c_str()) != 0)
		status = B_IO_ERROR;
	if (status != B_OK)
		unlink(temporary.c_str());
	return status;
}

status_t AutostartEntry::Disable()
{
	std::string path;
	const status_t status = Path(&path);
	if (status != B_OK)
		return status;
	if (unlink(path.c_str()) != 0 && errno != ENOENT)
		return B_IO_ERROR;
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
