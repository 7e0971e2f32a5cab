// The host in real panels: xfce4-panel with only its system tray,
// lxqt-panel with only its StatusNotifierItem area, and the system trays of
// trayer, mate-panel, tint2 and polybar, each under an X server of the
// test's own (Xvfb) and a session bus of its own, the host and Calidra as
// built; and waybar's tray on a headless sway. Driven with xdotool, checked
// with xwd (or grim) screenshots and the watcher's own list; every wait is
// for something seen, with a bound.
#include <DeskbarExecutable.h>
#include <FileText.h>
#include <PrivateSessionBus.h>
#include <ScratchDirectory.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "DesktopCountHint.h"
#include "DesktopSession.h"
#include "PpmImage.h"
#include "TraySelection.h"
#include "XdndSource.h"
#include "XwdImage.h"

namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kPanelHeight = 28;
// 45 degrees is past the chip's danger level (red), 38.5 below its warn
// level (blue) until the warn level is made 35 (yellow).
constexpr char kBoard[] = "sim:w83697hf,temp0=45,temp1=38.5";

// One panel at the top holding only the system tray: no first-run dialog.
constexpr char kPanelConfig[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
)";

// lxqt-panel at the top with only its StatusNotifierItem area.
constexpr char kLxqtConfig[] = R"(panels=panel1

[panel1]
plugins=statusnotifier
position=Top
desktop=0
panelSize=28
iconSize=22

[statusnotifier]
alignment=Right
type=statusnotifier
)";

// lxqt-panel with its system tray beside the StatusNotifierItem area.
constexpr char kLxqtTrayConfig[] = R"(panels=panel1

[panel1]
plugins=tray,statusnotifier
position=Top
desktop=0
panelSize=28
iconSize=22

[tray]
type=tray

[statusnotifier]
alignment=Right
type=statusnotifier
)";

// A panel, and its configuration under $XDG_CONFIG_HOME (none where
// configFile is null).
struct PanelSetup
{
	const char* program;
	std::vector<std::string> arguments;
	const char* configFile;
	const char* config;
	// The panel waits for a window manager's count of desktops.
	bool wantsDesktopCount = false;
};

// Without a window manager xfce4-panel waits seconds for one.
const PanelSetup kXfce = {"xfce4-panel",
                          {"--disable-wm-check"},
                          "xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml",
                          kPanelConfig};
const PanelSetup kLxqt = {"lxqt-panel", {}, "lxqt/panel.conf", kLxqtConfig};
const PanelSetup kLxqtTray = {"lxqt-panel", {}, "lxqt/panel.conf", kLxqtTrayConfig};

// The colours as the panel shows them, blended where it scales the icon: a
// channel well above the others.
constexpr int kMargin = 60;

bool reddish(rgb_color c)
{
	return c.red - std::max(c.green, c.blue) > kMargin;
}

bool bluish(rgb_color c)
{
	return c.blue - std::max(c.red, c.green) > kMargin;
}

bool greenish(rgb_color c)
{
	return c.green > c.red + kMargin && c.green > c.blue + kMargin;
}

bool yellowish(rgb_color c)
{
	return std::min(c.red, c.green) - c.blue > kMargin;
}

struct Box
{
	int32 left = 0;
	int32 top = 0;
	int32 right = -1;
	int32 bottom = -1;

	bool IsEmpty() const { return right < left; }
	int32 CentreX() const { return (left + right) / 2; }
	int32 CentreY() const { return (top + bottom) / 2; }
};

// Where pixels of that kind are in the panel's rows.
template <typename Image> Box find_in_panel(const Image& screen, bool (*kind)(rgb_color))
{
	Box box{screen.Width(), kPanelHeight, -1, -1};
	for (int32 y = 0; y < kPanelHeight; y++) {
		for (int32 x = 0; x < screen.Width(); x++) {
			if (!kind(screen.At(x, y)))
				continue;
			box.left = std::min(box.left, x);
			box.top = std::min(box.top, y);
			box.right = std::max(box.right, x);
			box.bottom = std::max(box.bottom, y);
		}
	}
	return box;
}

// The side of the square the item offers beside the strip.
constexpr int32 kSquareSide = 24;
// Two readings side by side at 1:1: wider than any tray square.
constexpr int32 kStripDigitsWidth = 50;

// Waits until the panel's rows, as shoot photographs them, hold a red and a
// blue reading; where they are in *red and *blue.
template <typename Image>
bool wait_for_both_readings(const std::function<bool(Image*)>& shoot, Box* red, Box* blue)
{
	return desktop::WaitUntil([&] {
		Image screen;
		if (!shoot(&screen))
			return false;
		*red = find_in_panel(screen, reddish);
		*blue = find_in_panel(screen, bluish);
		return !red->IsEmpty() && !blue->IsEmpty();
	});
}

class RealPanel : public testing::Test
{
protected:
	// Xvfb, the session bus, the panel and the host with Calidra, once the
	// watcher has the item, or the tray (mode null: the host's default).
	// Skips (fails under CI) without the programs.
	void StartSession(const PanelSetup& panel, const char* mode = "sni", const char* board = kBoard)
	{
		std::string missing;
		for (const auto& [name, path] : {std::pair{"Xvfb", &mXvfbProgram},
		                                 {"xdotool", &mXdotool},
		                                 {"xwd", &mXwd},
		                                 {panel.program, &mPanelProgram},
		                                 {"dbus-daemon", &mDaemon}}) {
			*path = desktop::FindProgram(name);
			if (path->empty())
				missing += std::string(missing.empty() ? "" : ", ") + name;
		}
		if (!missing.empty()) {
			const std::string why =
			    "the real-panel test needs " + missing +
			    " (the Debian packages that tools/install-deps installs); not found on $PATH";
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << why << ", and CI must run it";
			GTEST_SKIP() << why;
		}
		const std::string config = mDirectory / "config";
		if (panel.configFile != nullptr) {
			const std::filesystem::path configFile = config + "/" + panel.configFile;
			std::filesystem::create_directories(configFile.parent_path());
			std::ofstream(configFile) << panel.config;
		}
		ASSERT_EQ(mkdir((mDirectory / "runtime").c_str(), 0700), 0);

		mDisplay = mXvfb.Start(mXvfbProgram, kScreenWidth, kScreenHeight, mDirectory / "xvfb.log");
		ASSERT_FALSE(mDisplay.empty()) << "Xvfb did not start";
		const std::vector<std::string> session = ChildProcess::EnvironmentWith(
		    {"DISPLAY=" + mDisplay, "XDG_CONFIG_HOME=" + config,
		     "XDG_RUNTIME_DIR=" + mDirectory / "runtime", "HOME=" + mDirectory.Path(),
		     "SDL_VIDEODRIVER=x11"},
		    {"SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY"});
		mBus = std::make_unique<PrivateSessionBus>(session);
		ASSERT_TRUE(mBus->Ready()) << "dbus-daemon did not start";
		mEnvironment = session;
		mEnvironment.push_back("DBUS_SESSION_BUS_ADDRESS=" + mBus->Address());

		if (panel.wantsDesktopCount) {
			ASSERT_TRUE(mDesktopCount.Set(mDisplay));
		}
		mPanelSetup = &panel;
		// auto docks where there is a tray, as xembed does.
		const bool xembed = mode == nullptr || std::string(mode) != "sni";
		ASSERT_NO_FATAL_FAILURE(StartPanel(xembed));
		mHostLog = mDirectory / "host.log";
		std::vector<std::string> host = {kDeskbarExecutable, "--board", board, "--item",
		                                 CALIDRA_EXECUTABLE};
		if (mode != nullptr)
			host.insert(host.end(), {"--panel", mode});
		ASSERT_TRUE(mHost.Start(host, mEnvironment, mHostLog, ChildProcess::OutputMode::kAppend));
		ASSERT_TRUE(desktop::WaitUntil([&] {
			return xembed ? file_text(mHostLog).find("deskbar: in the panel") != std::string::npos
			              : !RegisteredItems().empty();
		})) << "the item never joined the panel: "
		    << file_text(mHostLog);
	}

	// The session's panel, once its tray (xembed) or its watcher is there.
	void StartPanel(bool xembed)
	{
		std::vector<std::string> command = {mPanelProgram};
		command.insert(command.end(), mPanelSetup->arguments.begin(), mPanelSetup->arguments.end());
		ASSERT_TRUE(mPanel.Start(command, mEnvironment, mDirectory / "panel.log",
		                         ChildProcess::OutputMode::kAppend));
		ASSERT_TRUE(desktop::WaitUntil([&] { return xembed ? TrayOwned() : WatcherRuns(); }))
		    << "the panel's tray never came: " << file_text(mDirectory / "panel.log");
	}

	void TearDown() override
	{
		mHost.Stop();
		mPanel.Stop();
		if (HasFailure() && !mHostLog.empty())
			std::cerr << "The host wrote:\n" << file_text(mHostLog);
	}

	bool TrayOwned() const { return tray_selection_owned(mDisplay); }

	bool WatcherRuns()
	{
		sd_bus_message* reply = nullptr;
		int owned = 0;
		if (sd_bus_call_method(mBus->Client(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
		                       "org.freedesktop.DBus", "NameHasOwner", nullptr, &reply, "s",
		                       "org.kde.StatusNotifierWatcher") >= 0)
			sd_bus_message_read(reply, "b", &owned);
		sd_bus_message_unref(reply);
		return owned != 0;
	}

	std::vector<std::string> RegisteredItems()
	{
		std::vector<std::string> items;
		char** names = nullptr;
		if (sd_bus_get_property_strv(mBus->Client(), "org.kde.StatusNotifierWatcher",
		                             "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
		                             "RegisteredStatusNotifierItems", nullptr, &names) < 0)
			return items;
		for (char** name = names; name != nullptr && *name != nullptr; name++) {
			items.push_back(*name);
			free(*name);
		}
		free(names);
		return items;
	}

	bool Screenshot(XwdImage* image) { return image->Take(mXwd, mDisplay, mEnvironment); }

	// The visible windows of a process.
	int32 CountWindows(pid_t pid)
	{
		std::string ids;
		ChildProcess::Run({mXdotool, "search", "--onlyvisible", "--pid", std::to_string(pid)},
		                  mEnvironment, &ids);
		std::istringstream list(ids);
		int32 count = 0;
		for (std::string id; list >> id;)
			count++;
		return count;
	}

	bool FocusIsWith(pid_t pid)
	{
		std::string owner;
		ChildProcess::Run({mXdotool, "getwindowfocus", "getwindowpid"}, mEnvironment, &owner);
		return std::atoi(owner.c_str()) == pid;
	}

	// Without --sync, which waits for a move and so hangs on a second click
	// at the same place: the move and the click go in order anyway.
	void Click(int32 x, int32 y, const char* button)
	{
		std::string ignored;
		ASSERT_TRUE(ChildProcess::Run(
		    {mXdotool, "mousemove", std::to_string(x), std::to_string(y), "click", button},
		    mEnvironment, &ignored));
	}

	void TypeKeys(const std::vector<std::string>& keys)
	{
		std::vector<std::string> command = {mXdotool, "key", "--delay", "100"};
		command.insert(command.end(), keys.begin(), keys.end());
		std::string ignored;
		ASSERT_TRUE(ChildProcess::Run(command, mEnvironment, &ignored));
	}

	// A menu of the panel's is light on the bare screen below the icon.
	static bool MenuBelow(const XwdImage& screen, const Box& icon)
	{
		constexpr int32 kReach = 40;
		constexpr uint8 kLight = 200;
		int32 light = 0;
		for (int32 y = kPanelHeight + 2; y < kPanelHeight + kReach; y++) {
			for (int32 x = std::max(0, icon.left - kReach);
			     x < std::min(screen.Width(), icon.right + kReach); x++) {
				const rgb_color c = screen.At(x, y);
				light += c.red > kLight && c.green > kLight && c.blue > kLight ? 1 : 0;
			}
		}
		return light > kReach * kReach / 2;
	}

	// On a docked icon: the pointer on it opens the popup and leaving closes
	// it; the secondary button opens the item's own menu, where the keys
	// walk to a warn level of 35°, and the blue reading turns yellow.
	void HoverThenChoose(const Box& icon, std::vector<std::string> keys)
	{
		std::string ignored;
		ChildProcess::Run(
		    {mXdotool, "mousemove", std::to_string(icon.CentreX()), std::to_string(icon.CentreY())},
		    mEnvironment, &ignored);
		EXPECT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) == 1; }))
		    << "hovering opened no popup";
		ChildProcess::Run({mXdotool, "mousemove", "400", "300"}, mEnvironment, &ignored);
		EXPECT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) == 0; }))
		    << "leaving left the popup open";

		Click(icon.CentreX(), icon.CentreY(), "3");
		ASSERT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) >= 1; }))
		    << "the secondary button opened no menu";
		// The menu is mapped before it is given the keyboard; keys typed in
		// between would go to whatever held it.
		ASSERT_TRUE(desktop::WaitUntil([&] { return FocusIsWith(mHost.Pid()); }))
		    << "the menu never had the keyboard";
		keys.push_back("Return");
		TypeKeys(keys);
		EXPECT_TRUE(desktop::WaitUntil([&] {
			XwdImage screen;
			return Screenshot(&screen) && !find_in_panel(screen, yellowish).IsEmpty() &&
			       find_in_panel(screen, bluish).IsEmpty();
		})) << "the blue reading was not recoloured";
	}

	// Where pixels of a kind are in the panel, once there are some; empty
	// when they never come.
	Box WaitForInPanel(bool (*kind)(rgb_color))
	{
		Box found;
		desktop::WaitUntil([&] {
			XwdImage screen;
			if (!Screenshot(&screen))
				return false;
			found = find_in_panel(screen, kind);
			return !found.IsEmpty();
		});
		return found;
	}

	// The square the item offers in the panel: the first reading in its
	// colour (red), and not the second (blue).
	void ExpectTheSquareAlone()
	{
		const Box red = WaitForInPanel(reddish);
		ASSERT_FALSE(red.IsEmpty()) << "the first reading never showed in the panel";
		EXPECT_LE(red.right - red.left + 1, kSquareSide);
		XwdImage screen;
		ASSERT_TRUE(Screenshot(&screen));
		EXPECT_TRUE(find_in_panel(screen, bluish).IsEmpty()) << "the panel drew the whole strip";
	}

	// The icon's digits in the panel, once both colours are on the screen.
	Box WaitForDigits()
	{
		Box red;
		desktop::WaitUntil([&] {
			XwdImage screen;
			if (!Screenshot(&screen))
				return false;
			red = find_in_panel(screen, reddish);
			return !red.IsEmpty() && !find_in_panel(screen, bluish).IsEmpty();
		});
		return red;
	}

	ScratchDirectory mDirectory{"calidra-panel"};
	desktop::Xvfb mXvfb;
	DesktopCountHint mDesktopCount;
	std::unique_ptr<PrivateSessionBus> mBus;
	const PanelSetup* mPanelSetup = nullptr;
	ChildProcess mPanel;
	ChildProcess mHost;
	std::string mDisplay;
	std::string mHostLog;
	std::vector<std::string> mEnvironment;
	std::string mXvfbProgram;
	std::string mXdotool;
	std::string mXwd;
	std::string mPanelProgram;
	std::string mDaemon;
};

} // namespace

TEST_F(RealPanel, XfceShowsTheDigitsTheMenuAndThePopup)
{
	StartSession(kXfce);
	if (IsSkipped() || HasFatalFailure())
		return;
	EXPECT_NE(file_text(mHostLog).find("deskbar: in the panel as a StatusNotifierItem"),
	          std::string::npos);
	const Box digits = WaitForDigits();
	ASSERT_FALSE(digits.IsEmpty()) << "the digits never showed in the panel in their colours";
	EXPECT_EQ(CountWindows(mHost.Pid()), 0) << "the tray window shows beside the panel";

	// A primary click opens the popup; another closes it.
	Click(digits.CentreX(), digits.CentreY(), "1");
	EXPECT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) == 1; })) << "no popup";
	Click(digits.CentreX(), digits.CentreY(), "1");
	EXPECT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) == 0; }))
	    << "the popup stayed";

	// The secondary button opens the item's menu, drawn by the panel; the
	// keys walk Sensor Settings > Temperature 2 > Warn Threshold > 35°.
	Click(digits.CentreX(), digits.CentreY(), "3");
	ASSERT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		return Screenshot(&screen) && MenuBelow(screen, digits);
	})) << "the panel showed no menu";
	TypeKeys({"Down", "Right", "Down", "Down", "Right", "Down", "Right", "Down", "Return"});
	EXPECT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		return Screenshot(&screen) && !find_in_panel(screen, yellowish).IsEmpty() &&
		       find_in_panel(screen, bluish).IsEmpty();
	})) << "the second reading was not recoloured";
}

// lxqt-panel draws the square the item offers beside the strip: the first
// reading alone, in its colour.
TEST_F(RealPanel, LxqtShowsTheFirstReadingInTheSquare)
{
	StartSession(kLxqt);
	if (IsSkipped() || HasFatalFailure())
		return;
	ExpectTheSquareAlone();
}

// lxqt-panel's system tray gives any icon a square: with no options the
// strip is docked, found too narrow and handed to the panel's watcher,
// which draws the square.
TEST_F(RealPanel, LxqtsNarrowTrayHandsTheStripToItsWatcher)
{
	StartSession(kLxqtTray, nullptr);
	if (IsSkipped() || HasFatalFailure())
		return;
	EXPECT_TRUE(desktop::WaitUntil([&] { return !RegisteredItems().empty(); }))
	    << "the item never registered: " << file_text(mHostLog);
	const std::string said = file_text(mHostLog);
	EXPECT_NE(said.find("deskbar: in the panel as a StatusNotifierItem (the tray gave "),
	          std::string::npos)
	    << said;
	EXPECT_EQ(said.find("deskbar: in the panel's tray"), std::string::npos) << said;
	ExpectTheSquareAlone();
	EXPECT_EQ(CountWindows(mHost.Pid()), 0) << "the tray window shows beside the panel";
}

// With no options (auto) the tray docks in xfce4-panel's system tray and
// the strip keeps its width, 1:1; the pointer on it opens the popup, the
// secondary button the item's own menu, and a choice there recolours the
// digits. The panel killed, the tray is back in its corner; a new panel
// takes it again.
TEST_F(RealPanel, XfceDocksTheStripWide)
{
	StartSession(kXfce, nullptr);
	if (IsSkipped() || HasFatalFailure())
		return;
	Box red;
	Box blue;
	ASSERT_TRUE(wait_for_both_readings<XwdImage>(
	    [&](XwdImage* screen) { return Screenshot(screen); }, &red, &blue))
	    << "the digits never showed in the panel";
	EXPECT_GE(blue.right - red.left + 1, kStripDigitsWidth);
	EXPECT_EQ(CountWindows(mHost.Pid()), 0) << "the tray window shows beside the panel";

	HoverThenChoose(red, {"Down", "Right", "Down", "Down", "Right", "Down", "Right", "Down"});
	if (HasFatalFailure())
		return;

	// The panel killed: the tray is back in its own window at the top right.
	TypeKeys({"Escape"});
	mPanel.Stop(SIGKILL);
	EXPECT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		if (!Screenshot(&screen))
			return false;
		const Box digits = find_in_panel(screen, reddish);
		return !digits.IsEmpty() && digits.left > kScreenWidth - kStripDigitsWidth * 2;
	})) << "the tray did not come back at its corner: "
	    << file_text(mHostLog);
	EXPECT_EQ(CountWindows(mHost.Pid()), 1) << "the tray window is not back";

	// A new panel: docked again, the strip wide at the panel's left end
	// (the pointer away from it, or its popup opens).
	std::string ignored;
	ChildProcess::Run({mXdotool, "mousemove", "400", "300"}, mEnvironment, &ignored);
	ASSERT_NO_FATAL_FAILURE(StartPanel(true));
	EXPECT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		if (!Screenshot(&screen))
			return false;
		const Box digits = find_in_panel(screen, reddish);
		return !digits.IsEmpty() && digits.left < kStripDigitsWidth * 2 &&
		       CountWindows(mHost.Pid()) == 0;
	})) << "the new panel did not take the tray: "
	    << file_text(mHostLog);
	const std::string said = file_text(mHostLog);
	const size_t docked = said.find("deskbar: in the panel's tray (XEmbed, ");
	const size_t back = said.find("deskbar: own window at right-top (no panel tray found)", docked);
	ASSERT_NE(back, std::string::npos) << said;
	EXPECT_NE(said.find("deskbar: in the panel's tray (XEmbed, ", back), std::string::npos) << said;
}

// A colour dragged from another program onto the docked strip: the source
// finds the panel's window under the point and speaks XDND with it, as any
// program's drag does; the panel hands it on to the icon. The item asks
// which colour it is, and Normal Color turns the reading below its warn
// level green.
TEST_F(RealPanel, XfceHandsAColourDroppedOnTheStripToTheItem)
{
	StartSession(kXfce, "auto");
	if (IsSkipped() || HasFatalFailure())
		return;
	const Box blue = WaitForInPanel(bluish);
	ASSERT_FALSE(blue.IsEmpty()) << "the digits never showed in the panel";

	XdndSource source(mDisplay);
	const unsigned long panel = source.TopLevelAt(blue.CentreX(), blue.CentreY());
	ASSERT_NE(panel, 0u);
	// xfce4-panel 4.18 hands the drop on and the icon's finish to nobody:
	// the source hears no XdndFinished, so the drag waits for its data only.
	const XdndSource::Outcome outcome = source.DragAndDrop(
	    panel, blue.CentreX(), blue.CentreY(), {XdndSource::Color(0, 0xffff, 0, 0xffff)},
	    XdndSource::Until::kDataTaken);
	EXPECT_TRUE(outcome.statusAccepts) << "the panel refused the colour";
	EXPECT_TRUE(outcome.dataTaken) << "nobody asked for the colour";
	ASSERT_TRUE(desktop::WaitUntil([&] { return CountWindows(mHost.Pid()) >= 1; }))
	    << "the drop opened no colour menu";
	ASSERT_TRUE(desktop::WaitUntil([&] { return FocusIsWith(mHost.Pid()); }))
	    << "the colour menu never had the keyboard";
	TypeKeys({"Down", "Return"});
	EXPECT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		return Screenshot(&screen) && !find_in_panel(screen, greenish).IsEmpty() &&
		       find_in_panel(screen, bluish).IsEmpty();
	})) << "the dropped colour did not reach the digits";
}

namespace {

// trayer at the top left, as wide as its icons ask.
const PanelSetup kTrayer = {"trayer",
                            {"--edge", "top", "--align", "left", "--widthtype", "request",
                             "--height", "28", "--SetDockType", "true", "--transparent", "false"},
                            nullptr,
                            nullptr,
                            false};

constexpr char kTint2Config[] = R"(panel_items = S
panel_size = 100% 28
panel_position = top center horizontal
systray_icon_size = 0
)";

const PanelSetup kTint2 = {"tint2", {}, "tint2/tint2rc", kTint2Config, true};

constexpr char kPolybarConfig[] = R"([bar/top]
width = 100%
height = 28
modules-left = label
tray-position = right
tray-maxsize = 28
font-0 = DejaVu Sans:size=10

[module/label]
type = custom/text
content = polybar
)";

const PanelSetup kPolybar = {"polybar", {"top"}, "polybar/config.ini", kPolybarConfig};

// mate-panel's own first layout holds its notification area.
const PanelSetup kMate = {"mate-panel", {}, nullptr, nullptr};

struct TrayCase
{
	const char* name;
	const PanelSetup* panel;
	// The tray gives the icon the width it asks; else it crops it to a
	// square at its left end.
	bool wide;

	friend void PrintTo(const TrayCase& tray, std::ostream* out) { *out << tray.name; }
};

const TrayCase kTrays[] = {
    {"trayer", &kTrayer, true},
    {"mate_panel", &kMate, true},
    {"tint2", &kTint2, false},
    {"polybar", &kPolybar, false},
};

// The first reading, 38, blue below its warn level until the warn level is
// made 35 (yellow); the second, 65, past its danger level (red).
constexpr char kBlueFirstBoard[] = "sim:w83697hf,temp0=38,temp1=65";

class RealTray : public RealPanel, public testing::WithParamInterface<TrayCase>
{
};

} // namespace

// The System Tray Protocol's other panels, with auto: the tray docked, wide
// or cropped as the panel sizes icons, the tray window hidden; the pointer on
// the icon opens the popup, the secondary button the item's own menu, and
// Sensor Settings > Temperature 1 > Warn Threshold > 35° there recolours the
// first reading.
TEST_P(RealTray, DocksTheTrayAndItsMenuWorks)
{
	const TrayCase& tray = GetParam();
	StartSession(*tray.panel, "auto", kBlueFirstBoard);
	if (IsSkipped() || HasFatalFailure())
		return;
	Box blue;
	Box red;
	ASSERT_TRUE(desktop::WaitUntil([&] {
		XwdImage screen;
		if (!Screenshot(&screen))
			return false;
		blue = find_in_panel(screen, bluish);
		red = find_in_panel(screen, reddish);
		return !blue.IsEmpty() && (!tray.wide || !red.IsEmpty());
	})) << "the digits never showed in the panel";
	if (tray.wide) {
		EXPECT_GE(red.right - blue.left + 1, kStripDigitsWidth) << "the strip was squeezed";
	} else {
		EXPECT_TRUE(red.IsEmpty()) << "a square tray showed the second reading";
		EXPECT_LE(blue.right - blue.left + 1, kPanelHeight);
	}
	EXPECT_EQ(CountWindows(mHost.Pid()), 0) << "the tray window shows beside the panel";

	HoverThenChoose(blue, {"Down", "Right", "Down", "Right", "Down", "Right", "Down"});
}

INSTANTIATE_TEST_SUITE_P(Panels, RealTray, testing::ValuesIn(kTrays),
                         [](const testing::TestParamInfo<TrayCase>& info) {
	                         return std::string(info.param.name);
                         });

// mate-panel's notification area hosts StatusNotifierItems too: it draws
// the square the item offers, the first reading in its colour, as an icon
// and not as text.
TEST_F(RealPanel, MateShowsTheSquareInColourOverSni)
{
	StartSession(kMate, "sni");
	if (IsSkipped() || HasFatalFailure())
		return;
	ExpectTheSquareAlone();
}

namespace {

// sway on its headless backend: one output, no X server beside it.
constexpr char kSwayConfig[] = R"(output HEADLESS-1 resolution 800x600
xwayland disable
)";

// waybar at the top with only its tray, icons 21 pixels high.
constexpr char kWaybarConfig[] = R"({"layer": "top", "position": "top", "height": 28,
 "modules-right": ["tray"], "tray": {"icon-size": 21}})";
constexpr char kWaybarStyle[] = R"(window#waybar { background: #303030; }
)";

// sway will not run as root: as root, the whole session (bus, compositor,
// panel, host) runs as nobody, and its directories are nobody's.
constexpr uid_t kNobody = 65534;

class WaybarPanel : public testing::Test
{
protected:
	void TearDown() override
	{
		mHost.Stop();
		mPanel.Stop();
		mCompositor.Stop();
		mDaemon.Stop();
		if (HasFailure() && !mHostLog.empty())
			std::cerr << "The host wrote:\n"
			          << file_text(mHostLog) << "sway wrote:\n"
			          << file_text(mDirectory / "sway.log") << "waybar wrote:\n"
			          << file_text(mDirectory / "waybar.log");
	}

	// The bus, sway, waybar and the host with Calidra over
	// StatusNotifierItem. Skips (fails under CI) without the programs.
	void StartSession()
	{
		std::string missing;
		for (const auto& [name, path] : {std::pair{"sway", &mSway},
		                                 {"waybar", &mWaybar},
		                                 {"grim", &mGrim},
		                                 {"dbus-daemon", &mDaemonProgram},
		                                 {"dbus-send", &mDbusSend},
		                                 {"setpriv", &mSetpriv}}) {
			*path = desktop::FindProgram(name);
			if (path->empty())
				missing += std::string(missing.empty() ? "" : ", ") + name;
		}
		if (!missing.empty()) {
			const std::string why = "the waybar test needs " + missing +
			                        " (the Debian packages that tools/install-deps installs)";
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << why << ", and CI must run it";
			GTEST_SKIP() << why;
		}
		const std::string config = mDirectory / "config";
		const std::string runtime = mDirectory / "runtime";
		for (const auto& [file, text] : {std::pair{"sway", kSwayConfig},
		                                 {"waybar/config", kWaybarConfig},
		                                 {"waybar/style.css", kWaybarStyle}}) {
			const std::filesystem::path path = config + "/" + file;
			std::filesystem::create_directories(path.parent_path());
			std::ofstream(path) << text;
		}
		ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
		if (geteuid() == 0) {
			mUser = {mSetpriv, "--reuid=" + std::to_string(kNobody),
			         "--regid=" + std::to_string(kNobody), "--clear-groups"};
			for (const auto& entry :
			     std::filesystem::recursive_directory_iterator(mDirectory.Path()))
				ASSERT_EQ(chown(entry.path().c_str(), kNobody, kNobody), 0);
			ASSERT_EQ(chown(mDirectory.Path().c_str(), kNobody, kNobody), 0);
		}
		const std::string bus = "unix:path=" + mDirectory / "bus";
		mEnvironment = ChildProcess::EnvironmentWith(
		    {"XDG_CONFIG_HOME=" + config, "XDG_RUNTIME_DIR=" + runtime, "HOME=" + mDirectory.Path(),
		     "DBUS_SESSION_BUS_ADDRESS=" + bus},
		    {"DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER", "SWAYSOCK"});
		ASSERT_TRUE(mDaemon.Start(
		    AsUser({mDaemonProgram, "--session", "--nofork", "--nopidfile", "--address=" + bus}),
		    mEnvironment, mDirectory / "bus.log", ChildProcess::OutputMode::kAppend));

		std::vector<std::string> compositor = mEnvironment;
		for (const char* setting : {"WLR_BACKENDS=headless", "WLR_HEADLESS_OUTPUTS=1",
		                            "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"})
			compositor.push_back(setting);
		ASSERT_TRUE(mCompositor.Start(AsUser({mSway, "-c", config + "/sway"}), compositor,
		                              mDirectory / "sway.log", ChildProcess::OutputMode::kAppend));
		std::string display;
		ASSERT_TRUE(desktop::WaitUntil([&] {
			for (const auto& entry : std::filesystem::directory_iterator(runtime)) {
				const std::string name = entry.path().filename();
				if (name.starts_with("wayland-") && entry.is_socket())
					display = name;
			}
			return !display.empty();
		})) << "sway did not start: "
		    << file_text(mDirectory / "sway.log");
		mEnvironment.push_back("WAYLAND_DISPLAY=" + display);
		ASSERT_TRUE(mPanel.Start(AsUser({mWaybar}), mEnvironment, mDirectory / "waybar.log",
		                         ChildProcess::OutputMode::kAppend));
		// Before the panel's watcher is there the host would open its own
		// window on sway, at the screen's top.
		ASSERT_TRUE(desktop::WaitUntil([&] {
			std::string reply;
			ChildProcess::Run(
			    AsUser({mDbusSend, "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
			            "org.freedesktop.DBus.NameHasOwner",
			            "string:org.kde.StatusNotifierWatcher"}),
			    mEnvironment, &reply);
			return reply.find("boolean true") != std::string::npos;
		})) << "waybar's watcher never came: "
		    << file_text(mDirectory / "waybar.log");
		// Without an X display the host runs headless.
		mHostLog = mDirectory / "host.log";
		ASSERT_TRUE(mHost.Start(AsUser({kDeskbarExecutable, "--panel", "sni", "--board", kBoard,
		                                "--item", CALIDRA_EXECUTABLE}),
		                        mEnvironment, mHostLog, ChildProcess::OutputMode::kAppend));
	}

	std::vector<std::string> AsUser(std::vector<std::string> command) const
	{
		command.insert(command.begin(), mUser.begin(), mUser.end());
		return command;
	}

	bool Screenshot(PpmImage* image)
	{
		std::string dump;
		std::string error;
		return ChildProcess::Run(AsUser({mGrim, "-t", "ppm", "-"}), mEnvironment, &dump) &&
		       image->Parse(dump, &error);
	}

	ScratchDirectory mDirectory{"calidra-waybar"};
	std::vector<std::string> mUser;
	std::vector<std::string> mEnvironment;
	ChildProcess mDaemon;
	ChildProcess mCompositor;
	ChildProcess mPanel;
	ChildProcess mHost;
	std::string mHostLog;
	std::string mSway;
	std::string mWaybar;
	std::string mGrim;
	std::string mDaemonProgram;
	std::string mDbusSend;
	std::string mSetpriv;
};

} // namespace

// waybar on a headless sway, with no X server at all: the host runs
// headless and the item is a StatusNotifierItem; waybar draws the strip,
// both readings side by side in their colours.
TEST_F(WaybarPanel, DrawsTheStripWide)
{
	StartSession();
	if (IsSkipped() || HasFatalFailure())
		return;
	Box red;
	Box blue;
	ASSERT_TRUE(wait_for_both_readings<PpmImage>(
	    [&](PpmImage* screen) { return Screenshot(screen); }, &red, &blue))
	    << "the digits never showed in the panel";
	EXPECT_GE(blue.right - red.left + 1, kStripDigitsWidth) << "the strip was squeezed";
	EXPECT_NE(file_text(mHostLog).find("deskbar: in the panel as a StatusNotifierItem"),
	          std::string::npos);
	// The item registered with its pixels: waybar found an icon from the
	// first.
	EXPECT_EQ(file_text(mDirectory / "waybar.log").find("No icon name or pixmap given"),
	          std::string::npos);
}
