/*
 * Turns a snapshot of the desktop into the mode the strip is shown in, and that outcome into a
 * line of text. Nothing here keeps state or asks the desktop itself, so the same presence gives
 * the same answer each time. The test of whether the tray shows the whole strip serves both sides:
 * it steers the automatic choice and decides whether the notice names the size the strip needs.
 */
#include <PanelChoice.h>

#include <DeskbarOptions.h>

namespace BPrivate {

namespace {

struct PanelModeName
{
	PanelMode mode;
	const char* name;
};

// Read in both directions, by parsing and by naming: a mode without a row here cannot be requested
// by name and is printed as "unknown".
constexpr PanelModeName kPanelModeNames[] = {
    {PanelMode::kAuto, "auto"},
    {PanelMode::kXEmbed, "xembed"},
    {PanelMode::kSni, "sni"},
    {PanelMode::kWindow, "window"},
};

bool has_tray(const PanelPresence& presence)
{
	return presence.xDisplay && presence.trayOwner;
}

std::string size_text(int32 width, int32 height)
{
	return std::to_string(width) + "x" + std::to_string(height);
}

} // namespace

// A tray that has not said its size yet is given the benefit of the doubt:
// the strip is docked, and undocked once the tray answers.
bool tray_shows_strip(const PanelPresence& presence)
{
	if (!presence.trayWidth.has_value())
		return true;
	// For a strip of 120x24, a tray of 130x24 passes, 80x24 is too narrow, and 120x120 is wide
	// enough but fails as a square. A 24x24 strip in a 24x24 tray passes, being square itself.
	const bool square =
	    *presence.trayWidth == presence.trayHeight && presence.stripWidth != presence.stripHeight;
	return *presence.trayWidth >= presence.stripWidth && !square;
}

PanelMode choose_panel_mode(PanelMode requested, const PanelPresence& presence)
{
	switch (requested) {
	// With a strip of 120x24 and a tray of 80x24, a watcher makes this kSni; without one it stays
	// kXEmbed, cropped.
	case PanelMode::kAuto:
		// A tray too narrow still shows the strip cropped, which beats a
		// window beside the panel when no watcher could show it whole.
		if (has_tray(presence) && (tray_shows_strip(presence) || !presence.watcher))
			return PanelMode::kXEmbed;
		return presence.watcher ? PanelMode::kSni : PanelMode::kWindow;
	// A tray asked for by name is taken whatever its size, and a watcher is not considered in its
	// place.
	case PanelMode::kXEmbed:
		return has_tray(presence) ? PanelMode::kXEmbed : PanelMode::kWindow;
	case PanelMode::kSni:
		return presence.watcher ? PanelMode::kSni : PanelMode::kWindow;
	case PanelMode::kWindow:
		break;
	}
	return PanelMode::kWindow;
}

// The match is exact, case included; on false, mode is left untouched.
bool parse_panel_mode_name(const std::string& name, PanelMode* mode)
{
	for (const PanelModeName& entry : kPanelModeNames) {
		if (name == entry.name) {
			*mode = entry.mode;
			return true;
		}
	}
	return false;
}

const char* panel_mode_name(PanelMode mode)
{
	for (const PanelModeName& entry : kPanelModeNames) {
		if (entry.mode == mode)
			return entry.name;
	}
	return "unknown";
}

PanelMode panel_mode_for_display(PanelMode requested, bool headless)
{
	return headless && requested == PanelMode::kAuto ? PanelMode::kWindow : requested;
}

std::string panel_notice(PanelMode requested, PanelMode chosen, deskbar_location location,
                         const PanelPresence& presence)
{
	// The 0 stands in for a tray that has not answered; needed is then empty, so the
	// StatusNotifierItem line below does not quote it.
	const std::string given = size_text(presence.trayWidth.value_or(0), presence.trayHeight);
	const std::string needed =
	    tray_shows_strip(presence)
	        ? std::string()
	        : "; the strip needs " + size_text(presence.stripWidth, presence.stripHeight);
	// A cropped strip reads "in the panel's tray (XEmbed, 80x24; the strip needs 120x24)".
	switch (chosen) {
	case PanelMode::kXEmbed:
		return "in the panel's tray (XEmbed, " + given + needed + ")";
	case PanelMode::kSni:
		if (!needed.empty())
			return "in the panel as a StatusNotifierItem (the tray gave " + given + needed + ")";
		return "in the panel as a StatusNotifierItem";
	case PanelMode::kAuto:
	case PanelMode::kWindow:
		break;
	}
	std::string notice = std::string("own window at ") + location_name(location);
	if (requested != PanelMode::kWindow)
		notice += " (no panel tray found)";
	return notice;
}

} // namespace BPrivate
