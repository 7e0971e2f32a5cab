// Views on their own and in bitmaps: the tree and its hooks, frames and
// coordinates, archives, and drawing through a view attached to a bitmap.
#include <Bitmap.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <Pixels.h>

#include <string>
#include <vector>

#include "WindowTestSupport.h"

namespace {

constexpr rgb_color kRed = {255, 0, 0, 255};
// What an untouched pixel of a new 32-bit bitmap is expected to hold.
constexpr rgb_color kClear = {0, 0, 0, 0};

// Logs its tree hooks, and its own end.
class HookView : public BView
{
public:
	// The log belongs to the test and must outlive the view, whose destructor still writes to it.
	HookView(BRect frame, const char* name, std::vector<std::string>* log)
	    : BView(frame, name, B_FOLLOW_NONE, 0), mLog(log)
	{
	}
	// Name() still works here because the BView part is destroyed after this body has run.
	~HookView() override { mLog->push_back(std::string(Name()) + " deleted"); }

	void AttachedToWindow() override
	{
		// Notes a missing window, so the expected logs also prove that Window() is already set
		// when the hook runs.
		mLog->push_back(std::string(Name()) + " attached" + (Window() ? "" : " (no window)"));
	}
	void AllAttached() override { mLog->push_back(std::string(Name()) + " all attached"); }
	void DetachedFromWindow() override { mLog->push_back(std::string(Name()) + " detached"); }

private:
	std::vector<std::string>* mLog;
};

using ViewTest = ScreenFixture;

TEST_F(ViewTest, ATreeAttachesTopDownAndFinishesBottomUp)
{
	std::vector<std::string> log;
	BWindow* window = new BWindow(BRect(100, 50, 149, 89), "tree", B_TITLED_WINDOW, 0);
	HookView* parent = new HookView(BRect(5, 5, 40, 30), "parent", &log);
	HookView* child = new HookView(BRect(10, 20, 19, 25), "child", &log);
	// Joining two views outside a window calls no hooks, so the log is still empty.
	parent->AddChild(child);
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(child->Parent(), parent);

	window->AddChild(parent);
	// AttachedToWindow goes from parent to child, while AllAttached returns from child to parent,
	// so a parent's AllAttached can count on finished children.
	EXPECT_EQ(log, (std::vector<std::string>{"parent attached", "child attached",
	                                         "child all attached", "parent all attached"}));
	// Directly in a window, a view has no parent of its own.
	EXPECT_EQ(parent->Parent(), nullptr);
	EXPECT_EQ(child->Window(), window);
	EXPECT_EQ(window->FindView("child"), child);
	// Minus the parent's (5, 5) this is (11, 22), inside the child's frame (10, 20, 19, 25). The
	// point (1, 1) below lies outside the parent and finds nothing.
	EXPECT_EQ(window->FindView(BPoint(16, 27)), child);
	EXPECT_EQ(window->FindView(BPoint(1, 1)), nullptr);

	// Adds the offsets of child, parent and window: x is 1 + 10 + 5 + 100 = 116 and y is 2 + 20 +
	// 5 + 50 = 77.
	EXPECT_EQ(child->ConvertToScreen(BPoint(1, 2)), BPoint(116, 77));
	EXPECT_EQ(child->ConvertFromScreen(BPoint(116, 77)), BPoint(1, 2));
	EXPECT_EQ(child->ConvertToScreen(BRect(0, 0, 9, 5)), BRect(115, 75, 124, 80));
	EXPECT_EQ(child->ConvertToParent(BPoint(0, 0)), BPoint(10, 20));

	log.clear();
	EXPECT_TRUE(parent->RemoveSelf());
	// Detaching runs from parent to child too, and the whole subtree loses its window.
	EXPECT_EQ(log, (std::vector<std::string>{"parent detached", "child detached"}));
	EXPECT_EQ(child->Window(), nullptr);
	// A view that is no longer attached has nothing to be removed from, so a second call reports
	// false.
	EXPECT_FALSE(parent->RemoveSelf());
	// Puts the tree back so that the window owns it again and deletes it; otherwise the test would
	// have to.
	window->AddChild(parent);

	// The window's end deletes the views it still holds.
	log.clear();
	window->Quit();
	// The parent's line comes before the child's because the subclass destructor logs first and
	// the children go in the BView destructor after it.
	EXPECT_EQ(log, (std::vector<std::string>{"parent detached", "child detached", "parent deleted",
	                                         "child deleted"}));
}

TEST_F(ViewTest, ChildrenFollowTheirWindowByResizingMode)
{
	struct Case
	{
		// Horizontal and vertical follow flags combined.
		uint32 mode;
		BRect expected;
	};
	// The window grows by 20 x 10 from 100 x 60; every child starts at
	// (10, 10, 29, 19).
	const Case cases[] = {
	    {B_FOLLOW_NONE, BRect(10, 10, 29, 19)},
	    {B_FOLLOW_LEFT | B_FOLLOW_TOP, BRect(10, 10, 29, 19)},
	    {B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, BRect(30, 20, 49, 29)},
	    {B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM, BRect(10, 10, 49, 29)},
	    {B_FOLLOW_ALL_SIDES, BRect(10, 10, 49, 29)},
	    {B_FOLLOW_H_CENTER | B_FOLLOW_V_CENTER, BRect(20, 15, 39, 24)},
	};
	BWindow* window = new BWindow(BRect(0, 0, 99, 59), "resize", B_TITLED_WINDOW, 0);
	std::vector<BView*> views;
	for (const Case& test : cases) {
		views.push_back(new BView(BRect(10, 10, 29, 19), "child", test.mode, 0));
		window->AddChild(views.back());
	}
	// Right and bottom followers move by the full growth, 10 + 20 = 30 and 10 + 10 = 20. Centred
	// ones move by half of it, to 20 and 15. Views that follow both sides keep their left top and
	// stretch, from 29 to 49 across.
	window->ResizeBy(20, 10);
	EXPECT_EQ(window->Bounds(), BRect(0, 0, 119, 69));
	for (size_t i = 0; i < std::size(cases); i++) {
		SCOPED_TRACE(cases[i].mode);
		// views was filled in the order of cases, so the same index pairs a view with its
		// expectation.
		EXPECT_EQ(views[i]->Frame(), cases[i].expected);
	}
	window->Quit();
}

TEST_F(ViewTest, AnArchiveKeepsStateAndChildrenWhenDeep)
{
	BView view(BRect(1, 2, 30, 40), "archived", B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS);
	view.SetHighColor(1, 2, 3, 4);
	view.SetLowColor(5, 6, 7, 8);
	view.SetViewColor(B_TRANSPARENT_COLOR);
	view.SetDrawingMode(B_OP_ALPHA);
	view.SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
	view.SetFontSize(10);
	view.SetPenSize(3);
	view.MovePenTo(4, 5);
	// The child is on the heap because its parent deletes it, while the parent itself lives on the
	// stack.
	view.AddChild(new BView(BRect(0, 0, 5, 5), "inner", B_FOLLOW_NONE, 0));

	BMessage deep;
	ASSERT_EQ(view.Archive(&deep), B_OK);
	int32 color = 0;
	ASSERT_EQ(deep.FindInt32("_color", 0, &color), B_OK);
	// A colour is packed with red in the top byte and alpha in the lowest, so (1, 2, 3, 4) is
	// 0x01020304. The message stores a signed value, hence the cast.
	EXPECT_EQ(static_cast<uint32>(color), 0x01020304u);
	// The entries are in the order high, low, view; index 2 is the view colour.
	ASSERT_EQ(deep.FindInt32("_color", 2, &color), B_OK);
	EXPECT_EQ(static_cast<uint32>(color), 0x77747700u);

	// Builds the object from the class name in the archive. The caller owns it, and the cast
	// yields null if it is not a BView.
	std::unique_ptr<BView> copy(dynamic_cast<BView*>(instantiate_object(&deep)));
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy->Name(), "archived");
	EXPECT_EQ(copy->Frame(), BRect(1, 2, 30, 40));
	EXPECT_EQ(copy->ResizingMode(), uint32(B_FOLLOW_ALL_SIDES));
	EXPECT_EQ(copy->Flags(), uint32(B_WILL_DRAW | B_FRAME_EVENTS));
	EXPECT_EQ(copy->HighColor(), (rgb_color{1, 2, 3, 4}));
	EXPECT_EQ(copy->LowColor(), (rgb_color{5, 6, 7, 8}));
	EXPECT_EQ(copy->ViewColor(), B_TRANSPARENT_COLOR);
	EXPECT_EQ(copy->DrawingMode(), B_OP_ALPHA);
	source_alpha sourceAlpha;
	alpha_function alphaFunction;
	copy->GetBlendingMode(&sourceAlpha, &alphaFunction);
	EXPECT_EQ(alphaFunction, B_ALPHA_COMPOSITE);
	BFont font;
	copy->GetFont(&font);
	EXPECT_EQ(font.Size(), 10);
	EXPECT_EQ(copy->PenSize(), 3);
	EXPECT_EQ(copy->PenLocation(), BPoint(4, 5));
	ASSERT_EQ(copy->CountChildren(), 1);
	EXPECT_STREQ(copy->ChildAt(0)->Name(), "inner");

	BMessage shallow;
	// False asks for an archive without the children.
	ASSERT_EQ(view.Archive(&shallow, false), B_OK);
	EXPECT_FALSE(shallow.HasMessage("_views"));
	// A fresh view archives no drawing state beyond its colours.
	BMessage plain;
	ASSERT_EQ(BView(BRect(0, 0, 1, 1), "plain", 0, 0).Archive(&plain), B_OK);
	EXPECT_FALSE(plain.HasInt32("_dmod") || plain.HasInt16("_blend") || plain.HasFloat("_fflt"));
}

TEST_F(ViewTest, ABadArchiveGivesADefaultViewNotACrash)
{
	BMessage archive;
	archive.AddString("class", "BView");
	// No drawing mode has this value, and the 7s below are no blending values either. The view
	// must fall back to its defaults for both.
	archive.AddInt32("_dmod", 99);
	archive.AddInt16("_blend", 7);
	archive.AddInt16("_blend", 7);
	// AddMessage stores a copy of the archive as it is now, before it has a child entry. The
	// nesting is therefore one level deep, and the view gets exactly one child.
	archive.AddMessage("_views", &archive);
	BView view(&archive);
	EXPECT_EQ(view.DrawingMode(), B_OP_COPY);
	source_alpha sourceAlpha;
	alpha_function alphaFunction;
	view.GetBlendingMode(&sourceAlpha, &alphaFunction);
	EXPECT_EQ(sourceAlpha, B_PIXEL_ALPHA);
	EXPECT_EQ(alphaFunction, B_ALPHA_OVERLAY);
	EXPECT_EQ(view.CountChildren(), 1);
	EXPECT_EQ(BView::Instantiate(nullptr), nullptr);
}

// Drawing in a bitmap: at the view's place, never outside it or its parent.
TEST_F(ViewTest, DrawingInABitmapLandsInsideTheViewOnly)
{
	// The last argument lets the bitmap accept views. It is 8 by 5 pixels.
	BBitmap bitmap(BRect(0, 0, 7, 4), B_RGBA32, true);
	BView* outer = new BView(BRect(1, 1, 5, 3), "outer", B_FOLLOW_NONE, 0);
	BView* inner = new BView(BRect(2, 1, 9, 9), "inner", B_FOLLOW_NONE, 0);
	bitmap.AddChild(outer);
	// Drawing through an attached view needs the bitmap's lock, which is held until Sync has
	// returned.
	ASSERT_TRUE(bitmap.Lock());
	outer->AddChild(inner);
	inner->SetHighColor(kRed);
	// The inner view starts at (1 + 2, 1 + 1) = (3, 2) in the bitmap. It would reach beyond its
	// parent, which ends at (5, 3), so only columns 3 to 5 of rows 2 and 3 turn red.
	inner->FillRect(BRect(-5, -5, 50, 50));
	// Drawing may be buffered, so it has to be flushed before the pixels are read.
	inner->Sync();
	bitmap.Unlock();

	EXPECT_TRUE(pixels::PictureEquals(bitmap, 0, 0,
	                                  {"........", "........", "...###..", "...###..", "........"},
	                                  {{'.', kClear}, {'#', kRed}}));
	EXPECT_EQ(bitmap.CountChildren(), 1);
	EXPECT_EQ(bitmap.ChildAt(0), outer);
	EXPECT_EQ(bitmap.FindView("inner"), inner);
	// A view in a bitmap reports a window too, although none was created here.
	EXPECT_NE(outer->Window(), nullptr);
}

// A constraint in view coordinates limits drawing until it is lifted.
TEST_F(ViewTest, AClippingConstraintLimitsDrawingUntilLifted)
{
	BBitmap bitmap(BRect(0, 0, 7, 3), B_RGBA32, true);
	BView* view = new BView(BRect(1, 0, 7, 3), "view", B_FOLLOW_NONE, 0);
	bitmap.AddChild(view);
	ASSERT_TRUE(bitmap.Lock());
	// The view starts at column 1, so this region covers columns 2 and 3 of rows 1 and 2 in the
	// bitmap.
	BRegion region(BRect(1, 1, 2, 2));
	view->ConstrainClippingRegion(&region);
	view->SetHighColor(kRed);
	view->FillRect(BRect(0, 0, 50, 50));
	// Null lifts the constraint. The blue fill that follows lies outside the old region, so it
	// shows only if that worked.
	view->ConstrainClippingRegion(nullptr);
	view->SetHighColor(0, 0, 255);
	view->FillRect(BRect(5, 0, 6, 0));
	view->Sync();
	bitmap.Unlock();

	const rgb_color blue = {0, 0, 255, 255};
	EXPECT_TRUE(pixels::PictureEquals(bitmap, 0, 0,
	                                  {"......bb", "..##....", "..##....", "........"},
	                                  {{'.', kClear}, {'#', kRed}, {'b', blue}}));
}

TEST_F(ViewTest, TheBitmapOwnsItsViewsAndArchivesThem)
{
	// Declared outside the inner block because the views still write to it when the bitmap is
	// destroyed.
	std::vector<std::string> log;
	{
		BBitmap bitmap(BRect(0, 0, 3, 3), B_RGBA32, true);
		bitmap.AddChild(new HookView(BRect(0, 0, 3, 3), "kept", &log));
		BView* removed = new HookView(BRect(0, 0, 1, 1), "removed", &log);
		bitmap.AddChild(removed);
		EXPECT_TRUE(bitmap.RemoveChild(removed));
		// A removed view belongs to the caller again, so the bitmap's destructor won't delete it.
		delete removed;

		BMessage archive;
		ASSERT_EQ(bitmap.Archive(&archive), B_OK);
		BMessage child;
		ASSERT_EQ(archive.FindMessage("_views", &child), B_OK);
		const char* name = nullptr;
		EXPECT_EQ(child.FindString("_name", &name), B_OK);
		EXPECT_STREQ(name, "kept");
		// Only one child was archived, so the removed view left no trace.
		EXPECT_FALSE(archive.HasMessage("_views", 1));
		// Drops the attach lines and those of the removed view, leaving only what the bitmap's end
		// adds.
		log.clear();
	}
	EXPECT_EQ(log, (std::vector<std::string>{"kept detached", "kept deleted"}));
}

TEST_F(ViewTest, ABitmapThatRefusesViewsHasNoLock)
{
	BBitmap bitmap(BRect(0, 0, 3, 3), B_RGBA32);
	BView view(BRect(0, 0, 3, 3), "orphan", 0, 0);
	// The view can live on the stack only because this bitmap turns it down; one that accepts
	// views would delete it.
	bitmap.AddChild(&view);
	EXPECT_EQ(view.Window(), nullptr);
	EXPECT_EQ(bitmap.CountChildren(), 0);
	// Code that draws has to check the result of Lock, since here it fails and leaves nothing to
	// unlock.
	EXPECT_FALSE(bitmap.Lock());
	EXPECT_FALSE(bitmap.IsLocked());
}

TEST_F(ViewTest, DrawStringMovesThePenByTheStringsWidth)
{
	BBitmap bitmap(BRect(0, 0, 59, 19), B_RGBA32, true);
	BView* view = new BView(bitmap.Bounds(), "text", B_FOLLOW_NONE, 0);
	BView detached(bitmap.Bounds(), "detached", B_FOLLOW_NONE, 0);
	bitmap.AddChild(view);
	ASSERT_TRUE(bitmap.Lock());
	// The bytes c2 b0 are the UTF-8 degree sign, so the width is that of five characters, not six.
	const float width = view->StringWidth("45.5\xC2\xB0");
	EXPECT_GT(width, 0);
	view->DrawString("45.5\xC2\xB0", BPoint(3, 14));
	EXPECT_FLOAT_EQ(view->PenLocation().x, 3 + width);
	EXPECT_EQ(view->PenLocation().y, 14);
	bitmap.Unlock();
	// With no window and no bitmap there is nowhere to draw, yet the pen must advance by the same
	// width, so layout code can rely on it before attaching.
	detached.DrawString("45.5\xC2\xB0", BPoint(3, 14));
	EXPECT_FLOAT_EQ(detached.PenLocation().x, 3 + width);
}

} // namespace
