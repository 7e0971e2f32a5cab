// The dock request and the embedding, against a tray of the test's own on an
// X server of the test's own.
#include <XEmbedIcon.h>

#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include <AppDefs.h>
#include <View.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DesktopSession.h"
#include "FakeTray.h"

using BPrivate::XEmbedIcon;

namespace {

// An X server of the test's own, which $DISPLAY names once it started.
struct OwnServer
{
	bool Start()
	{
		display = xvfb.Start(program, 640, 200, scratch / "xvfb.log");
		if (display.empty())
			return false;
		variable = std::make_unique<ScopedEnvironment>("DISPLAY", display.c_str());
		return true;
	}

	const std::string program = desktop::FindProgram("Xvfb");
	ScratchDirectory scratch{"calidra-xembed"};
	desktop::Xvfb xvfb;
	std::string display;
	std::unique_ptr<ScopedEnvironment> variable;
};

} // namespace

TEST(XEmbedIcon, DocksWithTheTrayAndFollowsIt)
{
	OwnServer server;
	if (server.program.empty())
		GTEST_SKIP() << "needs Xvfb";
	ASSERT_TRUE(server.Start());
	const std::string& display = server.display;

	EXPECT_FALSE(XEmbedIcon::TrayOwned()) << "a tray before there is one";
	FakeTray tray(display);
	ASSERT_TRUE(tray.Owns());
	EXPECT_TRUE(XEmbedIcon::TrayOwned());

	std::atomic<int> docked{-1};
	XEmbedIcon::Hooks hooks;
	hooks.docked = [&docked](bool now) { docked = now ? 1 : 0; };
	XEmbedIcon icon(hooks);
	std::string error;
	ASSERT_EQ(icon.Start(66, 21, &error), B_OK) << error;

	// System Tray Protocol opcode 0 with the icon's window, which says it
	// speaks XEmbed version 0 and wants to be mapped.
	const FakeTray::DockRequest request = tray.WaitForDock(10000);
	ASSERT_TRUE(request.received) << "no dock request";
	EXPECT_EQ(request.opcode, 0);
	EXPECT_EQ(request.window, icon.Window());
	EXPECT_EQ(request.xembedVersion, 0);
	EXPECT_EQ(request.xembedFlags, 1);

	// Embedded at the size the tray gives, the icon knows where it is.
	tray.Embed(request.window, 30, 80, 22);
	EXPECT_TRUE(desktop::WaitUntil([&] { return docked == 1; })) << "never docked";
	EXPECT_TRUE(desktop::WaitUntil([&] { return icon.ScreenFrame() == BRect(30, 0, 109, 21); }))
	    << "the icon's frame is not the tray's";

	tray.Vanish();
	EXPECT_TRUE(desktop::WaitUntil([&] { return docked == 0; })) << "the tray went unnoticed";
	icon.Stop();
}

namespace {

struct PointerEvent
{
	uint32 what;
	uint32 buttons;
	bool inside;

	bool operator==(const PointerEvent&) const = default;
	friend void PrintTo(const PointerEvent& event, std::ostream* out)
	{
		*out << "{" << event.what << ", " << event.buttons << ", " << event.inside << "}";
	}
};

} // namespace

// A tray that passes clicks on as sent events, with no pointer on the icon:
// a primary click opens the popup as a hover would, the next closes it; the
// secondary button arrives as a pointer that comes, clicks and goes.
TEST(XEmbedIcon, APassedOnPrimaryClickTogglesTheHover)
{
	OwnServer server;
	if (server.program.empty())
		GTEST_SKIP() << "needs Xvfb";
	ASSERT_TRUE(server.Start());
	const std::string& display = server.display;
	FakeTray tray(display);
	ASSERT_TRUE(tray.Owns());

	std::mutex lock;
	std::vector<PointerEvent> events;
	XEmbedIcon::Hooks hooks;
	hooks.pointer = [&](uint32 what, BPoint, uint32 buttons, bool inside) {
		std::lock_guard guard(lock);
		events.push_back({what, buttons, inside});
	};
	XEmbedIcon icon(hooks);
	std::string error;
	ASSERT_EQ(icon.Start(66, 21, &error), B_OK) << error;
	const FakeTray::DockRequest request = tray.WaitForDock(10000);
	ASSERT_TRUE(request.received) << "no dock request";
	tray.Embed(request.window, 30, 80, 22);

	const auto received = [&](size_t count) {
		return desktop::WaitUntil([&] {
			std::lock_guard guard(lock);
			return events.size() >= count;
		});
	};
	tray.ForwardClick(request.window, 1);
	ASSERT_TRUE(received(1));
	tray.ForwardClick(request.window, 1);
	ASSERT_TRUE(received(2));
	tray.ForwardClick(request.window, 3);
	ASSERT_TRUE(received(6));
	icon.Stop();
	const std::vector<PointerEvent> expected = {
	    {B_MOUSE_MOVED, 0, true}, {B_MOUSE_MOVED, 0, false},
	    {B_MOUSE_MOVED, 0, true}, {B_MOUSE_DOWN, B_SECONDARY_MOUSE_BUTTON, true},
	    {B_MOUSE_UP, 0, true},    {B_MOUSE_MOVED, 0, false},
	};
	EXPECT_EQ(events, expected);
}
