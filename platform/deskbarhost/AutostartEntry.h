// The host's login start: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/deskbar.desktop (default ~/.config/...), that
// the desktop session runs at login. The host brings back its remembered
// items, so they all return with it.
#ifndef _AUTOSTART_ENTRY_H
#define _AUTOSTART_ENTRY_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

class AutostartEntry
{
public:
	static constexpr char kDirectoryName[] = "autostart";
	static constexpr char kFileName[] = "deskbar.desktop";

	// Where the entry is; B_ERROR when there is no settings directory.
	[[nodiscard]] static status_t Path(std::string* path);

	// Writes the entry so that the session starts executable at login,
	// replacing any earlier one whole; the autostart folder is made when
	// missing.
	[[nodiscard]] static status_t Enable(const std::string& executable);
	// Removes the entry; B_OK as well when there was none.
	[[nodiscard]] static status_t Disable();

	// The entry's text for that executable.
	static std::string Contents(const std::string& executable);
	// The path as one argument of an Exec line: as it is when it holds no
	// character the line gives a meaning to, else quoted and escaped.
	static std::string ExecArgument(const std::string& path);
};

} // namespace BPrivate

#endif // _AUTOSTART_ENTRY_H
