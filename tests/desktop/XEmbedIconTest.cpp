// The dock request and the embedding, against a tray of the test's own on an
// X server of the test's own.
#include <XEmbedIcon.h>

#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "DesktopSession.h"
#include "FakeTray.h"

using BPrivate::XEmbedIcon;

TEST(XEmbedIcon, DocksWithTheTrayAndFollowsIt)
{
	const std::string program = desktop::FindProgram("Xvfb");
	if (program.empty())
		GTEST_SKIP() << "needs Xvfb";
	ScratchDirectory scratch("calidra-xembed");
	desktop::Xvfb xvfb;
	const std::string display = xvfb.Start(program, 640, 200, scratch / "xvfb.log");
	ASSERT_FALSE(display.empty());
	ScopedEnvironment displayVariable("DISPLAY", display.c_str());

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
