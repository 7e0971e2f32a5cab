// The real window path: the Deskbar host on the SDL backend with Calidra in
// its tray, on a simulated chip with pinned readings, on an X server of its
// own (Xvfb); photographed with xwd and driven with xdotool, at one to one
// and enlarged. Skipped, saying why, where the X tools are missing, except
// in CI ($CI set), where that is a failure.
#include <DeskbarExecutable.h>
#include <GraphicsDefs.h>

#include <ChildProcess.h>
#include <FileText.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "DesktopSession.h"
#include "XwdImage.h"

namespace {

constexpr int32 kScreenWidth = 640;
constexpr int32 kScreenHeight = 480;
// How often a search for the host's windows is made before it counts as
// finding none.
constexpr int kSearchAttempts = 5;

// 45 degrees is past temperature 0's default danger level (41); 38.5 is
// below temperature 1's default warning level (50). The simulated W83697HF
// gives temperature 0 in whole degrees and temperature 1 with a half.
constexpr char kSessionBusVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr std::string_view kSessionBusPrograms[] = {"dbus-launch", "dbus-daemon"};
constexpr char kBoard[] = "sim:w83697hf,temp0=45,temp1=38.5";
constexpr rgb_color kDangerColor = {250, 0, 0, 255};
constexpr rgb_color kNormalColor = {0, 0, 230, 255};
constexpr rgb_color kWarnColor = {250, 250, 0, 255};

struct Glyph
{
	int32 width;
	const char* rows[15];
};

constexpr Glyph kThree = {7,
                          {".#####.", "..###.#", ".....##", ".....##", ".....##", ".....##",
                           "..###.#", ".#####.", "..###.#", ".....##", ".....##", ".....##",
                           ".....##", "..###.#", ".#####."}};
constexpr Glyph kFour = {7,
                         {".......", "#.....#", "##...##", "##...##", "##...##", "##...##",
                          "#.###.#", ".#####.", "..###.#", ".....##", ".....##", ".....##",
                          ".....##", "......#", "......."}};
constexpr Glyph kFive = {7,
                         {".#####.", "#.###..", "##.....", "##.....", "##.....", "##.....",
                          "#.###..", ".#####.", "..###.#", ".....##", ".....##", ".....##",
                          ".....##", "..###.#", ".#####."}};
constexpr Glyph kEight = {7,
                          {".#####.", "#.###.#", "##...##", "##...##", "##...##", "##...##",
                           "#.###.#", ".#####.", "#.###.#", "##...##", "##...##", "##...##",
                           "##...##", "#.###.#", ".#####."}};
constexpr Glyph kPeriod = {
    2, {"..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "..", "##", "##"}};
constexpr Glyph kDegree = {4,
                           {".##.", "#..#", "#..#", ".##.", "....", "....", "....", "....", "....",
                            "....", "....", "....", "....", "....", "...."}};

struct PlacedGlyph
{
	const Glyph* glyph;
	int32 x;
	rgb_color color;
};

// "45°" from column 0 (its pen ends at 24), then "38.5°" two columns on.
constexpr PlacedGlyph kItemGlyphs[] = {
    {&kFour, 0, kDangerColor},   {&kFive, 9, kDangerColor},    {&kDegree, 18, kDangerColor},
    {&kThree, 26, kNormalColor}, {&kEight, 35, kNormalColor},  {&kPeriod, 44, kNormalColor},
    {&kFive, 48, kNormalColor},  {&kDegree, 57, kNormalColor},
};
constexpr int32 kItemWidth = 62;
constexpr int32 kItemHeight = 17;

// The screen has no alpha.
bool SameRgb(rgb_color a, rgb_color b)
{
	return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

struct Place
{
	int32 x = 0;
	int32 y = 0;
	int32 width = 0;
	int32 height = 0;

	bool Contains(int32 px, int32 py) const
	{
		return px >= x && py >= y && px < x + width && py < y + height;
	}
	bool operator==(const Place&) const = default;
	bool Overlaps(const Place& other) const
	{
		return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
		       other.y < y + height;
	}
	// Real pixels between the two, 0 when they touch or overlap.
	int32 GapTo(const Place& other) const
	{
		const int32 horizontal = std::max({0, other.x - (x + width), x - (other.x + other.width)});
		const int32 vertical = std::max({0, other.y - (y + height), y - (other.y + other.height)});
		return std::max(horizontal, vertical);
	}
};

void PrintTo(const Place& place, std::ostream* out);

std::ostream& operator<<(std::ostream& out, const Place& place)
{
	return out << place.width << "x" << place.height << " at " << place.x << "," << place.y;
}

void PrintTo(const Place& place, std::ostream* out)
{
	*out << place;
}

// The item as it must look: a digit colour where a glyph is lit, the tray's
// colour (whatever it is, the same everywhere) elsewhere.
class ExpectedItem
{
public:
	// secondColor: what the second reading, normal by default, is shown in.
	explicit ExpectedItem(int32 scale, rgb_color secondColor = kNormalColor)
	    : mScale(scale), mLit(kItemWidth * kItemHeight)
	{
		for (const PlacedGlyph& placed : kItemGlyphs) {
			const rgb_color color =
			    SameRgb(placed.color, kNormalColor) ? secondColor : placed.color;
			for (int32 row = 0; row < 15; row++) {
				for (int32 column = 0; column < placed.glyph->width; column++) {
					if (placed.glyph->rows[row][column] == '#')
						mLit[row * kItemWidth + placed.x + column] = color;
				}
			}
		}
	}

	int32 Width() const { return kItemWidth * mScale; }
	int32 Height() const { return kItemHeight * mScale; }

	// Whether the screen shows the item with its top-left real pixel there.
	bool IsAt(const XwdImage& screen, int32 left, int32 top) const
	{
		if (left + Width() > screen.Width() || top + Height() > screen.Height())
			return false;
		const rgb_color background = screen.At(left, top);
		if (SameRgb(background, kDangerColor) || SameRgb(background, kNormalColor))
			return false;
		for (int32 y = 0; y < Height(); y++) {
			for (int32 x = 0; x < Width(); x++) {
				const std::optional<rgb_color>& lit = mLit[(y / mScale) * kItemWidth + x / mScale];
				if (!SameRgb(screen.At(left + x, top + y), lit.value_or(background)))
					return false;
			}
		}
		return true;
	}

	// Every place the item is shown at.
	std::vector<Place> FindIn(const XwdImage& screen) const
	{
		std::vector<Place> found;
		for (int32 y = 0; y < screen.Height(); y++) {
			for (int32 x = 0; x < screen.Width(); x++) {
				if (IsAt(screen, x, y))
					found.push_back({x, y, Width(), Height()});
			}
		}
		return found;
	}

private:
	int32 mScale;
	std::vector<std::optional<rgb_color>> mLit;
};

class RealWindow : public testing::TestWithParam<int32>
{
protected:
	void SetUp() override
	{
		std::string missing;
		for (const auto& [name, path] :
		     {std::pair{"Xvfb", &mXvfbProgram}, {"xdotool", &mXdotool}, {"xwd", &mXwd}}) {
			*path = desktop::FindProgram(name);
			if (path->empty())
				missing += std::string(missing.empty() ? "" : ", ") + name;
		}
		if (!missing.empty()) {
			const std::string why = "the real-window test needs " + missing +
			                        " (Debian: xvfb, xdotool, x11-apps); not found on $PATH";
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << why << ", and CI must run it";
			GTEST_SKIP() << why;
		}

		ASSERT_EQ(mkdir((mDirectory / "config").c_str(), 0700), 0);
		ASSERT_EQ(mkdir((mDirectory / "runtime").c_str(), 0700), 0);
		mHostLog = mDirectory / "host.log";

		mDisplay = mXvfb.Start(mXvfbProgram, kScreenWidth, kScreenHeight, mDirectory / "xvfb.log");
		ASSERT_FALSE(mDisplay.empty())
		    << "Xvfb did not start: " << file_text(mDirectory / "xvfb.log");
		// A bare X server, as a session without a D-Bus session bus has it.
		mEnvironment = ChildProcess::EnvironmentWith(
		    {"DISPLAY=" + mDisplay, "XDG_CONFIG_HOME=" + mDirectory / "config",
		     "XDG_RUNTIME_DIR=" + mDirectory / "runtime", "HOME=" + mDirectory.Path(),
		     "SDL_VIDEODRIVER=x11"},
		    {kSessionBusVariable});
		std::vector<std::string> command = {
		    kDeskbarExecutable,        "--board", kBoard, "--item", CALIDRA_EXECUTABLE, "--scale",
		    std::to_string(GetParam())};
		command.insert(command.end(), mPanelArguments.begin(), mPanelArguments.end());
		ASSERT_TRUE(
		    mHost.Start(command, mEnvironment, mHostLog, ChildProcess::OutputMode::kAppend));
	}

	void TearDown() override
	{
		mHost.Stop();
		if (HasFailure() && !mHostLog.empty())
			std::cerr << "The host wrote:\n" << file_text(mHostLog);
	}

	// The host's windows that are on the screen, in no particular order;
	// windowIds, when given, gets their X ids in the same order.
	std::vector<Place> HostWindows(std::vector<std::string>* windowIds = nullptr)
	{
		// xdotool gives up its search, saying nothing, when a window closes
		// as it looks at it (the X error ends it): a menu or the popup
		// closing would leave the others out. Finding none is a failure too.
		std::string ids;
		for (int attempt = 0; attempt < kSearchAttempts; attempt++) {
			ids.clear();
			if (ChildProcess::Run(
			        {mXdotool, "search", "--onlyvisible", "--pid", std::to_string(mHost.Pid())},
			        mEnvironment, &ids))
				break;
		}
		std::vector<Place> windows;
		std::istringstream idList(ids);
		std::string id;
		while (idList >> id) {
			std::string shell;
			if (!ChildProcess::Run({mXdotool, "getwindowgeometry", "--shell", id}, mEnvironment,
			                       &shell))
				continue;
			Place place;
			std::istringstream lines(shell);
			std::string line;
			while (std::getline(lines, line)) {
				const size_t equals = line.find('=');
				if (equals == std::string::npos)
					continue;
				const std::string key = line.substr(0, equals);
				const int32 value = std::atoi(line.c_str() + equals + 1);
				if (key == "X")
					place.x = value;
				else if (key == "Y")
					place.y = value;
				else if (key == "WIDTH")
					place.width = value;
				else if (key == "HEIGHT")
					place.height = value;
			}
			windows.push_back(place);
			if (windowIds != nullptr)
				windowIds->push_back(id);
		}
		return windows;
	}

	// The session bus programs running on this test's display, one line
	// each: what libdbus starts for a program that finds no session bus.
	std::string SessionBusProcesses() const
	{
		std::string found;
		const std::string display = "DISPLAY=" + mDisplay;
		for (const auto& process : std::filesystem::directory_iterator("/proc")) {
			std::string command = file_text(process.path() / "comm");
			if (!command.empty() && command.back() == '\n')
				command.pop_back();
			if (std::find(std::begin(kSessionBusPrograms), std::end(kSessionBusPrograms),
			              command) == std::end(kSessionBusPrograms))
				continue;
			const std::string environment = file_text(process.path() / "environ");
			std::istringstream entries(environment);
			std::string entry;
			while (std::getline(entries, entry, '\0')) {
				if (entry == display)
					found += process.path().filename().string() + " " + command + "\n";
			}
		}
		return found;
	}

	bool Screenshot(XwdImage* image) { return image->Take(mXwd, mDisplay, mEnvironment); }

	void MovePointer(int32 x, int32 y)
	{
		std::string ignored;
		ASSERT_TRUE(ChildProcess::Run(
		    {mXdotool, "mousemove", "--sync", std::to_string(x), std::to_string(y)}, mEnvironment,
		    &ignored));
	}

	// Pressed and released a moment apart, as a person clicks: the item
	// reads the buttons from its queue when the press arrives, and a release
	// already queued there would say none is down.
	void TypeKeys(const std::vector<std::string>& keys)
	{
		std::vector<std::string> command = {mXdotool, "key"};
		command.insert(command.end(), keys.begin(), keys.end());
		std::string ignored;
		ASSERT_TRUE(ChildProcess::Run(command, mEnvironment, &ignored));
	}

	// Waits until the host shows exactly `count` windows.
	std::vector<Place> WaitForWindows(size_t count)
	{
		std::vector<Place> windows;
		desktop::WaitUntil([&] {
			windows = HostWindows();
			return windows.size() == count;
		});
		return windows;
	}

	void Click(int32 button)
	{
		constexpr auto kHeld = std::chrono::milliseconds(100);
		std::string ignored;
		ASSERT_TRUE(ChildProcess::Run({mXdotool, "mousedown", std::to_string(button)}, mEnvironment,
		                              &ignored));
		std::this_thread::sleep_for(kHeld);
		ASSERT_TRUE(ChildProcess::Run({mXdotool, "mouseup", std::to_string(button)}, mEnvironment,
		                              &ignored));
	}

	// Waits for a window that is not one of `before`, and gives its place.
	void WaitForNewWindow(const std::vector<Place>& before, Place* opened)
	{
		std::vector<Place> added;
		desktop::WaitUntil([&] {
			added.clear();
			for (const Place& window : HostWindows()) {
				if (std::find(before.begin(), before.end(), window) == before.end())
					added.push_back(window);
			}
			return added.size() == 1;
		});
		ASSERT_EQ(added.size(), 1u) << "no menu window opened";
		*opened = added[0];
	}

	// Waits for the tray alone on the screen with the item shown once in
	// it, the same before and after the screenshot: the tray may still be
	// moving to its place as the item widens it.
	void WaitForTheItem(const ExpectedItem& item, Place* tray, Place* shown)
	{
		std::vector<Place> windows;
		std::vector<Place> found;
		desktop::WaitUntil([&] {
			windows = HostWindows();
			XwdImage screen;
			found.clear();
			if (windows.size() == 1 && Screenshot(&screen))
				found = item.FindIn(screen);
			return found.size() == 1 && HostWindows() == windows &&
			       windows[0].Contains(found[0].x, found[0].y) &&
			       windows[0].Contains(found[0].x + found[0].width - 1,
			                           found[0].y + found[0].height - 1);
		});
		ASSERT_EQ(windows.size(), 1u) << "the tray window is not on the screen, or not alone";
		ASSERT_EQ(found.size(), 1u) << "the item's digits are not on the screen exactly once";
		*tray = windows[0];
		*shown = found[0];
		ASSERT_TRUE(tray->Contains(shown->x, shown->y) &&
		            tray->Contains(shown->x + shown->width - 1, shown->y + shown->height - 1))
		    << "item " << *shown << " outside the tray " << *tray;
	}

	// The own window, whatever panel the session may have.
	std::vector<std::string> mPanelArguments = {"--panel", "window"};
	std::string mXvfbProgram;
	std::string mXdotool;
	std::string mXwd;
	// Outlives the processes below, which write into it.
	ScratchDirectory mDirectory{"calidra-desktop"};
	std::string mHostLog;
	std::string mDisplay;
	std::vector<std::string> mEnvironment;
	desktop::Xvfb mXvfb;
	ChildProcess mHost;
};

} // namespace

// Without a session bus the host starts none: none runs on its display while
// it shows its digits, nor after it has ended.
// The host as a user starts it, with no options: on a bare X server auto
// finds no panel, says so, and neither starts a session bus to look for a
// watcher nor complains that there is none.
class RealWindowUnasked : public RealWindow
{
protected:
	RealWindowUnasked() { mPanelArguments.clear(); }
};

TEST_P(RealWindowUnasked, AHostWithoutASessionBusStartsNone)
{
	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(ExpectedItem(GetParam()), &tray, &shown));
	EXPECT_EQ(SessionBusProcesses(), "");
	mHost.Stop();
	EXPECT_EQ(SessionBusProcesses(), "");
	const std::string said = file_text(mHostLog);
	EXPECT_NE(said.find("deskbar: own window at right-top (no panel tray found)"),
	          std::string::npos)
	    << said;
	// Nobody asked for the bus by name: its absence is no news.
	EXPECT_EQ(said.find("session bus"), std::string::npos) << said;
}

TEST_P(RealWindow, TrayShowsTheReadingsInTheirColours)
{
	const int32 scale = GetParam();
	const ExpectedItem item(scale);
	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(item, &tray, &shown));

	// The Deskbar's default place: the screen's top-right corner.
	EXPECT_EQ(tray.x + tray.width, kScreenWidth) << tray;
	EXPECT_EQ(tray.y, 0) << tray;
	EXPECT_EQ(tray.width % scale, 0) << tray;
	EXPECT_EQ(tray.height % scale, 0) << tray;

	const std::optional<int> status = mHost.Stop();
	EXPECT_EQ(ChildProcess::ExitCode(status), 0)
	    << "the host did not stop cleanly: status " << status.value_or(-1);
}

TEST_P(RealWindow, HoverOpensThePopupBesideTheTrayAndLeavingClosesIt)
{
	const int32 scale = GetParam();
	const ExpectedItem item(scale);
	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(item, &tray, &shown));

	MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
	std::vector<Place> windows;
	desktop::WaitUntil([&] {
		windows = HostWindows();
		return windows.size() == 2;
	});
	ASSERT_EQ(windows.size(), 2u) << "no popup while the pointer is over the item";
	const Place popup = windows[0].x == tray.x && windows[0].y == tray.y ? windows[1] : windows[0];
	EXPECT_FALSE(popup.Overlaps(tray)) << "popup " << popup << ", tray " << tray;
	// Beside: at most a few server pixels away.
	constexpr int32 kBesideGap = 4;
	EXPECT_LE(popup.GapTo(tray), kBesideGap * scale) << "popup " << popup << ", tray " << tray;
	EXPECT_TRUE(popup.x >= 0 && popup.y >= 0 && popup.x + popup.width <= kScreenWidth &&
	            popup.y + popup.height <= kScreenHeight)
	    << "popup " << popup << " off the screen";
	EXPECT_EQ(popup.width % scale, 0) << popup;

	MovePointer(1, kScreenHeight - 2);
	desktop::WaitUntil([&] {
		windows = HostWindows();
		return windows.size() == 1;
	});
	EXPECT_EQ(windows.size(), 1u) << "the popup stayed after the pointer left the item";
}

// A menu's rows from the top: 'I' an item, '-' a separator.
struct MenuRows
{
	const char* rows;

	int32 Items() const { return static_cast<int32>(std::count(rows, rows + strlen(rows), 'I')); }
	int32 Separators() const { return static_cast<int32>(strlen(rows)) - Items(); }
};

constexpr int32 kMenuBorder = 1;
constexpr int32 kSeparatorHeight = 8;
constexpr MenuRows kMainMenu = {"I-I-I-I-I"};

// The middle of row `index` of a menu window, in real pixels; every item
// row is itemHeight server pixels high.
std::pair<int32, int32> RowCentre(const Place& menu, int32 scale, int32 itemHeight,
                                  const char* rows, int32 index)
{
	int32 top = kMenuBorder;
	for (int32 row = 0; row < index; row++)
		top += rows[row] == 'I' ? itemHeight : kSeparatorHeight;
	return {menu.x + menu.width / 2, menu.y + scale * (top + itemHeight / 2)};
}

TEST_P(RealWindow, ChoosingFromTheContextMenuChangesTheDigitsColour)
{
	const int32 scale = GetParam();
	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(ExpectedItem(scale), &tray, &shown));

	// Hovering opens the popup first; the secondary click then the menu.
	MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
	desktop::WaitUntil([&] { return HostWindows().size() == 2; });
	std::vector<Place> open = HostWindows();
	ASSERT_EQ(open.size(), 2u) << "no popup while the pointer is over the item";
	Click(3);
	Place menu;
	ASSERT_NO_FATAL_FAILURE(WaitForNewWindow(open, &menu));
	EXPECT_TRUE(menu.x >= 0 && menu.x + menu.width <= kScreenWidth) << "menu " << menu;
	// Every item row is as high as the others: the main menu tells how high.
	const int32 itemHeight =
	    (menu.height / scale - 2 * kMenuBorder - kSeparatorHeight * kMainMenu.Separators()) /
	    kMainMenu.Items();

	// "Sensor Settings > Temperature 2 > Warn Threshold > 35°": the second
	// reading, 38.5, is then past its warning level but not its danger level.
	struct Step
	{
		const char* rows;
		int32 index;
	};
	const Step kPath[] = {{kMainMenu.rows, 0}, {"I-II", 3}, {"II", 1}, {"II", 1}};
	Place level = menu;
	for (size_t step = 0; step < std::size(kPath); step++) {
		SCOPED_TRACE(step);
		const auto [x, y] =
		    RowCentre(level, scale, itemHeight, kPath[step].rows, kPath[step].index);
		open = HostWindows();
		MovePointer(x, y);
		if (step + 1 < std::size(kPath)) {
			ASSERT_NO_FATAL_FAILURE(WaitForNewWindow(open, &level));
		}
	}
	Click(1);

	const ExpectedItem warned(scale, kWarnColor);
	desktop::WaitUntil([&] {
		XwdImage screen;
		return HostWindows().size() <= 2 && Screenshot(&screen) &&
		       warned.FindIn(screen).size() == 1;
	});
	XwdImage screen;
	ASSERT_TRUE(Screenshot(&screen));
	EXPECT_EQ(warned.FindIn(screen).size(), 1u)
	    << "the second reading is not in the warning colour";
	EXPECT_LE(HostWindows().size(), 2u) << "a menu window stayed open";
}

TEST_P(RealWindow, KeysCloseTheMenuChooseFromItAndAnswerTheAlert)
{
	const int32 scale = GetParam();
	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(ExpectedItem(scale), &tray, &shown));
	MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
	std::vector<Place> open = WaitForWindows(2);
	ASSERT_EQ(open.size(), 2u) << "no popup while the pointer is over the item";

	Click(3);
	Place menu;
	ASSERT_NO_FATAL_FAILURE(WaitForNewWindow(open, &menu));
	TypeKeys({"Escape"});
	desktop::WaitUntil([&] {
		const std::vector<Place> windows = HostWindows();
		return std::find(windows.begin(), windows.end(), menu) == windows.end();
	});
	const std::vector<Place> afterEscape = HostWindows();
	EXPECT_EQ(std::find(afterEscape.begin(), afterEscape.end(), menu), afterEscape.end())
	    << "Escape left the menu open";

	// Down four times past the separators to "About…", which Return chooses.
	open = HostWindows();
	Click(3);
	ASSERT_NO_FATAL_FAILURE(WaitForNewWindow(open, &menu));
	TypeKeys({"Down", "Down", "Down", "Down", "Return"});
	constexpr int32 kAlertWidth = 320;
	Place alert;
	desktop::WaitUntil([&] {
		for (const Place& window : HostWindows()) {
			if (window.width == kAlertWidth * scale)
				alert = window;
		}
		return alert.width != 0;
	});
	ASSERT_EQ(alert.width, kAlertWidth * scale) << "no About alert";
	EXPECT_FALSE(alert.Overlaps(tray)) << "alert " << alert;
	// Onto the alert, off its button: the item's popup closes, and the
	// alert is the frontmost window that takes keys.
	MovePointer(alert.x + 2, alert.y + 2);
	std::vector<Place> windows = WaitForWindows(2);
	ASSERT_EQ(windows.size(), 2u) << "the popup stayed: " << ::testing::PrintToString(windows);

	// The menu that had the keyboard is gone; the alert is given it, as a
	// click would give it.
	std::vector<std::string> ids;
	windows = HostWindows(&ids);
	const size_t alertIndex = std::find(windows.begin(), windows.end(), alert) - windows.begin();
	ASSERT_LT(alertIndex, ids.size());
	std::string ignored;
	ASSERT_TRUE(ChildProcess::Run({mXdotool, "windowfocus", "--sync", ids[alertIndex]},
	                              mEnvironment, &ignored));
	TypeKeys({"Return"});
	const auto alertShown = [&] {
		const std::vector<Place> shownNow = HostWindows();
		return std::find(shownNow.begin(), shownNow.end(), alert) != shownNow.end();
	};
	desktop::WaitUntil([&] { return !alertShown(); });
	EXPECT_FALSE(alertShown()) << "Return left the alert open";
}

// While a menu is open the pointer is ours, as X11 menus hold it: a click on
// another program's window closes the menu and never reaches that program.
// Another program taking the keyboard closes a menu too.
TEST_P(RealWindow, AClickOnAnotherProgramOrItsTakingTheKeyboardClosesTheMenu)
{
	const std::string xev = desktop::FindProgram("xev");
	if (xev.empty()) {
		const char* ci = getenv("CI");
		if (ci != nullptr && ci[0] != '\0')
			FAIL() << "needs xev (Debian: x11-utils), and CI must run it";
		GTEST_SKIP() << "needs xev (Debian: x11-utils); not found on $PATH";
	}
	constexpr int32 kOtherX = 20;
	constexpr int32 kOtherY = 250;
	ChildProcess other;
	ASSERT_TRUE(other.Start(
	    {xev, "-geometry", "200x150+" + std::to_string(kOtherX) + "+" + std::to_string(kOtherY)},
	    mEnvironment, mDirectory / "xev.log", ChildProcess::OutputMode::kTruncate));
	std::string otherId;
	desktop::WaitUntil([&] {
		return ChildProcess::Run({mXdotool, "search", "--onlyvisible", "--name", "Event Tester"},
		                         mEnvironment, &otherId);
	});
	otherId = otherId.substr(0, otherId.find('\n'));
	ASSERT_FALSE(otherId.empty()) << "the other program's window did not show";

	Place tray;
	Place shown;
	ASSERT_NO_FATAL_FAILURE(WaitForTheItem(ExpectedItem(GetParam()), &tray, &shown));
	const auto openTheMenu = [&](Place* menu) {
		MovePointer(shown.x + shown.width / 2, shown.y + shown.height / 2);
		const std::vector<Place> open = WaitForWindows(2);
		ASSERT_EQ(open.size(), 2u) << "no popup while the pointer is over the item";
		Click(3);
		ASSERT_NO_FATAL_FAILURE(WaitForNewWindow(open, menu));
	};
	const auto menuClosed = [&](const Place& menu) {
		return desktop::WaitUntil([&] {
			const std::vector<Place> windows = HostWindows();
			return std::find(windows.begin(), windows.end(), menu) == windows.end();
		});
	};

	Place menu;
	ASSERT_NO_FATAL_FAILURE(openTheMenu(&menu));
	std::string ignored;
	ASSERT_TRUE(
	    ChildProcess::Run({mXdotool, "windowfocus", "--sync", otherId}, mEnvironment, &ignored));
	EXPECT_TRUE(menuClosed(menu)) << "another program took the keyboard and the menu stayed";

	ASSERT_NO_FATAL_FAILURE(openTheMenu(&menu));
	MovePointer(kOtherX + 100, kOtherY + 75);
	Click(1);
	EXPECT_TRUE(menuClosed(menu)) << "a click on another program left the menu open";
	EXPECT_EQ(other.Output().find("ButtonPress"), std::string::npos)
	    << "the click reached the other program";
}

INSTANTIATE_TEST_SUITE_P(Scales, RealWindow, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int32>& info) {
	                         return "Scale" + std::to_string(info.param);
                         });
INSTANTIATE_TEST_SUITE_P(Scales, RealWindowUnasked, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int32>& info) {
	                         return "Scale" + std::to_string(info.param);
                         });
