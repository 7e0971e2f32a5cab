// Readable words for the status codes the build tools report.
#ifndef _STATUS_TEXT_H
#define _STATUS_TEXT_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

// Looks the code up in a fixed table, and falls back to its number so that a message is never
// without a cause.
inline std::string status_text(status_t status)
{
	struct Text
	{
		status_t status;
		const char* text;
	};
	static constexpr Text kTexts[] = {
	    {B_BAD_DATA, "not a valid file of its kind"},
	    {B_BAD_VALUE, "bad value"},
	    {B_NAME_IN_USE, "type and id or name used twice"},
	    {B_NO_MEMORY, "out of memory"},
	    {B_IO_ERROR, "input/output error"},
	    {B_PERMISSION_DENIED, "permission denied"},
	    {B_ENTRY_NOT_FOUND, "no such file or directory"},
	    {B_FILE_NOT_FOUND, "no such file"},
	    {B_IS_A_DIRECTORY, "is a directory"},
	    {B_DEVICE_FULL, "no space left on device"},
	};
	// The first match wins, so if two constants had the same value on some platform, the upper
	// entry's words would be used.
	for (const Text& text : kTexts) {
		if (text.status == status)
			return text.text;
	}
	return "error " + std::to_string(status);
}

} // namespace BPrivate

#endif // _STATUS_TEXT_H
