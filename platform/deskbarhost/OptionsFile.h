// The host's options from $XDG_CONFIG_HOME/deskbar/options (without
// $XDG_CONFIG_HOME, ~/.config/deskbar/options), so a host that `calidra`
// or the session starts gets the user's choices too. One option a line, as
// on the command line, its value after the first blank; blank lines and
// lines starting with # are skipped:
//
//	# the CPU's own sensor, whatever the kernel numbers it
//	--board hwmon,temp0=k10temp/Tdie
//	--location bottom
//
// The file is read as the settings are: a regular file only, opened without
// waiting, of at most kMaxOptionsFileSize bytes; anything else is one notice
// and no options. The file only ever holds options: a line that is an action
// (--help, --version, --list-sensors, --script, --autostart), or that is
// wrong, is one notice naming file and line and is left out; the host starts
// anyway. They come before the command line's, so the command line wins.
#ifndef _OPTIONS_FILE_H
#define _OPTIONS_FILE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

// A few hundred lines of options; anything larger is not ours.
inline constexpr size_t kMaxOptionsFileSize = 64 << 10;

struct OptionsFileContents
{
	std::vector<std::string> arguments;
	// "PATH:LINE" of the --board line the arguments keep, "" for none: a
	// board is only checked when it is made, and one the file named is
	// answered for there.
	std::string boardLine;
	// One line each for the host to print.
	std::vector<std::string> notices;
};

std::string options_file_path();

// The file's options, each line checked as the command line would be. A
// missing file has none and says nothing.
OptionsFileContents read_options_file(const std::string& path);

// argv with the file's arguments after the program's name, before the
// command line's, so the command line wins: its own --item list replaces
// the file's, and with its own --board, the file's answers for nothing
// (contents->boardLine is cleared). The strings stay those of `contents`
// and argv.
std::vector<const char*> with_options_file(int argc, char** argv, OptionsFileContents* contents);

} // namespace BPrivate

#endif // _OPTIONS_FILE_H
