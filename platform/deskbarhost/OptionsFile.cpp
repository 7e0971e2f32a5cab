#include <OptionsFile.h>

#include <DescriptorIO.h>
#include <DeskbarOptions.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr char kDirectory[] = "deskbar";
constexpr char kFileName[] = "options";
constexpr char kComment = '#';
constexpr const char* kBlanks = " \t\r";
constexpr char kBoardOption[] = "--board";
constexpr char kItemOption[] = "--item";

// What a start does rather than how the host runs: in the file, each would
// happen at every start.
constexpr const char* kActions[] = {"--help", "--version", "--list-sensors", "--script",
                                    "--autostart"};

std::string trimmed(const std::string& text)
{
	const size_t first = text.find_first_not_of(kBlanks);
	if (first == std::string::npos)
		return "";
	return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "--board hwmon,temp0=coretemp/Package id 0": the value keeps its blanks.
std::vector<std::string> split_option(const std::string& line)
{
	const size_t blank = line.find_first_of(kBlanks);
	if (blank == std::string::npos)
		return {line};
	return {line.substr(0, blank), trimmed(line.substr(blank))};
}

bool is_action(const std::string& option)
{
	return std::any_of(std::begin(kActions), std::end(kActions),
	                   [&](const char* action) { return option == action; });
}

// The file's text, or false with `why` ("" for a missing file).
bool read_bounded(const std::string& path, std::string* text, std::string* why)
{
	// Without waiting: a FIFO in the file's place must not hold every start.
	const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
	if (file < 0) {
		*why = errno == ENOENT || errno == ENOTDIR ? "" : std::strerror(errno);
		return false;
	}
	struct stat info;
	bool good = fstat(file, &info) == 0;
	if (!good)
		*why = std::strerror(errno);
	else if (!S_ISREG(info.st_mode))
		*why = "not a regular file";
	else if (static_cast<uint64>(info.st_size) > kMaxOptionsFileSize)
		*why = "larger than " + std::to_string(kMaxOptionsFileSize >> 10) + " KiB";
	good = good && why->empty();
	if (good) {
		// One byte more than allowed tells a file that grew meanwhile.
		text->resize(kMaxOptionsFileSize + 1);
		const ssize_t got = read_fully(file, text->data(), text->size());
		good = got >= 0 && static_cast<size_t>(got) <= kMaxOptionsFileSize;
		if (!good)
			*why = got < 0 ? std::strerror(errno) : "larger than its limit";
		else
			text->resize(static_cast<size_t>(got));
	}
	close(file);
	return good;
}

// Empty when the line is one good option, else what is wrong with it.
std::string check_line(const std::string& line, const std::vector<std::string>& option)
{
	// The options are C strings: a NUL would end one early, and what the
	// parser then saw would not be what was checked.
	if (line.find('\0') != std::string::npos)
		return "a NUL byte in the line: line left out";
	// What follows an option is its value, never a second option (an
	// action behind one that takes no value would slip through).
	if (option.size() > 1 && option[1].rfind("--", 0) == 0)
		return "one option a line: line left out";
	if (is_action(option[0]))
		return option[0] + " is an action, not an option: left out";
	std::vector<const char*> argv = {"deskbar"};
	for (const std::string& part : option)
		argv.push_back(part.c_str());
	DeskbarOptions checked;
	std::string problem;
	if (parse_deskbar_options(static_cast<int>(argv.size()), argv.data(), &checked, &problem) !=
	    B_OK)
		return problem + ": line left out";
	return "";
}

bool gives_option(int argc, char** argv, const char* name)
{
	for (int index = 1; index < argc; index++) {
		if (std::strcmp(argv[index], name) == 0)
			return true;
	}
	return false;
}

} // namespace

std::string options_file_path()
{
	std::string base;
	if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != 0)
		base = config;
	else if (const char* home = std::getenv("HOME"); home != nullptr)
		base = std::string(home) + "/.config";
	return base + "/" + kDirectory + "/" + kFileName;
}

OptionsFileContents read_options_file(const std::string& path)
{
	OptionsFileContents contents;
	std::string text;
	std::string why;
	if (!read_bounded(path, &text, &why)) {
		if (!why.empty())
			contents.notices.push_back(path + ": " + why + ": its options are left out");
		return contents;
	}
	std::istringstream lines(text);
	std::string line;
	for (int number = 1; std::getline(lines, line); number++) {
		line = trimmed(line);
		if (line.empty() || line[0] == kComment)
			continue;
		const std::vector<std::string> option = split_option(line);
		const std::string where = path + ":" + std::to_string(number);
		const std::string problem = check_line(line, option);
		if (!problem.empty()) {
			contents.notices.push_back(where + ": " + problem);
			continue;
		}
		if (option[0] == kBoardOption)
			contents.boardLine = where;
		contents.arguments.insert(contents.arguments.end(), option.begin(), option.end());
	}
	return contents;
}

std::vector<const char*> with_options_file(int argc, char** argv, OptionsFileContents* contents)
{
	const bool ownItems = gives_option(argc, argv, kItemOption);
	if (gives_option(argc, argv, kBoardOption))
		contents->boardLine.clear();
	std::vector<const char*> combined = {argv[0]};
	const std::vector<std::string>& fromFile = contents->arguments;
	for (size_t index = 0; index < fromFile.size(); index++) {
		// Every option of the file is whole and checked: an --item is
		// followed by its value.
		if (ownItems && fromFile[index] == kItemOption) {
			index++;
			continue;
		}
		combined.push_back(fromFile[index].c_str());
	}
	combined.insert(combined.end(), argv + 1, argv + argc);
	return combined;
}

} // namespace BPrivate
