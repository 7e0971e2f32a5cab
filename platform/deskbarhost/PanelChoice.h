// Where the Deskbar host shows its items: docked in the panel's system tray
// (XEmbed), as StatusNotifierItems on the session bus, or in a window of its
// own. The choice is a pure function of what the desktop offers, made again
// whenever that changes (a panel starting, restarting or going away), so an
// item always has somewhere to be.
#ifndef _PANEL_CHOICE_H
#define _PANEL_CHOICE_H

#include <Deskbar.h>
#include <SupportDefs.h>

#include <optional>
#include <string>

namespace BPrivate {

enum class PanelMode {
	kAuto,
	kXEmbed,
	kSni,
	kWindow,
};

// What the desktop offers at one moment.
struct PanelPresence
{
	// An X display is open.
	bool xDisplay = false;
	// Some client owns the system tray selection of the display's screen.
	bool trayOwner = false;
	// The size the tray gave the docked strip, once it said; none before.
	std::optional<int32> trayWidth;
	int32 trayHeight = 0;
	// The size the strip needs to show every reading.
	int32 stripWidth = 0;
	int32 stripHeight = 0;
	// A StatusNotifierWatcher answers on the session bus.
	bool watcher = false;
};

// The mode requested resolves to the one that can be had now. auto prefers
// a tray that gives the strip its width, then the watcher, then a tray that
// crops the strip, then the own window; an explicit mode whose panel is
// missing falls back to the own window, never to nothing.
PanelMode choose_panel_mode(PanelMode requested, const PanelPresence& presence);

// "auto", "xembed", "sni", "window".
bool parse_panel_mode_name(const std::string& name, PanelMode* mode);
const char* panel_mode_name(PanelMode mode);

// Whether the tray shows the whole strip: as wide as it, and not a square
// for a strip that is none (a tray that answers with a square draws its
// icons as squares, scaled to its icon size or cropped). True before the
// tray said.
bool tray_shows_strip(const PanelPresence& presence);

// A host whose windows are on its virtual screen, which no panel sees, keeps
// them there unless a panel was asked for by name.
PanelMode panel_mode_for_display(PanelMode requested, bool headless);

// The line the host prints once it is somewhere, after "deskbar: ". The
// size the tray gave is named for XEmbed, and with the strip's when the
// tray does not show it whole, there or as the reason for SNI; requested
// tells an own window asked for from one the panel left it in.
std::string panel_notice(PanelMode requested, PanelMode chosen, deskbar_location location,
                         const PanelPresence& presence);

} // namespace BPrivate

#endif // _PANEL_CHOICE_H
