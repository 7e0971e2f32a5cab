/*
 * Checks the text made from a status: its 32 bits as eight hexadecimal digits, then the meaning in
 * parentheses if one is known, so -2 gives only "error 0xfffffffe".
 */
#include <StatusText.h>

#include <Errors.h>

#include <gtest/gtest.h>

using BPrivate::status_text;

TEST(StatusText, TheCodeAndWhatItMeans)
{
	const struct
	{
		status_t status;
		const char* text;
	} kCases[] = {
	    {B_NOT_ALLOWED, "error 0x8000000f (operation not allowed)"},
	    {B_ENTRY_NOT_FOUND, "error 0x80006003 (no such file or directory)"},
	    {B_LAUNCH_FAILED_APP_NOT_FOUND, "error 0x8000200b (launch failed: application not found)"},
	    {B_ERROR, "error 0xffffffff (general error)"},
	    {-2, "error 0xfffffffe"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.text);
		EXPECT_EQ(status_text(entry.status), entry.text);
	}
}
