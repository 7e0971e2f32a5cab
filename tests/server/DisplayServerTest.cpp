// The display server on its own, through the window-client seam: stacking,
// composition, where input goes, drops and snapshots.
#include <DisplayServer.h>
#include <HeadlessBackend.h>

#include <AppDefs.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <ClockFixture.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "PngFile.h"

using namespace BPrivate;

namespace {

// What a window's side saw, in order.
struct Seen
{
	uint32 what;
	// The drop point in screen coordinates for a dropped message, otherwise the event's own
	// position: relative to the window for a window's client, on the screen for an input grab.
	BPoint where;
	bool exited;
	bool dropped;
	bool dragging;
	int32 clicks;
};

// Stands in for a window and keeps a summary of each message, since the message itself is gone
// once DeliverInput returns.
class RecordingClient : public WindowClient
{
public:
	void DeliverInput(BMessage* event, std::shared_ptr<InputLatch> done) override
	{
		// The client owns the event, and the unique_ptr frees it on return.
		std::unique_ptr<BMessage> message(event);
		Seen seen = {message->what, {}, false, message->WasDropped(), false, 0};
		if (seen.dropped)
			seen.where = message->DropPoint();
		else
			message->FindPoint(input_field::kWhere, &seen.where);
		// A message without one of these fields leaves false or 0 in the record, so tests can
		// check the fields on every kind of event.
		message->FindBool(input_field::kExitedWindow, &seen.exited);
		seen.dragging = message->HasMessage(input_field::kDragMessage);
		message->FindInt32(input_field::kClicks, &seen.clicks);
		// Recorded before the latch is released, so whoever waits on it finds the event in the
		// list.
		events.push_back(seen);
		if (done)
			done->Done();
	}

	std::vector<Seen> events;
};

// Gives the whole window one colour (bytes blue, green, red, alpha).
void Fill(DisplayServer& server, int32 id, int32 width, int32 height, uint8 blue, uint8 green,
          uint8 red, uint8 alpha)
{
	std::vector<uint8> bits(static_cast<size_t>(width) * height * 4);
	for (size_t i = 0; i < bits.size(); i += 4) {
		bits[i] = blue;
		bits[i + 1] = green;
		bits[i + 2] = red;
		bits[i + 3] = alpha;
	}
	// The rows are packed, width * 4 bytes each. The dirty rectangle is in window coordinates and
	// includes its right and bottom edges, hence the - 1.
	server.UpdateWindowContent(id, bits.data(), width * 4, width, height,
	                           BRect(0, 0, width - 1, height - 1));
}

// Takes a new snapshot of the screen for each call and copies the four bytes out, because the
// surface ends with the function. The order is blue, green, red, alpha, as in Fill.
std::vector<uint8> ScreenPixel(const DisplayServer& server, int32 x, int32 y)
{
	Surface screen;
	EXPECT_EQ(server.ReadScreen(&screen), B_OK);
	const uint8* pixel = screen.PixelAt(x, y);
	return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

class DisplayServerTest : public ClockFixture
{
protected:
	// A screen of 40 by 30 pixels: x runs from 0 to 39 and y from 0 to 29.
	DisplayServerTest() : server(std::make_unique<HeadlessBackend>(40, 30)) {}

	int32 AddShown(RecordingClient* client, BRect frame, WindowLayer layer = WindowLayer::kNormal)
	{
		// The empty deleter leaves the client to the test: it is a fixture member or a local,
		// which the server's shared_ptr must not delete.
		const int32 id = server.AddWindow(std::shared_ptr<WindowClient>(client, [](auto*) {}),
		                                  frame, layer, false);
		server.ShowWindow(id);
		return id;
	}

	DisplayServer server;
	RecordingClient first;
	RecordingClient second;
	RecordingClient third;
};

TEST_F(DisplayServerTest, StacksByLayerThenByWhatWasShownOrClickedLast)
{
	const int32 normal = AddShown(&first, BRect(0, 0, 9, 9));
	const int32 floating = AddShown(&second, BRect(5, 5, 14, 14), WindowLayer::kFloatingAll);
	const int32 later = AddShown(&third, BRect(8, 8, 17, 17));
	// Front to back. The floating window stays ahead of one shown after it, because the layer
	// counts before the order of showing.
	EXPECT_EQ(server.VisibleWindows(), (std::vector<int32>{floating, later, normal}));

	// A click raises a window within its layer only.
	server.MovePointer(BPoint(1, 1));
	// Only the normal window covers (1, 1), so the press raises it above the later one but not
	// above the floating layer.
	server.PressButtons(DisplayServer::kPrimaryButton);
	server.ReleaseButtons(DisplayServer::kPrimaryButton);
	EXPECT_EQ(server.VisibleWindows(), (std::vector<int32>{floating, normal, later}));

	server.HideWindow(floating);
	EXPECT_EQ(server.VisibleWindows(), (std::vector<int32>{normal, later}));
}

TEST_F(DisplayServerTest, ComposesRedGreenBlueOnlyWithTheTopWindowInFront)
{
	// Frames include both edges, so each window is 4 by 3 pixels. They overlap at x 4 to 5 and y 3
	// to 4, where (5, 4) is probed below.
	const int32 back = AddShown(&first, BRect(2, 2, 5, 4));
	const int32 front = AddShown(&second, BRect(4, 3, 7, 5));
	// Transparent pixels still show their colour: the screen has no alpha.
	Fill(server, back, 4, 3, 10, 20, 30, 0);
	// Half-transparent, yet (5, 4) is expected to show exactly 40, 50, 60: the front window
	// replaces the one behind and is not blended with it.
	Fill(server, front, 4, 3, 40, 50, 60, 128);

	const rgb_color desktop = HeadlessBackend::kDesktopColor;
	EXPECT_EQ(ScreenPixel(server, 1, 1),
	          (std::vector<uint8>{desktop.blue, desktop.green, desktop.red, 255}));
	EXPECT_EQ(ScreenPixel(server, 2, 2), (std::vector<uint8>{10, 20, 30, 255}));
	EXPECT_EQ(ScreenPixel(server, 5, 4), (std::vector<uint8>{40, 50, 60, 255}));
	EXPECT_EQ(ScreenPixel(server, 7, 5), (std::vector<uint8>{40, 50, 60, 255}));

	// Moving the front window away uncovers the one behind.
	server.SetWindowFrame(front, BRect(20, 20, 23, 22));
	EXPECT_EQ(ScreenPixel(server, 5, 4), (std::vector<uint8>{10, 20, 30, 255}));
}

TEST_F(DisplayServerTest, PointerMovesGoToTheWindowUnderItAndTellTheOneItLeft)
{
	AddShown(&first, BRect(0, 0, 9, 9));
	AddShown(&second, BRect(20, 0, 29, 9));

	server.MovePointer(BPoint(3, 4));
	// Moving to the same point again sends nothing, which is why the first window has just two
	// events: the arrival and the exit.
	server.MovePointer(BPoint(3, 4));
	server.MovePointer(BPoint(22, 5));
	// Off the screen on two sides. The pointer is held at (0, 29), which neither window covers, so
	// the second window sees only an exit.
	server.MovePointer(BPoint(-50, 200));

	ASSERT_EQ(first.events.size(), 2u);
	EXPECT_EQ(first.events[0].where, BPoint(3, 4));
	EXPECT_FALSE(first.events[0].exited);
	EXPECT_TRUE(first.events[1].exited);
	ASSERT_EQ(second.events.size(), 2u);
	// Relative to the window: 22 less its left edge at 20 gives 2.
	EXPECT_EQ(second.events[0].where, BPoint(2, 5));
	EXPECT_FALSE(second.events[0].exited);
	EXPECT_TRUE(second.events[1].exited);

	// The pointer stays on the screen.
	BPoint where;
	// Starts at 1 so that the 0 checked below must come from GetPointer.
	uint32 buttons = 1;
	server.GetPointer(&where, &buttons);
	EXPECT_EQ(where, BPoint(0, 29));
	EXPECT_EQ(buttons, 0u);
}

TEST_F(DisplayServerTest, WindowsComingAndGoingUnderAStillPointerAreTold)
{
	// The pointer starts at the screen's centre.
	const int32 id = AddShown(&first, BRect(15, 10, 25, 20));
	// Nothing moves the pointer in this test: showing the window sends the arrival and hiding it
	// sends the exit.
	server.HideWindow(id);
	ASSERT_EQ(first.events.size(), 2u);
	EXPECT_EQ(first.events[0].what, uint32(B_MOUSE_MOVED));
	// The pointer is at (19, 14), the centre of 0 to 39 by 0 to 29 without its fraction. Less the
	// window's corner at (15, 10) that leaves (4, 4).
	EXPECT_EQ(first.events[0].where, BPoint(4, 4));
	EXPECT_FALSE(first.events[0].exited);
	EXPECT_TRUE(first.events[1].exited);
}

TEST_F(DisplayServerTest, KeysGoToTheFrontWindowWithTheirText)
{
	// With no window there is nobody to take the key, and it isn't kept for later: the second
	// window gets one event below, not two.
	server.TypeKey(1, "\x1b");
	AddShown(&first, BRect(0, 0, 9, 9));
	AddShown(&second, BRect(20, 0, 29, 9), WindowLayer::kFloatingAll);
	AddShown(&third, BRect(0, 20, 9, 29));
	RecordingClient avoiding;
	// This window is in front of all others, but it avoids focus, so the key passes to the next
	// one, the floating window. The third was shown after that but lies in a lower layer.
	server.SetWindowAvoidsFocus(AddShown(&avoiding, BRect(30, 0, 39, 9), WindowLayer::kModalAll),
	                            true);
	server.TypeKey(0x47, "\n");

	EXPECT_TRUE(first.events.empty());
	EXPECT_TRUE(third.events.empty());
	EXPECT_TRUE(avoiding.events.empty());
	ASSERT_EQ(second.events.size(), 1u);
	EXPECT_EQ(second.events[0].what, uint32(B_KEY_DOWN));
}

TEST_F(DisplayServerTest, AnInputGrabTakesPointerAndKeysUntilReleased)
{
	AddShown(&first, BRect(0, 0, 9, 9));
	RecordingClient grab;
	// Puts the pointer on the first window before the grab, so that there is something to leave.
	server.MovePointer(BPoint(3, 3));
	const int32 id = server.GrabInput(std::shared_ptr<WindowClient>(&grab, [](auto*) {}));
	server.MovePointer(BPoint(30, 20));
	server.PressButtons(DisplayServer::kPrimaryButton);
	server.ReleaseButtons(DisplayServer::kPrimaryButton);
	server.TypeKey(0x47, "\n");

	// Still just the arrival from before the grab: the window isn't told of the exit while input
	// is grabbed.
	ASSERT_EQ(first.events.size(), 1u);
	std::vector<uint32> grabbed;
	for (const Seen& seen : grab.events)
		grabbed.push_back(seen.what);
	EXPECT_EQ(grabbed, (std::vector<uint32>{B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP, B_KEY_DOWN}));
	// In screen coordinates, whatever window is under the pointer.
	EXPECT_EQ(grab.events[0].where, BPoint(30, 20));

	// Released, the window learns the pointer left it meanwhile.
	server.ReleaseInputGrab(id);
	// The pointer is at (30, 20), outside the window, so the release itself sends the exit that
	// was held back.
	ASSERT_EQ(first.events.size(), 2u);
	EXPECT_TRUE(first.events[1].exited);
	server.MovePointer(BPoint(2, 2));
	EXPECT_EQ(first.events.size(), 3u);
	EXPECT_EQ(grab.events.size(), 4u);
}

TEST_F(DisplayServerTest, ADropReachesTheWindowUnderThePointerBeforeItsMouseUp)
{
	AddShown(&first, BRect(0, 0, 9, 9));
	AddShown(&second, BRect(20, 0, 29, 9));
	BMessage color(B_SIMPLE_DATA);
	color.AddInt32("value", 7);

	// The first window sees the arrival, the press and the exit; the second sees a move, the
	// dropped message and the release. The moves made with the button down carry the drag.
	server.DragAndDrop(color, BPoint(2, 2), BPoint(25, 6));

	ASSERT_EQ(first.events.size(), 3u);
	EXPECT_EQ(first.events[1].what, uint32(B_MOUSE_DOWN));
	EXPECT_TRUE(first.events[2].exited);
	EXPECT_TRUE(first.events[2].dragging);
	ASSERT_EQ(second.events.size(), 3u);
	EXPECT_EQ(second.events[0].what, uint32(B_MOUSE_MOVED));
	EXPECT_TRUE(second.events[0].dragging);
	EXPECT_EQ(second.events[1].what, uint32(B_SIMPLE_DATA));
	EXPECT_TRUE(second.events[1].dropped);
	// The drop point is in screen coordinates, not relative to the window, where it would be (5,
	// 6).
	EXPECT_EQ(second.events[1].where, BPoint(25, 6));
	EXPECT_EQ(second.events[2].what, uint32(B_MOUSE_UP));

	// The drag ended with the drop: later moves carry nothing.
	server.MovePointer(BPoint(26, 6));
	EXPECT_FALSE(second.events.back().dragging);
}

TEST_F(DisplayServerTest, ADropDeliveredToAHiddenWindowLandsThereAndLeavesThePointer)
{
	AddShown(&first, BRect(0, 0, 9, 9));
	// Added but never shown, so pointer input can't reach it; DeliverDrop names its target by id
	// instead.
	const int32 hidden = server.AddWindow(std::shared_ptr<WindowClient>(&second, [](auto*) {}),
	                                      BRect(20, 0, 29, 9), WindowLayer::kNormal, false);
	server.MovePointer(BPoint(3, 3));
	// Taken after the pointer's arrival, so any further event would come from the drop.
	const size_t firstSaw = first.events.size();
	BMessage color(B_SIMPLE_DATA);
	color.AddInt32("value", 7);

	EXPECT_EQ(server.DeliverDrop(hidden, color, BPoint(24, 5)), B_OK);

	ASSERT_EQ(second.events.size(), 1u);
	EXPECT_EQ(second.events[0].what, uint32(B_SIMPLE_DATA));
	EXPECT_TRUE(second.events[0].dropped);
	EXPECT_EQ(second.events[0].where, BPoint(24, 5));
	EXPECT_EQ(first.events.size(), firstSaw) << "the window under the pointer was told";
	// An id that no window has is refused.
	EXPECT_EQ(server.DeliverDrop(hidden + 100, color, BPoint(24, 5)), B_BAD_VALUE);
}

TEST_F(DisplayServerTest, PressesCountClicksWithinTheClickSpeed)
{
	AddShown(&first, BRect(0, 0, 9, 9));
	server.MovePointer(BPoint(1, 1));
	// The time that passes before each press. A gap of exactly kClickSpeed still makes a double
	// click; one microsecond more starts again at 1.
	const bigtime_t gaps[] = {0, DisplayServer::kClickSpeed, DisplayServer::kClickSpeed + 1};
	const int32 expected[] = {1, 2, 1};
	for (size_t i = 0; i < std::size(gaps); i++) {
		SCOPED_TRACE(i);
		clock().Advance(gaps[i]);
		server.PressButtons(DisplayServer::kPrimaryButton);
		server.ReleaseButtons(DisplayServer::kPrimaryButton);
		// The release is the last event, so the press that carries the count is the one before it.
		EXPECT_EQ(first.events[first.events.size() - 2].clicks, expected[i]);
	}
	// Buttons already down or already up change nothing.
	const size_t count = first.events.size();
	server.ReleaseButtons(DisplayServer::kPrimaryButton);
	EXPECT_EQ(first.events.size(), count);
}

TEST_F(DisplayServerTest, AnotherBackendOnlyWithoutWindows)
{
	const int32 id = AddShown(&first, BRect(0, 0, 9, 9));
	// A window on the server blocks the change, so it must be removed first.
	EXPECT_EQ(server.SetBackend(std::make_unique<HeadlessBackend>(8, 6)), B_NOT_ALLOWED);
	server.RemoveWindow(id);
	// No window is left here, so the refusal is for the null backend alone.
	EXPECT_EQ(server.SetBackend(nullptr), B_BAD_VALUE);
	ASSERT_EQ(server.SetBackend(std::make_unique<HeadlessBackend>(8, 6)), B_OK);
	EXPECT_EQ(server.ScreenFrame(), BRect(0, 0, 7, 5));
}

TEST_F(DisplayServerTest, ScreenAndWindowSnapshotsReadBackAsShown)
{
	const int32 id = AddShown(&first, BRect(1, 1, 4, 3));
	Fill(server, id, 4, 3, 10, 20, 30, 0);
	const std::string screenPath = testing::TempDir() + "display-server-screen.png";
	const std::string windowPath = testing::TempDir() + "display-server-window.png";
	ASSERT_EQ(server.WriteScreenPng(screenPath.c_str()), B_OK);
	ASSERT_EQ(server.WriteWindowPng(id, windowPath.c_str()), B_OK);

	PngFile screen;
	ASSERT_TRUE(read_png(screenPath, &screen));
	EXPECT_EQ(screen.width, 40);
	EXPECT_EQ(screen.height, 30);
	EXPECT_TRUE(screen.isColor);
	EXPECT_FALSE(screen.hasAlpha);
	const rgb_color desktop = HeadlessBackend::kDesktopColor;
	// The PNG file holds red, green, blue, the reverse of the order Fill and ScreenPixel use, and
	// no alpha: three bytes to a pixel.
	EXPECT_EQ(std::vector<uint8>(screen.PixelAt(0, 0), screen.PixelAt(0, 0) + 3),
	          (std::vector<uint8>{desktop.red, desktop.green, desktop.blue}));
	// The window's last pixel: (4, 3) on the screen is (3, 2) in the window, whose corner is at
	// (1, 1). The window's own snapshot is checked at that point below.
	EXPECT_EQ(std::vector<uint8>(screen.PixelAt(4, 3), screen.PixelAt(4, 3) + 3),
	          (std::vector<uint8>{30, 20, 10}));

	PngFile window;
	ASSERT_TRUE(read_png(windowPath, &window));
	EXPECT_EQ(window.width, 4);
	EXPECT_EQ(window.height, 3);
	EXPECT_EQ(std::vector<uint8>(window.PixelAt(3, 2), window.PixelAt(3, 2) + 3),
	          (std::vector<uint8>{30, 20, 10}));
	remove(screenPath.c_str());
	remove(windowPath.c_str());

	// An unwritable path and an unknown window give different errors, so a caller can tell them
	// apart.
	EXPECT_EQ(server.WriteScreenPng("/nonexistent-directory/screen.png"), B_IO_ERROR);
	EXPECT_EQ(server.WriteWindowPng(id + 100, windowPath.c_str()), B_BAD_VALUE);
}

} // namespace

TEST(HeadlessBackendTest, ScreenIsTheDesktopColourWhereNothingWasShown)
{
	// Nothing presented yet, and one corner presented with no window on it.
	const BRect presented[] = {BRect(), BRect(0, 0, 0, 0)};
	// A default BRect is invalid and stands for the case without a Present call. Each round has
	// its own backend, so nothing carries over.
	for (const BRect& changed : presented) {
		SCOPED_TRACE(changed.IsValid() ? "one corner presented" : "nothing presented");
		HeadlessBackend backend(3, 2);
		if (changed.IsValid())
			backend.Present({}, changed);
		Surface screen;
		ASSERT_EQ(backend.ReadScreen(&screen), B_OK);
		// The size is asserted, not just expected, because the loops below read every pixel up to
		// it.
		ASSERT_EQ(screen.Width(), 3);
		ASSERT_EQ(screen.Height(), 2);
		for (int32 y = 0; y < 2; y++) {
			for (int32 x = 0; x < 3; x++) {
				const uint8* pixel = screen.PixelAt(x, y);
				// Blue, green, red, alpha: the desktop colour is red 51, green 102, blue 152,
				// written out here so that a change of the constant shows.
				EXPECT_EQ(std::vector<uint8>(pixel, pixel + 4),
				          (std::vector<uint8>{152, 102, 51, 255}))
				    << x << "," << y;
			}
		}
	}
}
