#include <PanelChoice.h>

#include <gtest/gtest.h>

#include <string>

using BPrivate::choose_panel_mode;
using BPrivate::PanelMode;
using BPrivate::PanelPresence;

namespace {

constexpr int32 kStrip = 62;
constexpr int32 kStripHeight = 21;
// What xfce4-panel's tray gives: the strip's width, its own height.
constexpr int32 kTrayHeight = 22;

// What the desktop offers, as a row of the table reads it.
struct Desktop
{
	const char* name;
	bool xDisplay;
	bool trayOwner;
	std::optional<int32> trayWidth;
	bool watcher;
	int32 trayHeight = kTrayHeight;
};

PanelPresence presence_of(const Desktop& desktop)
{
	PanelPresence presence;
	presence.xDisplay = desktop.xDisplay;
	presence.trayOwner = desktop.trayOwner;
	presence.trayWidth = desktop.trayWidth;
	presence.trayHeight = desktop.trayHeight;
	presence.stripWidth = kStrip;
	presence.stripHeight = kStripHeight;
	presence.watcher = desktop.watcher;
	return presence;
}

} // namespace

// Every combination of display, tray owner, tray width (none yet, too
// narrow, exactly the strip, wider) and watcher, for every requested mode.
TEST(PanelChoice, EveryCombinationOfWhatIsPresent)
{
	const std::optional<int32> kUnsaid;
	const struct
	{
		Desktop desktop;
		PanelMode autoMode;
		PanelMode xembedMode;
		PanelMode sniMode;
	} kCases[] = {
	    {{"nothing", false, false, kUnsaid, false},
	     PanelMode::kWindow,
	     PanelMode::kWindow,
	     PanelMode::kWindow},
	    {{"Wayland with a watcher", false, false, kUnsaid, true},
	     PanelMode::kSni,
	     PanelMode::kWindow,
	     PanelMode::kSni},
	    // A tray owner without a display cannot be: it is ignored.
	    {{"owner without display", false, true, 80, false},
	     PanelMode::kWindow,
	     PanelMode::kWindow,
	     PanelMode::kWindow},
	    {{"X without a panel", true, false, kUnsaid, false},
	     PanelMode::kWindow,
	     PanelMode::kWindow,
	     PanelMode::kWindow},
	    {{"X with a watcher only", true, false, kUnsaid, true},
	     PanelMode::kSni,
	     PanelMode::kWindow,
	     PanelMode::kSni},
	    {{"tray not yet sized", true, true, kUnsaid, false},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kWindow},
	    {{"tray not yet sized, watcher", true, true, kUnsaid, true},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kSni},
	    // Cropped in the tray rather than beside the panel.
	    {{"narrow tray", true, true, 22, false},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kWindow},
	    {{"narrow tray, watcher", true, true, 22, true},
	     PanelMode::kSni,
	     PanelMode::kXEmbed,
	     PanelMode::kSni},
	    {{"one pixel short", true, true, kStrip - 1, true},
	     PanelMode::kSni,
	     PanelMode::kXEmbed,
	     PanelMode::kSni},
	    {{"exactly the strip", true, true, kStrip, false},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kWindow},
	    {{"wide tray, watcher", true, true, 80, true},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kSni},
	    // lxqt-panel's tray: a square wider than the strip, drawn scaled
	    // down to its icon size.
	    {{"square tray, watcher", true, true, 128, true, 128},
	     PanelMode::kSni,
	     PanelMode::kXEmbed,
	     PanelMode::kSni},
	    {{"square tray", true, true, 128, false, 128},
	     PanelMode::kXEmbed,
	     PanelMode::kXEmbed,
	     PanelMode::kWindow},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.desktop.name);
		const PanelPresence presence = presence_of(entry.desktop);
		EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), entry.autoMode);
		EXPECT_EQ(choose_panel_mode(PanelMode::kXEmbed, presence), entry.xembedMode);
		EXPECT_EQ(choose_panel_mode(PanelMode::kSni, presence), entry.sniMode);
		EXPECT_EQ(choose_panel_mode(PanelMode::kWindow, presence), PanelMode::kWindow);
	}
}

// A panel that goes away hands the item on to the next mode; one that
// comes back takes it again.
TEST(PanelChoice, APanelThatComesAndGoesMovesTheItem)
{
	PanelPresence presence = presence_of({"xfce", true, true, 80, true});
	ASSERT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kXEmbed);
	presence.trayOwner = false;
	presence.trayWidth.reset();
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kSni);
	presence.watcher = false;
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kWindow);
	presence.trayOwner = true;
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kXEmbed);
	// The new tray gives too narrow a size: the watcher, once one is there.
	presence.trayWidth = 22;
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kXEmbed);
	presence.watcher = true;
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kSni);
	// The watcher goes: back to the tray, cropped, not to nothing.
	presence.watcher = false;
	EXPECT_EQ(choose_panel_mode(PanelMode::kAuto, presence), PanelMode::kXEmbed);
}

// A host on its virtual screen keeps its items there unless a panel was
// named; on a desktop every mode stands as asked.
TEST(PanelChoice, AHeadlessHostTakesAPanelOnlyWhenNamed)
{
	const struct
	{
		PanelMode requested;
		PanelMode headless;
	} kCases[] = {
	    {PanelMode::kAuto, PanelMode::kWindow},
	    {PanelMode::kXEmbed, PanelMode::kXEmbed},
	    {PanelMode::kSni, PanelMode::kSni},
	    {PanelMode::kWindow, PanelMode::kWindow},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(BPrivate::panel_mode_name(entry.requested));
		EXPECT_EQ(BPrivate::panel_mode_for_display(entry.requested, true), entry.headless);
		EXPECT_EQ(BPrivate::panel_mode_for_display(entry.requested, false), entry.requested);
	}
}

TEST(PanelChoice, TheNoticeSaysWhereTheHostIs)
{
	const std::optional<int32> kUnsaid;
	const struct
	{
		PanelMode requested;
		PanelMode chosen;
		// The size the tray gave, none before it said.
		std::optional<int32> iconWidth;
		int32 iconHeight;
		const char* notice;
	} kCases[] = {
	    {PanelMode::kAuto, PanelMode::kXEmbed, 80, 22, "in the panel's tray (XEmbed, 80x22)"},
	    {PanelMode::kXEmbed, PanelMode::kXEmbed, kStrip, 22, "in the panel's tray (XEmbed, 62x22)"},
	    {PanelMode::kAuto, PanelMode::kXEmbed, kStrip - 1, 22,
	     "in the panel's tray (XEmbed, 61x22; the strip needs 62x21)"},
	    {PanelMode::kAuto, PanelMode::kXEmbed, 128, 128,
	     "in the panel's tray (XEmbed, 128x128; the strip needs 62x21)"},
	    {PanelMode::kAuto, PanelMode::kSni, kUnsaid, 0, "in the panel as a StatusNotifierItem"},
	    {PanelMode::kAuto, PanelMode::kSni, 80, 22, "in the panel as a StatusNotifierItem"},
	    {PanelMode::kAuto, PanelMode::kSni, 24, 24,
	     "in the panel as a StatusNotifierItem (the tray gave 24x24; the strip needs 62x21)"},
	    {PanelMode::kAuto, PanelMode::kWindow, kUnsaid, 0,
	     "own window at left-bottom (no panel tray found)"},
	    {PanelMode::kSni, PanelMode::kWindow, kUnsaid, 0,
	     "own window at left-bottom (no panel tray found)"},
	    {PanelMode::kWindow, PanelMode::kWindow, kUnsaid, 0, "own window at left-bottom"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.notice);
		const PanelPresence presence =
		    presence_of({"", true, true, entry.iconWidth, false, entry.iconHeight});
		EXPECT_EQ(
		    BPrivate::panel_notice(entry.requested, entry.chosen, B_DESKBAR_LEFT_BOTTOM, presence),
		    entry.notice);
	}
}
