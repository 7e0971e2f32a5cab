// The SDL backend keeps the desktop windows of transient windows (the
// popup, menus) once they leave the screen, and shows the next of their kind
// in one of them: on an X server of the test's own (Xvfb), what the screen
// shows must still be each new window at its own place, size and pixels, and
// nothing where a closed one was. Skipped, saying why, without Xvfb, except
// in CI ($CI set).
#include <DisplayServer.h>
#include <SdlBackend.h>
#include <WindowClient.h>

#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <Message.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSession.h"

using BPrivate::DisplayServer;
using BPrivate::InputLatch;
using BPrivate::SdlBackend;
using BPrivate::WindowLayer;

namespace {

constexpr int kScreenWidth = 400;
constexpr int kScreenHeight = 300;

struct Color
{
	uint8 red;
	uint8 green;
	uint8 blue;
};

struct Shown
{
	int x;
	int y;
	int width;
	int height;
	bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
	return out << shown.width << "x" << shown.height << "+" << shown.x << "+" << shown.y;
}

// Drops its input: these windows are only looked at.
class QuietWindow : public BPrivate::WindowClient
{
public:
	void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) override;
};

void QuietWindow::DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done)
{
	delete event;
	if (done)
		done->Done();
}

class SdlWindowReuse : public testing::Test
{
protected:
	void SetUp() override
	{
		const std::string xvfb = desktop::FindProgram("Xvfb");
		if (xvfb.empty()) {
			const char* ci = getenv("CI");
			if (ci != nullptr && ci[0] != '\0')
				FAIL() << "needs Xvfb (Debian: xvfb), and CI must run it";
			GTEST_SKIP() << "needs Xvfb (Debian: xvfb); not found on $PATH";
		}
		mDisplayName = mXvfb.Start(xvfb, kScreenWidth, kScreenHeight, mDirectory / "xvfb.log");
		ASSERT_FALSE(mDisplayName.empty()) << "Xvfb did not start";
		mDisplayVariable = std::make_unique<ScopedEnvironment>("DISPLAY", mDisplayName.c_str());
		auto backend = std::make_unique<SdlBackend>(mServer, 1);
		ASSERT_EQ(backend->InitCheck(), B_OK) << backend->ErrorText();
		ASSERT_EQ(mServer.SetBackend(std::move(backend)), B_OK);
		mDisplay = XOpenDisplay(mDisplayName.c_str());
		ASSERT_NE(mDisplay, nullptr);
	}

	void TearDown() override
	{
		if (mDisplay != nullptr)
			XCloseDisplay(mDisplay);
	}

	// A borderless floating window, as the popup is, filled with color.
	int32 ShowPopup(const Shown& place, Color color)
	{
		const BRect frame(place.x, place.y, place.x + place.width - 1, place.y + place.height - 1);
		const int32 id = mServer.AddWindow(std::make_shared<QuietWindow>(), frame,
		                                   WindowLayer::kFloatingAll, false);
		mServer.SetWindowBordered(id, false);
		std::vector<uint8> pixels;
		for (int i = 0; i < place.width * place.height; i++)
			pixels.insert(pixels.end(), {color.blue, color.green, color.red, 255});
		mServer.UpdateWindowContent(id, pixels.data(), place.width * 4, place.width, place.height,
		                            BRect(0, 0, place.width - 1, place.height - 1));
		mServer.ShowWindow(id);
		return id;
	}

	// The windows on the X screen, and how many the root has, shown or not.
	std::vector<Shown> OnScreen(size_t* all = nullptr)
	{
		std::vector<Shown> shown;
		::Window root = 0;
		::Window parent = 0;
		::Window* children = nullptr;
		unsigned int count = 0;
		XSync(mDisplay, False);
		if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &root, &parent, &children, &count) ==
		    0)
			return shown;
		for (unsigned int i = 0; i < count; i++) {
			XWindowAttributes attributes;
			if (XGetWindowAttributes(mDisplay, children[i], &attributes) != 0 &&
			    attributes.map_state == IsViewable)
				shown.push_back({attributes.x, attributes.y, attributes.width, attributes.height});
		}
		XFree(children);
		if (all != nullptr)
			*all = count;
		return shown;
	}

	bool ScreenShows(int x, int y, Color color)
	{
		XImage* image =
		    XGetImage(mDisplay, DefaultRootWindow(mDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
		if (image == nullptr)
			return false;
		const unsigned long pixel = XGetPixel(image, 0, 0);
		XDestroyImage(image);
		return ((pixel >> 16) & 0xff) == color.red && ((pixel >> 8) & 0xff) == color.green &&
		       (pixel & 0xff) == color.blue;
	}

	// The window alone on the screen at place, in color at its corners.
	bool ShowsOnly(const Shown& place, Color color)
	{
		return OnScreen() == std::vector<Shown>{place} && ScreenShows(place.x, place.y, color) &&
		       ScreenShows(place.x + place.width - 1, place.y + place.height - 1, color);
	}

	ScratchDirectory mDirectory{"calidra-reuse"};
	desktop::Xvfb mXvfb;
	std::string mDisplayName;
	ScopedEnvironment mVideoDriver{"SDL_VIDEODRIVER", "x11"};
	ScopedEnvironment mWaylandDisplay{"WAYLAND_DISPLAY", nullptr};
	std::unique_ptr<ScopedEnvironment> mDisplayVariable;
	DisplayServer mServer;
	Display* mDisplay = nullptr;
};

} // namespace

// Each opened where the last one was not, or larger, or smaller: the screen
// shows the new one, never the place or pixels of the one before, and the
// desktop gets no window more than the first.
TEST_F(SdlWindowReuse, AWindowShownAgainShowsItsOwnPlaceSizeAndPixels)
{
	const struct
	{
		Shown place;
		Color color;
	} openings[] = {
	    {{10, 10, 40, 20}, {250, 0, 0}},   {{300, 200, 40, 20}, {0, 0, 230}},
	    {{100, 150, 80, 40}, {0, 200, 0}}, {{20, 250, 30, 12}, {250, 250, 0}},
	    {{10, 10, 40, 20}, {0, 0, 230}},
	};
	size_t windowsAtFirst = 0;
	for (size_t i = 0; i < std::size(openings); i++) {
		SCOPED_TRACE(testing::Message() << "opening " << i << ": " << openings[i].place);
		const int32 id = ShowPopup(openings[i].place, openings[i].color);
		EXPECT_TRUE(desktop::WaitUntil([&] {
			return ShowsOnly(openings[i].place, openings[i].color);
		})) << "on the screen: "
		    << testing::PrintToString(OnScreen());
		size_t windows = 0;
		OnScreen(&windows);
		if (i == 0)
			windowsAtFirst = windows;
		EXPECT_EQ(windows, windowsAtFirst) << "a new desktop window for a window of the same kind";

		// Closed, as BWindow::Quit ends: gone from the screen.
		mServer.HideWindow(id);
		mServer.RemoveWindow(id);
		EXPECT_TRUE(desktop::WaitUntil([&] { return OnScreen().empty(); }))
		    << "still on the screen: " << testing::PrintToString(OnScreen());
	}
}

// Two at once take two windows; hidden and shown again, each is back at its
// own place with its own pixels.
TEST_F(SdlWindowReuse, WindowsHiddenAndShownAgainKeepTheirOwnPlaces)
{
	const Shown first = {10, 10, 40, 20};
	const Shown second = {200, 100, 40, 20};
	const Color red = {250, 0, 0};
	const Color blue = {0, 0, 230};
	const int32 one = ShowPopup(first, red);
	const int32 other = ShowPopup(second, blue);
	const auto bothShown = [&] {
		const std::vector<Shown> shown = OnScreen();
		return shown.size() == 2 && ScreenShows(first.x, first.y, red) &&
		       ScreenShows(second.x, second.y, blue);
	};
	ASSERT_TRUE(desktop::WaitUntil(bothShown)) << testing::PrintToString(OnScreen());

	mServer.HideWindow(one);
	mServer.HideWindow(other);
	ASSERT_TRUE(desktop::WaitUntil([&] { return OnScreen().empty(); }))
	    << testing::PrintToString(OnScreen());
	mServer.ShowWindow(other);
	EXPECT_TRUE(desktop::WaitUntil([&] { return ShowsOnly(second, blue); }))
	    << testing::PrintToString(OnScreen());
	mServer.ShowWindow(one);
	EXPECT_TRUE(desktop::WaitUntil(bothShown)) << testing::PrintToString(OnScreen());
}
