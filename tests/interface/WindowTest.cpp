// Windows on the headless screen: updates in the window's thread, what
// reaches the screen and when, mouse transits, drops, GetMouse, stacking by
// feel, quitting, and the program's glyphs drawn through a bitmap and a
// window into a PNG.
#include <AppDefs.h>
#include <Bitmap.h>
#include <File.h>
#include <Message.h>
#include <ResourceSet.h>
#include <Resources.h>
#include <Screen.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <Pixels.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <thread>
#include <unistd.h>

#include "PngFile.h"
#include "WindowTestSupport.h"

namespace {

constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kGreen = {0, 255, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};

using WindowTest = ScreenFixture;

// Counts its updates and where they ran; paints its bounds in its high colour.
class PaintingView : public BView
{
public:
	// B_WILL_DRAW is what gets the view its Draw() calls; the plain BViews below pass 0 and are
	// painted from the test instead.
	PaintingView(BRect frame, rgb_color color)
	    : BView(frame, "painting", B_FOLLOW_NONE, B_WILL_DRAW)
	{
		SetHighColor(color);
	}

	// Runs with the window locked, so a test that holds the lock can read these plain fields
	// without a race. It fills all of Bounds(), and clipping keeps the paint to the area being
	// updated.
	void Draw(BRect updateRect) override
	{
		draws++;
		lastUpdate = updateRect;
		thread = find_thread(nullptr);
		FillRect(Bounds());
	}

	int32 draws = 0;
	BRect lastUpdate;
	thread_id thread = -1;
};

// The first draw comes from showing the window, the second from Invalidate(). The invalid
// rectangle lies inside the view's 10 x 6 pixels, so it reaches Draw() unclipped and in the view's
// own coordinates.
TEST_F(WindowTest, InvalidateDrawsLaterInTheWindowsThreadOnly)
{
	BWindow* window = new BWindow(BRect(10, 10, 29, 19), "updates", B_TITLED_WINDOW, 0);
	PaintingView* view = new PaintingView(BRect(2, 2, 11, 7), kRed);
	window->AddChild(view);
	ShowAndSettle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(view->draws, 1);
	EXPECT_EQ(view->thread, window->Thread());

	view->Invalidate(BRect(1, 1, 3, 2));
	// Nothing runs while this thread holds the lock.
	EXPECT_EQ(view->draws, 1);
	// The window's thread needs the lock to draw, so it must be released before waiting for that
	// thread to go idle.
	window->Unlock();
	BPrivate::wait_for_looper_idle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(view->draws, 2);
	EXPECT_EQ(view->lastUpdate, BRect(1, 1, 3, 2));
	window->Unlock();
	// Quit() deletes the window and its views, so neither pointer may be used after this.
	QuitWindow(window);
}

// Runs UpdateIfNeeded() from the window's thread, right after invalidating.
class ImpatientView : public PaintingView
{
public:
	ImpatientView(BRect frame) : PaintingView(frame, kBlue) {}

	void MessageReceived(BMessage* message) override
	{
		if (message->what != 'now!') {
			BView::MessageReceived(message);
			return;
		}
		const int32 before = draws;
		Invalidate();
		Window()->UpdateIfNeeded();
		// Compared inside the handler, before control returns to the message loop: an update that
		// came later would leave the count at its old value here.
		drawnAtOnce = draws == before + 1;
	}

	bool drawnAtOnce = false;
};

TEST_F(WindowTest, UpdateIfNeededDrawsAtOnceInTheWindowsThread)
{
	BWindow* window = new BWindow(BRect(10, 10, 29, 19), "now", B_TITLED_WINDOW, 0);
	ImpatientView* view = new ImpatientView(BRect(0, 0, 5, 5));
	window->AddChild(view);
	// The first draw must be over before the message is posted, or it could be mistaken for the
	// one under test.
	ShowAndSettle(window);
	window->PostMessage('now!', view);
	BPrivate::wait_for_looper_idle(window);
	ASSERT_TRUE(window->Lock());
	EXPECT_TRUE(view->drawnAtOnce);
	// Outside the window's thread it does nothing.
	view->Invalidate();
	// The update stays pending while this thread holds the lock, so a changed count could come
	// only from the call below.
	const int32 draws = view->draws;
	window->UpdateIfNeeded();
	EXPECT_EQ(view->draws, draws);
	window->Unlock();
	QuitWindow(window);
}

// The view has no Draw() hook, so the pixels checked here come from the window's background or
// from this test's own fills.
TEST_F(WindowTest, DrawingReachesTheScreenAtSyncAndNotWhileUpdatesAreDisabled)
{
	BWindow* window = new BWindow(BRect(10, 10, 13, 12), "sync", B_TITLED_WINDOW, 0);
	BView* view = new BView(BRect(0, 0, 3, 2), "plain", B_FOLLOW_NONE, 0);
	window->AddChild(view);
	ShowAndSettle(window);
	EXPECT_EQ(pixels::PixelAt(*ShownPixels(window), 1, 1), kWhite);

	ASSERT_TRUE(window->Lock());
	view->SetHighColor(kRed);
	view->FillRect(BRect(1, 1, 1, 1));
	// The fill is still buffered, so the server's copy keeps the white background until Sync().
	EXPECT_EQ(pixels::PixelAt(*ShownPixels(window), 1, 1), kWhite);
	view->Sync();
	EXPECT_EQ(pixels::PixelAt(*ShownPixels(window), 1, 1), kRed);

	// Disabling nests: after two calls the first EnableUpdates() leaves one outstanding, and even
	// an explicit Sync() shows nothing. The second one brings the green pixel out without a
	// further Sync().
	window->DisableUpdates();
	window->DisableUpdates();
	view->SetHighColor(kGreen);
	view->FillRect(BRect(2, 1, 2, 1));
	view->Sync();
	window->EnableUpdates();
	view->Sync();
	EXPECT_EQ(pixels::PixelAt(*ShownPixels(window), 2, 1), kWhite);
	window->EnableUpdates();
	EXPECT_EQ(pixels::PixelAt(*ShownPixels(window), 2, 1), kGreen);
	window->Unlock();
	QuitWindow(window);
}

// Both halves are painted red and then invalidated. The update erases the left one to its blue
// view colour, while the right one has no colour to erase with and keeps its red.
TEST_F(WindowTest, ATransparentViewColourIsNeverErased)
{
	BWindow* window = new BWindow(BRect(10, 10, 19, 19), "erase", B_TITLED_WINDOW, 0);
	BView* opaque = new BView(BRect(0, 0, 4, 9), "opaque", B_FOLLOW_NONE, 0);
	BView* transparent = new BView(BRect(5, 0, 9, 9), "transparent", B_FOLLOW_NONE, 0);
	opaque->SetViewColor(kBlue);
	transparent->SetViewColor(B_TRANSPARENT_COLOR);
	window->AddChild(opaque);
	window->AddChild(transparent);
	ShowAndSettle(window);

	ASSERT_TRUE(window->Lock());
	opaque->SetHighColor(kRed);
	opaque->FillRect(opaque->Bounds());
	transparent->SetHighColor(kRed);
	transparent->FillRect(transparent->Bounds());
	// Neither view repaints itself, so whatever the erase does stays visible in the pixels read
	// below.
	opaque->Invalidate();
	transparent->Invalidate();
	window->Unlock();
	BPrivate::wait_for_looper_idle(window);

	const std::unique_ptr<BBitmap> shown = ShownPixels(window);
	EXPECT_EQ(pixels::PixelAt(*shown, 2, 5), kBlue);
	EXPECT_EQ(pixels::PixelAt(*shown, 7, 5), kRed);
	QuitWindow(window);
}

struct PointerStep
{
	BPoint screen;
	// The whole log of this one move, in order; an empty list means that no view is told anything.
	std::vector<std::string> expected;
};

// A 100 x 50 window at (10, 10) with view A over window x 0 to 39 and view
// B over x 50 to 89; between them, only the window's own background.
class TransitTest : public WindowTest
{
protected:
	// The base class puts the fresh screen in place, so it has to run before the window is made
	// and shown.
	void SetUp() override
	{
		WindowTest::SetUp();
		window = new BWindow(BRect(10, 10, 109, 59), "transits", B_TITLED_WINDOW, 0);
		a = new LoggingView(BRect(0, 0, 39, 49), "A", &log);
		b = new LoggingView(BRect(50, 0, 89, 49), "B", &log);
		window->AddChild(a);
		window->AddChild(b);
		ShowAndSettle(window);
	}

	void TearDown() override { QuitWindow(window); }

	// Steps build on each other, since whether a view is entered or exited depends on where the
	// previous step left the pointer. The log is read straight after MovePointer(), so this relies
	// on the hooks having run by the time it returns.
	void Walk(const std::vector<PointerStep>& steps)
	{
		for (const PointerStep& step : steps) {
			SCOPED_TRACE(testing::Message() << step.screen.x << "," << step.screen.y);
			log.clear();
			server().MovePointer(step.screen);
			EXPECT_EQ(log, step.expected);
		}
	}

	BWindow* window = nullptr;
	LoggingView* a = nullptr;
	LoggingView* b = nullptr;
	// Written in the window's thread through the pointer both views hold. It outlives them because
	// TearDown() quits the window first.
	std::vector<std::string> log;
};

// Logged points are in the view's own coordinates: screen x 65 is window x 55, which is 55 for A
// and 5 for B, whose left edge is 50. Screen x 57 is window x 47, in the gap, hence B's -3.
// Leaving the window from the gap tells nobody, and neither does repeating the same position.
TEST_F(TransitTest, MovesAcrossTwoViewsEnterStayAndExit)
{
	Walk({
	    {BPoint(15, 20), {"A entered 5,10"}},
	    {BPoint(16, 20), {"A inside 6,10"}},
	    {BPoint(65, 20), {"A exited 55,10", "B entered 5,10"}},
	    {BPoint(57, 20), {"B exited -3,10"}},
	    {BPoint(150, 100), {}},
	    {BPoint(70, 30), {"B entered 10,20"}},
	    {BPoint(70, 30), {}},
	});
}

// With the mask set, A also hears of moves that are not its own, after the view under the pointer
// or just left has been told. The step that leaves A gives it the exit alone, with no extra
// "outside".
TEST_F(TransitTest, AViewAskingForPointerEventsHearsOfMovesOutsideIt)
{
	ASSERT_TRUE(window->Lock());
	a->SetEventMask(B_POINTER_EVENTS);
	window->Unlock();
	Walk({
	    {BPoint(15, 20), {"A entered 5,10"}},
	    {BPoint(65, 20), {"A exited 55,10", "B entered 5,10"}},
	    {BPoint(66, 20), {"B inside 6,10", "A outside 56,10"}},
	    {BPoint(150, 100), {"B exited 90,90", "A outside 140,90"}},
	});
}

// The drag starts over A and ends over B. Screen 70,30 is 10,20 in B, so the drop's screen point
// differs from the view points around it; the drop arrives before the button's release.
TEST_F(TransitTest, ADropArrivesAsDroppedWithItsScreenPoint)
{
	BMessage color(B_SIMPLE_DATA);
	const rgb_color dropped = {1, 2, 3, 255};
	color.AddData("RGBColor", B_RGB_COLOR_TYPE, &dropped, sizeof(dropped));
	server().DragAndDrop(color, BPoint(15, 20), BPoint(70, 30));
	EXPECT_EQ(log, (std::vector<std::string>{"A entered 5,10", "A down 5,10", "A exited+drag 60,20",
	                                         "B entered+drag 10,20", "B dropped@screen 70,30",
	                                         "B up 10,20"}));
}

// Asks where the mouse is from its MouseDown.
class AskingView : public BView
{
public:
	AskingView(BRect frame) : BView(frame, "asking", B_FOLLOW_NONE, 0) {}

	// Stores what GetMouse() says at this moment, so the test can look at it after the button is
	// up again.
	void MouseDown(BPoint) override { GetMouse(&where, &buttons); }

	BPoint where;
	uint32 buttons = 0;
};

// Screen (20, 18) less the window's corner (10, 10) and the view's (5, 5) gives (5, 3). The button
// is already released when the test looks, so a non-zero value must have been seen during
// MouseDown().
TEST_F(WindowTest, GetMouseInMouseDownSeesTheButtonDown)
{
	BWindow* window = new BWindow(BRect(10, 10, 49, 29), "ask", B_TITLED_WINDOW, 0);
	AskingView* view = new AskingView(BRect(5, 5, 30, 15));
	window->AddChild(view);
	ShowAndSettle(window);
	server().MovePointer(BPoint(20, 18));
	server().PressButtons(B_SECONDARY_MOUSE_BUTTON);
	server().ReleaseButtons(B_SECONDARY_MOUSE_BUTTON);
	ASSERT_TRUE(window->Lock());
	EXPECT_EQ(view->where, BPoint(5, 3));
	EXPECT_EQ(view->buttons, uint32(B_SECONDARY_MOUSE_BUTTON));
	window->Unlock();
	QuitWindow(window);
}

// GetMouse() normally answers from the oldest queued mouse event, here a move with no button down.
// Once that move is stale it is passed over and the press behind it answers. Both events are at
// the same point, so the buttons tell the two cases apart.
TEST_F(WindowTest, GetMouseTakesQueuedEventsAndSkipsStaleMoves)
{
	BWindow* window = new BWindow(BRect(10, 10, 49, 29), "queue", B_TITLED_WINDOW, 0);
	BView* view = new BView(BRect(5, 5, 30, 15), "view", B_FOLLOW_NONE, 0);
	window->AddChild(view);
	ShowAndSettle(window);

	for (bool stale : {false, true}) {
		SCOPED_TRACE(stale ? "stale" : "fresh");
		// Takes the pointer away from (20, 18), where the first pass leaves it; otherwise the
		// polling loop below would end before the second pass's move was made.
		server().MovePointer(BPoint(100, 100));
		ASSERT_TRUE(window->Lock());
		// With the window locked its thread cannot take these: they queue.
		std::thread move([&] { server().MovePointer(BPoint(20, 18)); });
		BPoint pointer;
		uint32 buttons = 0;
		// Waits until the server has taken the move, so that the press is sure to queue behind it.
		do {
			std::this_thread::yield();
			server().GetPointer(&pointer, &buttons);
		} while (pointer != BPoint(20, 18));
		std::thread press([&] { server().PressButtons(B_PRIMARY_MOUSE_BUTTON); });
		// The press must be in the queue as well before the clock moves or GetMouse() looks.
		do {
			std::this_thread::yield();
			server().GetPointer(&pointer, &buttons);
		} while (buttons == 0);
		if (stale)
			clock().Advance(20000);

		BPoint where;
		view->GetMouse(&where, &buttons);
		EXPECT_EQ(where, BPoint(5, 3));
		EXPECT_EQ(buttons, stale ? uint32(B_PRIMARY_MOUSE_BUTTON) : 0u);
		// With false the queue is not consulted and the present state is given, so the button is
		// down in both passes.
		view->GetMouse(&where, &buttons, false);
		EXPECT_EQ(buttons, uint32(B_PRIMARY_MOUSE_BUTTON));
		// Unlocked before the joins, because the two calls may still be waiting for the window's
		// thread to take their events, which it can't do without the lock.
		window->Unlock();
		move.join();
		press.join();
		// The next pass must start with no button down, or its wait for the press would end at
		// once.
		server().ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
	}
	QuitWindow(window);
}

// The windows overlap from (20, 20) to (29, 29). The normal one is shown last and then clicked,
// yet (25, 25), inside the overlap, stays green; (15, 15) belongs to the normal window alone.
TEST_F(WindowTest, FloatingAllWindowsStayAboveNormalOnes)
{
	BWindow* floating = new BWindow(BRect(20, 20, 39, 39), "floating", B_NO_BORDER_WINDOW_LOOK,
	                                B_FLOATING_ALL_WINDOW_FEEL, B_NOT_CLOSABLE);
	BWindow* normal = new BWindow(BRect(10, 10, 29, 29), "normal", B_TITLED_WINDOW, 0);
	BView* green = new BView(floating->Bounds(), "green", B_FOLLOW_NONE, 0);
	green->SetViewColor(kGreen);
	floating->AddChild(green);
	BView* red = new BView(normal->Bounds(), "red", B_FOLLOW_NONE, 0);
	red->SetViewColor(kRed);
	normal->AddChild(red);
	ShowAndSettle(floating);
	ShowAndSettle(normal);
	// The list runs from front to back, so the floating window comes first although it was shown
	// first.
	EXPECT_EQ(server().VisibleWindows(),
	          (std::vector<int32>{floating->_ServerToken(), normal->_ServerToken()}));

	// A click on the normal window raises it only among the normal ones.
	server().MovePointer(BPoint(12, 12));
	server().PressButtons(B_PRIMARY_MOUSE_BUTTON);
	server().ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
	const std::unique_ptr<BBitmap> screen = ScreenPixels();
	EXPECT_EQ(pixels::PixelAt(*screen, 25, 25), kGreen);
	EXPECT_EQ(pixels::PixelAt(*screen, 15, 15), kRed);
	EXPECT_EQ(floating->Feel(), B_FLOATING_ALL_WINDOW_FEEL);
	EXPECT_EQ(floating->Look(), B_NO_BORDER_WINDOW_LOOK);
	EXPECT_EQ(floating->Workspaces(), 1u);
	QuitWindow(floating);
	QuitWindow(normal);
	EXPECT_TRUE(server().VisibleWindows().empty());
}

// Logs its end, so a test can tell its window is gone.
class EndingView : public BView
{
public:
	EndingView(std::atomic<bool>* ended) : BView(BRect(0, 0, 1, 1), "ending", 0, 0), mEnded(ended)
	{
	}
	// Runs when the window deletes its children, possibly in another thread than the test's, hence
	// the atomic flag.
	~EndingView() override { mEnded->store(true); }

private:
	// Not owned; the flag must outlive the view.
	std::atomic<bool>* mEnded;
};

TEST_F(WindowTest, QuitOfALockedWindowFromAnotherThreadReturnsOnceItIsGone)
{
	std::atomic<bool> ended{false};
	BWindow* window = new BWindow(BRect(10, 10, 29, 29), "quit", B_TITLED_WINDOW, 0);
	window->AddChild(new EndingView(&ended));
	ShowAndSettle(window);
	std::thread quitter([&] {
		// Locked twice so that Quit() has to let go of nested locks; with one left over, the
		// window's thread could not take the lock to finish.
		ASSERT_TRUE(window->Lock());
		ASSERT_TRUE(window->Lock());
		window->Quit();
		// Checked without any wait, since Quit() may return only after the views are destroyed.
		EXPECT_TRUE(ended.load());
	});
	quitter.join();
	EXPECT_TRUE(ended.load());
	EXPECT_TRUE(server().VisibleWindows().empty());

	// Never shown, it goes at once in the caller's thread.
	ended = false;
	window = new BWindow(BRect(10, 10, 29, 29), "unshown", B_TITLED_WINDOW, 0);
	window->AddChild(new EndingView(&ended));
	window->Quit();
	EXPECT_TRUE(ended.load());
}

TEST_F(WindowTest, TheScreenIsTheConfiguredSize)
{
	BScreen screen;
	EXPECT_TRUE(screen.IsValid());
	// A BRect includes its last pixel, so a screen of 200 x 150 ends at (199, 149).
	EXPECT_EQ(screen.Frame(), BRect(0, 0, kScreenWidth - 1, kScreenHeight - 1));
	EXPECT_EQ(BScreen(static_cast<BWindow*>(nullptr)).Frame(), screen.Frame());
	// There is no further screen to step to.
	EXPECT_EQ(screen.SetToNext(), B_ERROR);
}

std::string own_executable()
{
	char path[PATH_MAX];
	// readlink() adds no terminating zero, so the string is built from the returned length. A
	// failure, or a length of 0, gives an empty string.
	const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
	return length > 0 ? std::string(path, length) : std::string();
}

// Draws what the tray does: a background of alpha 0, glyphs laid over it by
// their own alpha, then the lit (white) pixels turned into the digit colour.
void ComposeDigits(BView* view, const BBitmap* seven, const BBitmap* period, rgb_color digit)
{
	// Copy mode stores the alpha of 0 as it is; blending a colour with no alpha would leave the
	// old pixels standing.
	view->SetDrawingMode(B_OP_COPY);
	view->SetLowColor(194, 194, 194, 0);
	view->FillRect(view->Bounds(), B_SOLID_LOW);
	view->SetDrawingMode(B_OP_ALPHA);
	// Each glyph pixel brings its own alpha, and compositing works out the target's alpha too,
	// which a background starting at 0 needs if lit pixels are to become opaque.
	view->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
	view->DrawBitmap(seven, BPoint(0, 0));
	view->DrawBitmap(period, BPoint(9, 0));
	// Select mode swaps pixels that match the high colour for the low one and leaves those
	// matching neither alone, so white turns into the digit colour and the grey background stays.
	view->SetDrawingMode(B_OP_SELECT);
	view->SetHighColor(kWhite);
	view->SetLowColor(digit);
	view->FillRect(BRect(0, 0, 13, 15), B_SOLID_HIGH);
	// Both kinds of target are read straight after this, so nothing may be left in the drawing
	// buffer.
	view->Sync();
}

class CopyingView : public BView
{
public:
	CopyingView(BRect frame, const BBitmap* picture)
	    : BView(frame, "copying", B_FOLLOW_NONE, B_WILL_DRAW), mPicture(picture)
	{
		// Without an erase first, the pixels shown are exactly those that Draw() copies.
		SetViewColor(B_TRANSPARENT_COLOR);
	}

	void Draw(BRect) override { DrawBitmap(mPicture, BPoint(0, 0)); }

private:
	// Not owned; the bitmap must live until the window holding this view has quit.
	const BBitmap* mPicture;
};

// One expected picture checks three routes: drawing in a bitmap, drawing in a window, and copying
// the bitmap into a window. The PNGs of the last are then compared by colour.
TEST_F(WindowTest, GlyphsComposedInABitmapShowExactlyInAWindowAndItsPng)
{
	BFile file(own_executable().c_str(), B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);
	BResourceSet resources;
	// The set takes over the BResources object, so nothing here deletes it.
	ASSERT_EQ(resources.AddResources(new BResources(&file)), B_OK);
	const BBitmap* seven = resources.FindBitmap("Font15x7_7");
	const BBitmap* period = resources.FindBitmap("Font15x7_Period");
	ASSERT_NE(seven, nullptr);
	ASSERT_NE(period, nullptr);

	const rgb_color digit = {0, 0, 230, 255};
	const rgb_color background = {194, 194, 194, 0};
	// The inclusive bounds make 13 x 16 pixels, the size of the picture below. The last argument
	// lets the bitmap take child views, and drawing in them needs the bitmap locked.
	BBitmap composed(BRect(0, 0, 12, 15), B_RGBA32, true);
	BView* offscreen = new BView(composed.Bounds(), "BackgroundView", B_FOLLOW_NONE, 0);
	composed.AddChild(offscreen);
	ASSERT_TRUE(composed.Lock());
	ComposeDigits(offscreen, seven, period, digit);
	composed.Unlock();
	// clang-format off
	const std::vector<std::string> picture = {
		".#####.......",
		"..###.#......",
		".....##......",
		".....##......",
		".....##......",
		".....##......",
		"......#......",
		".............",
		"......#......",
		".....##......",
		".....##......",
		".....##......",
		".....##......",
		"......#..##..",
		".........##..",
		".............",
	};
	// clang-format on
	ASSERT_TRUE(pixels::PictureEquals(composed, 0, 0, picture, {{'.', background}, {'#', digit}}));

	// The same drawing through a window, then copied into one, is the same.
	BWindow* direct = new BWindow(BRect(20, 30, 32, 45), "direct", B_NO_BORDER_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, 0);
	BView* drawn = new BView(direct->Bounds(), "drawn", B_FOLLOW_NONE, 0);
	// The view has no Draw() to restore its pixels, so an erase would lose what is drawn from this
	// thread.
	drawn->SetViewColor(B_TRANSPARENT_COLOR);
	direct->AddChild(drawn);
	ShowAndSettle(direct);
	ASSERT_TRUE(direct->Lock());
	ComposeDigits(drawn, seven, period, digit);
	direct->Unlock();
	EXPECT_TRUE(pixels::PictureEquals(*ShownPixels(direct), 0, 0, picture,
	                                  {{'.', background}, {'#', digit}}));
	// Gone before the next window opens at the same place, so the screen snapshot shows the copy
	// and not this one.
	QuitWindow(direct);

	BWindow* window = new BWindow(BRect(20, 30, 32, 45), "copy", B_NO_BORDER_WINDOW_LOOK,
	                              B_NORMAL_WINDOW_FEEL, 0);
	window->AddChild(new CopyingView(window->Bounds(), &composed));
	ShowAndSettle(window);
	EXPECT_TRUE(pixels::PictureEquals(*ShownPixels(window), 0, 0, picture,
	                                  {{'.', background}, {'#', digit}}));

	// On screen and in the snapshots alpha is gone: the colours show as they are.
	const std::string windowPath = testing::TempDir() + "glyph-window.png";
	const std::string screenPath = testing::TempDir() + "glyph-screen.png";
	ASSERT_EQ(server().WriteWindowPng(window->_ServerToken(), windowPath.c_str()), B_OK);
	ASSERT_EQ(server().WriteScreenPng(screenPath.c_str()), B_OK);
	PngFile windowPng;
	PngFile screenPng;
	ASSERT_TRUE(read_png(windowPath, &windowPng));
	ASSERT_TRUE(read_png(screenPath, &screenPng));
	ASSERT_EQ(windowPng.width, 13);
	ASSERT_EQ(windowPng.height, 16);
	for (int y = 0; y < 16; y++) {
		for (int x = 0; x < 13; x++) {
			SCOPED_TRACE(testing::Message() << x << "," << y);
			// Rows come first in the picture. A '.' must come out as plain 194 grey although its
			// alpha is 0, so just three bytes of each pixel are compared.
			const rgb_color want = picture[y][x] == '#' ? digit : background;
			const std::vector<uint8> rgb = {want.red, want.green, want.blue};
			EXPECT_EQ(std::vector<uint8>(windowPng.PixelAt(x, y), windowPng.PixelAt(x, y) + 3),
			          rgb);
			// The window's corner is at (20, 30) on the screen, so picture pixel (3, 2) is found
			// at (23, 32).
			EXPECT_EQ(std::vector<uint8>(screenPng.PixelAt(20 + x, 30 + y),
			                             screenPng.PixelAt(20 + x, 30 + y) + 3),
			          rgb);
		}
	}
	remove(windowPath.c_str());
	remove(screenPath.c_str());
	// Has to come before the end of the test, where the bitmap that the window's view points to is
	// destroyed.
	QuitWindow(window);
}

} // namespace
