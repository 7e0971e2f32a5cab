/*
 * Turns status codes into text for people through one constant table. status_meaning() searches
 * the table for a code, and status_text() formats the code in hex and puts that meaning beside it,
 * or returns the hex alone when the table has no entry. Neither function keeps state between
 * calls, so a new code needs nothing but a new row.
 */
#include <StatusText.h>

#include <Errors.h>

#include <cstdio>

namespace BPrivate {

namespace {

// One row of the table. The text is a string literal, so it lives as long as the program and a
// caller may keep the pointer without copying or freeing it.
struct Meaning
{
	status_t status;
	const char* text;
};

// The rows are searched from the top, so if two names stand for the same number, the earlier row's
// text is the one returned. B_OK has a row too, which gives success a text instead of null.
constexpr Meaning kMeanings[] = {
    {B_OK, "no error"},
    {B_ERROR, "general error"},
    {B_NO_MEMORY, "out of memory"},
    {B_IO_ERROR, "input/output error"},
    {B_PERMISSION_DENIED, "permission denied"},
    {B_BAD_INDEX, "index out of range"},
    {B_BAD_TYPE, "bad type"},
    {B_BAD_VALUE, "bad value"},
    {B_MISMATCHED_VALUES, "mismatched values"},
    {B_NAME_NOT_FOUND, "name not found"},
    {B_NAME_IN_USE, "name in use"},
    {B_TIMED_OUT, "timed out"},
    {B_INTERRUPTED, "interrupted"},
    {B_WOULD_BLOCK, "operation would block"},
    {B_CANCELED, "operation canceled"},
    {B_NO_INIT, "not initialized"},
    {B_BUSY, "busy"},
    {B_NOT_ALLOWED, "operation not allowed"},
    {B_BAD_DATA, "not a valid file of its kind"},
    {B_DONT_DO_THAT, "invalid operation"},
    {B_BAD_SEM_ID, "bad semaphore id"},
    {B_NO_MORE_SEMS, "no more semaphores"},
    {B_BAD_THREAD_ID, "bad thread id"},
    {B_NO_MORE_THREADS, "no more threads"},
    {B_BAD_THREAD_STATE, "thread is in the wrong state"},
    {B_BAD_TEAM_ID, "bad team id"},
    {B_NO_MORE_TEAMS, "no more teams"},
    {B_BAD_PORT_ID, "bad port id"},
    {B_NO_MORE_PORTS, "no more ports"},
    {B_BAD_IMAGE_ID, "bad image id"},
    {B_BAD_ADDRESS, "bad address"},
    {B_NOT_AN_EXECUTABLE, "not an executable"},
    {B_MISSING_LIBRARY, "missing library"},
    {B_MISSING_SYMBOL, "missing symbol"},
    {B_BAD_REPLY, "bad reply"},
    {B_DUPLICATE_REPLY, "duplicate reply"},
    {B_MESSAGE_TO_SELF, "message sent to itself"},
    {B_BAD_HANDLER, "bad handler"},
    {B_ALREADY_RUNNING, "already running"},
    {B_LAUNCH_FAILED, "launch failed"},
    {B_AMBIGUOUS_APP_LAUNCH, "ambiguous application launch"},
    {B_UNKNOWN_MIME_TYPE, "unknown MIME type"},
    {B_BAD_SCRIPT_SYNTAX, "bad script syntax"},
    {B_LAUNCH_FAILED_NO_RESOLVE_LINK, "launch failed: cannot resolve the link"},
    {B_LAUNCH_FAILED_EXECUTABLE, "launch failed: not an executable"},
    {B_LAUNCH_FAILED_APP_NOT_FOUND, "launch failed: application not found"},
    {B_LAUNCH_FAILED_APP_IN_TRASH, "launch failed: application in the trash"},
    {B_LAUNCH_FAILED_NO_PREFERRED_APP, "launch failed: no preferred application"},
    {B_LAUNCH_FAILED_FILES_APP_NOT_FOUND, "launch failed: the file's application not found"},
    {B_BAD_MIME_SNIFFER_RULE, "bad MIME sniffer rule"},
    {B_NOT_A_MESSAGE, "not a message"},
    {B_SHUTDOWN_CANCELLED, "shutdown cancelled"},
    {B_SHUTTING_DOWN, "shutting down"},
    {B_FILE_ERROR, "file error"},
    {B_FILE_NOT_FOUND, "no such file"},
    {B_FILE_EXISTS, "file exists"},
    {B_ENTRY_NOT_FOUND, "no such file or directory"},
    {B_NAME_TOO_LONG, "name too long"},
    {B_NOT_A_DIRECTORY, "not a directory"},
    {B_DIRECTORY_NOT_EMPTY, "directory not empty"},
    {B_DEVICE_FULL, "no space left on device"},
    {B_READ_ONLY_DEVICE, "read-only device"},
    {B_IS_A_DIRECTORY, "is a directory"},
    {B_NO_MORE_FDS, "no more file descriptors"},
    {B_CROSS_DEVICE_LINK, "cross-device link"},
    {B_LINK_LIMIT, "too many links"},
    {B_BUSTED_PIPE, "broken pipe"},
    {B_UNSUPPORTED, "operation not supported"},
    {B_PARTITION_TOO_SMALL, "partition too small"},
};

} // namespace

const char* status_meaning(status_t status)
{
	for (const Meaning& meaning : kMeanings) {
		if (meaning.status == status)
			return meaning.text;
	}
	// Null rather than a general text lets a caller tell an unlisted code from a listed one;
	// status_text() relies on this.
	return nullptr;
}

std::string status_text(status_t status)
{
	char code[24];
	// The cast makes a negative code print as its 32-bit pattern, always eight digits. That is 8
	// characters for "error 0x" and 8 for the digits, 17 bytes with the terminator, so 24 are
	// enough.
	std::snprintf(code, sizeof(code), "error 0x%08x", static_cast<unsigned>(status));
	const char* meaning = status_meaning(status);
	// This test must come before the joining below, because a null pointer cannot be appended to a
	// std::string.
	if (meaning == nullptr)
		return code;
	return std::string(code) + " (" + meaning + ")";
}

} // namespace BPrivate
