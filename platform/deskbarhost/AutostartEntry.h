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

	// Writes the entry so that the session starts executable at login; the
	// autostart folder is made when missing. An existing entry keeps its
	// mode and every line the entry does not set (see Merged); B_BAD_TYPE
	// when what stands there is no entry (not a regular file, or larger
	// than any).
	[[nodiscard]] static status_t Enable(const std::string& executable);
	// Removes the entry; B_ENTRY_NOT_FOUND when there was none.
	[[nodiscard]] static status_t Disable();

	// The entry's text for that executable.
	static std::string Contents(const std::string& executable);
	// An edited entry with the keys of Contents set to their values (where
	// the user's stood, the missing ones at the end of its group), the keys
	// that turn a login start off dropped, and every other line, comment,
	// translation and group kept as it was.
	static std::string Merged(const std::string& edited, const std::string& executable);
	// The path as one argument of an Exec line: as it is when it holds no
	// character the line gives a meaning to, else quoted and escaped.
	static std::string ExecArgument(const std::string& path);
};

} // namespace BPrivate

#endif // _AUTOSTART_ENTRY_H
