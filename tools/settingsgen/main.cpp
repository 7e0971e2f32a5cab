// Writes a flattened message of int32 fields to a file:
//
//   calidra_settingsgen FILE NAME=VALUE[,VALUE...]...
//
// Each NAME gets its values as items, in order.
#include <File.h>
#include <Message.h>

#include <charconv>
#include <cstdio>
#include <string_view>

#include <StatusText.h>

namespace {

// Adds the items of one NAME=VALUE[,VALUE...] argument; false when malformed.
bool AddField(BMessage& message, std::string_view argument)
{
	const size_t equals = argument.find('=');
	if (equals == std::string_view::npos || equals == 0)
		return false;
	const std::string name(argument.substr(0, equals));
	std::string_view values = argument.substr(equals + 1);
	for (;;) {
		const size_t comma = values.find(',');
		const std::string_view item = values.substr(0, comma);
		int32 value = 0;
		const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), value);
		if (error != std::errc() || end != item.data() + item.size() || item.empty())
			return false;
		if (message.AddInt32(name.c_str(), value) != B_OK)
			return false;
		if (comma == std::string_view::npos)
			return true;
		values.remove_prefix(comma + 1);
	}
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 2) {
		fprintf(stderr, "usage: %s FILE NAME=VALUE[,VALUE...]...\n", argv[0]);
		return 2;
	}
	BMessage message;
	for (int i = 2; i < argc; i++) {
		if (!AddField(message, argv[i])) {
			fprintf(stderr, "%s: not NAME=NUMBER[,NUMBER...]: %s\n", argv[0], argv[i]);
			return 2;
		}
	}
	BFile file(argv[1], B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
	status_t status = file.InitCheck();
	if (status == B_OK)
		status = message.Flatten(&file);
	if (status != B_OK) {
		fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], BPrivate::status_text(status).c_str());
		return 1;
	}
	return 0;
}
