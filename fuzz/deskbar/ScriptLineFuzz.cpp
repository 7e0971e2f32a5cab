// Feeds arbitrary text to the parser of one line of a host script: a line it
// refuses says why, and a line it takes is a command the runner knows.
#include <ScriptCommand.h>

#include <cstdlib>
#include <string>

using namespace BPrivate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// The runner hands the parser one line at a time.
	std::string line(reinterpret_cast<const char*>(data), size);
	line = line.substr(0, line.find('\n'));
	ScriptCommand command;
	std::string error;
	const status_t status = parse_script_line(line, &command, &error);
	if (status != B_OK && status != B_BAD_VALUE)
		std::abort();
	if (status == B_BAD_VALUE && error.empty())
		std::abort();
	if (status == B_OK && command.verb == ScriptVerb::kTick && command.count < 1)
		std::abort();
	return 0;
}
