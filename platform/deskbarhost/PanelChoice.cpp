#include <PanelChoice.h>

#include <DeskbarOptions.h>

namespace BPrivate {

namespace {

struct PanelModeName
{
	PanelMode mode;
	const char* name;
};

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

// A tray that has not said its size yet is given the benefit of the doubt:
// the strip is docked, and undocked once the tray answers too narrow.
bool tray_fits_strip(const PanelPresence& presence)
{
	return !presence.trayWidth.has_value() || *presence.trayWidth >= presence.stripWidth;
}

} // namespace

PanelMode choose_panel_mode(PanelMode requested, const PanelPresence& presence)
{
	switch (requested) {
	case PanelMode::kAuto:
		// A tray too narrow still shows the strip cropped, which beats a
		// window beside the panel when no watcher could show it whole.
		if (has_tray(presence) && (tray_fits_strip(presence) || !presence.watcher))
			return PanelMode::kXEmbed;
		return presence.watcher ? PanelMode::kSni : PanelMode::kWindow;
	case PanelMode::kXEmbed:
		return has_tray(presence) ? PanelMode::kXEmbed : PanelMode::kWindow;
	case PanelMode::kSni:
		return presence.watcher ? PanelMode::kSni : PanelMode::kWindow;
	case PanelMode::kWindow:
		break;
	}
	return PanelMode::kWindow;
}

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
                         int32 iconWidth, int32 iconHeight, int32 stripWidth)
{
	const std::string size = std::to_string(iconWidth) + "x" + std::to_string(iconHeight);
	const bool narrow = iconWidth > 0 && iconWidth < stripWidth;
	const std::string strip = std::to_string(stripWidth);
	switch (chosen) {
	case PanelMode::kXEmbed:
		if (narrow)
			return "in the panel's tray (XEmbed, " + size + ", cropped: the strip needs " + strip +
			       ")";
		return "in the panel's tray (XEmbed, " + size + ")";
	case PanelMode::kSni:
		if (narrow)
			return "in the panel as a StatusNotifierItem (the tray gave " + size +
			       ", the strip needs " + strip + ")";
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
