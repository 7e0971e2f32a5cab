#include <PanelChoice.h>

#include <gtest/gtest.h>

#include <string>

using BPrivate::choose_panel_mode;
using BPrivate::PanelMode;
using BPrivate::PanelPresence;

namespace {

constexpr int32 kStrip = 62;

// What the desktop offers, as a row of the table reads it.
struct Desktop
{
	const char* name;
	bool xDisplay;
	bool trayOwner;
	std::optional<int32> trayWidth;
	bool watcher;
};

PanelPresence presence_of(const Desktop& desktop)
{
	PanelPresence presence;
	presence.xDisplay = desktop.xDisplay;
	presence.trayOwner = desktop.trayOwner;
	presence.trayWidth = desktop.trayWidth;
	presence.stripWidth = kStrip;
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
	    {{"narrow tray", true, true, 22, false},
	     PanelMode::kWindow,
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
}

TEST(PanelChoice, TheNoticeSaysWhereTheHostIs)
{
	const struct
	{
		PanelMode requested;
		PanelMode chosen;
		const char* notice;
	} kCases[] = {
	    {PanelMode::kAuto, PanelMode::kXEmbed, "in the panel's tray (XEmbed, 80x22)"},
	    {PanelMode::kAuto, PanelMode::kSni, "in the panel as a StatusNotifierItem"},
	    {PanelMode::kAuto, PanelMode::kWindow, "own window at left-bottom (no panel tray found)"},
	    {PanelMode::kSni, PanelMode::kWindow, "own window at left-bottom (no panel tray found)"},
	    {PanelMode::kWindow, PanelMode::kWindow, "own window at left-bottom"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.notice);
		EXPECT_EQ(
		    BPrivate::panel_notice(entry.requested, entry.chosen, B_DESKBAR_LEFT_BOTTOM, 80, 22),
		    entry.notice);
	}
}
