// The command line of the build tools: help goes to standard output and
// succeeds, a mistake goes to standard error and fails. Either way the tool
// returns before it writes anything.
#ifndef _TOOL_USAGE_H
#define _TOOL_USAGE_H

#include <cstdio>
#include <cstring>

namespace BPrivate {

constexpr int kUsageErrorStatus = 2;

// Prints usage and answers the exit status: 0 when help was asked for.
inline int print_tool_usage(const char* usage, bool asked)
{
	std::fputs(usage, asked ? stdout : stderr);
	return asked ? 0 : kUsageErrorStatus;
}

inline bool is_help_option(const char* argument)
{
	return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// A lone "-" is a file name; anything else starting with a dash is an option.
inline bool is_option(const char* argument)
{
	return argument[0] == '-' && argument[1] != '\0';
}

} // namespace BPrivate

#endif // _TOOL_USAGE_H
