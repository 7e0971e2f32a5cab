// Feeds arbitrary bytes to the reader of the host's options file: whatever
// the file holds, every notice is one line, and the options it keeps parse
// together, as the host parses them before its command line.
#include <DeskbarOptions.h>
#include <OptionsFile.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace BPrivate;

namespace {

const std::string& scratch_path()
{
	static const std::string path = "/tmp/deskbar-options-fuzz-" + std::to_string(getpid());
	return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	{
		std::ofstream file(scratch_path(), std::ios::binary | std::ios::trunc);
		file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	}
	OptionsFileContents contents = read_options_file(scratch_path());
	for (const std::string& notice : contents.notices) {
		if (notice.find('\n') != std::string::npos)
			std::abort();
	}
	char program[] = "deskbar";
	char* argv[] = {program};
	const std::vector<const char*> combined = with_options_file(1, argv, &contents);
	DeskbarOptions options;
	std::string error;
	if (parse_deskbar_options(static_cast<int>(combined.size()), combined.data(), &options,
	                          &error) != B_OK)
		std::abort();
	// Actions never come from the file.
	if (options.help || options.version || options.listSensors || !options.script.empty() ||
	    options.autostart.has_value())
		std::abort();
	return 0;
}
