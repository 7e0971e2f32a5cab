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
// They come before the command line's, so the command line wins.
#ifndef _OPTIONS_FILE_H
#define _OPTIONS_FILE_H

#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

std::string options_file_path();

// Appends the file's options to `arguments`, each line checked as the
// command line would be. A missing file has no options. B_BAD_VALUE with
// `error` as "PATH:LINE: what is wrong".
[[nodiscard]] status_t read_options_file(const std::string& path,
                                         std::vector<std::string>* arguments, std::string* error);

// argv with the file's arguments after the program's name, before the
// command line's; the strings stay those of `fromFile` and argv.
std::vector<const char*> with_options_file(int argc, char** argv,
                                           const std::vector<std::string>& fromFile);

} // namespace BPrivate

#endif // _OPTIONS_FILE_H
