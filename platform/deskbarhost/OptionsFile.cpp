#include <OptionsFile.h>

#include <DeskbarOptions.h>

#include <cstdlib>
#include <fstream>

namespace BPrivate {

namespace {

constexpr char kDirectory[] = "deskbar";
constexpr char kFileName[] = "options";
constexpr char kComment = '#';
constexpr const char* kBlanks = " \t\r";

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

status_t read_options_file(const std::string& path, std::vector<std::string>* arguments,
                           std::string* error)
{
	std::ifstream file(path);
	std::string line;
	for (int number = 1; std::getline(file, line); number++) {
		line = trimmed(line);
		if (line.empty() || line[0] == kComment)
			continue;
		const std::vector<std::string> option = split_option(line);
		std::vector<const char*> argv = {"deskbar"};
		for (const std::string& part : option)
			argv.push_back(part.c_str());
		DeskbarOptions checked;
		std::string problem;
		if (parse_deskbar_options(static_cast<int>(argv.size()), argv.data(), &checked, &problem) !=
		    B_OK) {
			*error = path + ":" + std::to_string(number) + ": " + problem;
			return B_BAD_VALUE;
		}
		arguments->insert(arguments->end(), option.begin(), option.end());
	}
	return B_OK;
}

std::vector<const char*> with_options_file(int argc, char** argv,
                                           const std::vector<std::string>& fromFile)
{
	std::vector<const char*> combined = {argv[0]};
	for (const std::string& argument : fromFile)
		combined.push_back(argument.c_str());
	combined.insert(combined.end(), argv + 1, argv + argc);
	return combined;
}

} // namespace BPrivate
