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
		if (has_tray(presence) && tray_fits_strip(presence))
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

std::string panel_notice(PanelMode requested, PanelMode chosen, deskbar_location location,
                         int32 iconWidth, int32 iconHeight)
{
	switch (chosen) {
	case PanelMode::kXEmbed:
		return "in the panel's tray (XEmbed, " + std::to_string(iconWidth) + "x" +
		       std::to_string(iconHeight) + ")";
	case PanelMode::kSni:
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
