// The dock request, the embedding and colours dropped on the icon, against a
// tray and a drag source of the test's own on an X server of the test's own.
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
#include "XdndSource.h"

using BPrivate::XEmbedIcon;

namespace {

// An icon docked in a tray of the test's own, on a server of its own.
class DockedIcon : public testing::Test
{
protected:
	void SetUp() override
	{
		const std::string program = desktop::FindProgram("Xvfb");
		if (program.empty())
			GTEST_SKIP() << "needs Xvfb";
		mDisplay = mXvfb.Start(program, 640, 200, mScratch / "xvfb.log");
		ASSERT_FALSE(mDisplay.empty());
		mDisplayVariable = std::make_unique<ScopedEnvironment>("DISPLAY", mDisplay.c_str());
		mTray = std::make_unique<FakeTray>(mDisplay);
		ASSERT_TRUE(mTray->Owns());
	}

	ScratchDirectory mScratch{"calidra-xembed"};
	desktop::Xvfb mXvfb;
	std::string mDisplay;
	std::unique_ptr<ScopedEnvironment> mDisplayVariable;
	std::unique_ptr<FakeTray> mTray;

	// Starts the icon and embeds it in the tray at (30, 0), 80 x 22; its
	// window, or 0 when it asked the tray for nothing.
	unsigned long Dock(XEmbedIcon* icon)
	{
		std::string error;
		if (icon->Start(66, 21, &error) != B_OK) {
			ADD_FAILURE() << error;
			return 0;
		}
		const FakeTray::DockRequest request = mTray->WaitForDock(10000);
		if (request.received)
			mTray->Embed(request.window, 30, 80, 22);
		return request.received ? request.window : 0;
	}
};

struct Dropped
{
	BPoint where;
	rgb_color color;

	bool operator==(const Dropped& other) const
	{
		return where == other.where && color == other.color;
	}
};

std::ostream& operator<<(std::ostream& out, const Dropped& drop)
{
	return out << "(" << drop.where.x << ", " << drop.where.y << ") " << int(drop.color.red) << ","
	           << int(drop.color.green) << "," << int(drop.color.blue) << ","
	           << int(drop.color.alpha);
}

} // namespace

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

TEST_F(DockedIcon, TakesTheColoursOtherProgramsDropAndNothingElse)
{
	std::mutex lock;
	std::vector<Dropped> dropped;
	XEmbedIcon::Hooks hooks;
	hooks.colorDropped = [&](BPoint where, rgb_color color) {
		std::lock_guard guard(lock);
		dropped.push_back({where, color});
	};
	XEmbedIcon icon(hooks);
	const unsigned long window = Dock(&icon);
	ASSERT_NE(window, 0u) << "no dock request";

	struct Case
	{
		const char* name;
		std::vector<XdndSource::Offer> offers;
		bool taken;
		bool typeAccepted;
	};
	const XdndSource::Offer orange = XdndSource::Color(0xffff, 0x8000, 0x0000, 0xffff);
	const Case cases[] = {
	    {"a colour button's colour", {orange}, true, true},
	    {"text naming a colour", {XdndSource::Text("text/plain", "#336699")}, true, true},
	    {"utf-8 text in rgb()", {XdndSource::Text("UTF8_STRING", " rgb(1, 2, 3)\n")}, true, true},
	    {"the colour fourth on a type list",
	     {XdndSource::Text("image/png", "x"), XdndSource::Text("text/html", "<b>"),
	      XdndSource::Text("text/uri-list", "file:///"), XdndSource::Color(0, 0, 0x4000, 0x8000)},
	     true,
	     true},
	    {"a colour of three components", {XdndSource::ColorItems({1, 2, 3})}, false, true},
	    {"a colour of five components", {XdndSource::ColorItems({1, 2, 3, 4, 5})}, false, true},
	    {"a colour as bytes", {{"application/x-color", 8, "12345678"}}, false, true},
	    {"text that names no colour", {XdndSource::Text("text/plain", "warm")}, false, true},
	    {"only types it does not take", {XdndSource::Text("image/png", "#336699")}, false, false},
	};
	XdndSource source(mDisplay);
	int x = 40;
	for (const Case& entry : cases) {
		SCOPED_TRACE(entry.name);
		const XdndSource::Outcome outcome =
		    source.DragAndDrop(icon.Window(), x++, 10, entry.offers);
		EXPECT_TRUE(outcome.statusSeen);
		EXPECT_EQ(outcome.statusAccepts, entry.typeAccepted);
		EXPECT_TRUE(outcome.finishedSeen);
		EXPECT_EQ(outcome.finishedAccepted, entry.taken);
	}

	// A source that never answers the conversion leaves the icon waiting
	// for nothing: the next drag is taken as any.
	XdndSource silent(mDisplay);
	silent.DragAndDrop(icon.Window(), 60, 11, {orange}, XdndSource::Until::kDropped);
	const XdndSource::Outcome after =
	    source.DragAndDrop(icon.Window(), 61, 12, {XdndSource::Text("STRING", "#0f0")});
	EXPECT_TRUE(after.finishedAccepted);

	const std::vector<Dropped> expected = {
	    {BPoint(40, 10), {255, 128, 0, 255}}, {BPoint(41, 10), {0x33, 0x66, 0x99, 255}},
	    {BPoint(42, 10), {1, 2, 3, 255}},     {BPoint(43, 10), {0, 0, 0x40, 0x80}},
	    {BPoint(61, 12), {0, 255, 0, 255}},
	};
	std::lock_guard guard(lock);
	EXPECT_EQ(dropped, expected);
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
TEST_F(DockedIcon, APassedOnPrimaryClickTogglesTheHover)
{
	std::mutex lock;
	std::vector<PointerEvent> events;
	XEmbedIcon::Hooks hooks;
	hooks.pointer = [&](uint32 what, BPoint, uint32 buttons, bool inside) {
		std::lock_guard guard(lock);
		events.push_back({what, buttons, inside});
	};
	XEmbedIcon icon(hooks);
	const unsigned long window = Dock(&icon);
	ASSERT_NE(window, 0u) << "no dock request";

	const auto received = [&](size_t count) {
		return desktop::WaitUntil([&] {
			std::lock_guard guard(lock);
			return events.size() >= count;
		});
	};
	mTray->ForwardClick(window, 1);
	ASSERT_TRUE(received(1));
	mTray->ForwardClick(window, 1);
	ASSERT_TRUE(received(2));
	mTray->ForwardClick(window, 3);
	ASSERT_TRUE(received(6));
	icon.Stop();
	const std::vector<PointerEvent> expected = {
	    {B_MOUSE_MOVED, 0, true}, {B_MOUSE_MOVED, 0, false},
	    {B_MOUSE_MOVED, 0, true}, {B_MOUSE_DOWN, B_SECONDARY_MOUSE_BUTTON, true},
	    {B_MOUSE_UP, 0, true},    {B_MOUSE_MOVED, 0, false},
	};
	EXPECT_EQ(events, expected);
}
