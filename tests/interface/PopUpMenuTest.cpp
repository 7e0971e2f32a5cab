// Pop-up menus on the headless screen: the windows of the open levels, the
// pointer and the keys that move through them, where they open, and what
// they send, return and delete when they close.
#include <Looper.h>
#include <MenuItem.h>
#include <PopUpMenu.h>

#include "MenuTracker.h"
#include "MessageTarget.h"
#include "WindowTestSupport.h"

#include <Pixels.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

using BPrivate::MenuTracker;
using pixels::PixelAt;

constexpr uint32 kPrimary = B_PRIMARY_MOUSE_BUTTON;
constexpr uint32 kSecondary = B_SECONDARY_MOUSE_BUTTON;

// Tells when the tracking thread deletes it.
class DeletionMenu : public BPopUpMenu
{
public:
	// The counter belongs to the test and must outlive the menu, which writes to it from its
	// destructor.
	DeletionMenu(std::atomic<int32>* deleted)
	    : BPopUpMenu("Test Menu", false, true), mDeleted(deleted)
	{
	}
	~DeletionMenu() override { (*mDeleted)++; }

private:
	// Atomic because the tracking thread increments it while the test's thread reads it.
	std::atomic<int32>* mDeleted;
};

class PopUpMenuTest : public ScreenFixture
{
protected:
	// Runs before the fixture's members are destroyed, so a menu that is still closing finds
	// mTarget's looper and handler alive.
	void TearDown() override
	{
		// Whatever a test left open closes, so no window outlives it.
		if (BPrivate::current_menu_tracker())
			server().TypeKey(0x01, "\x1b");
		BPrivate::wait_for_menus_to_settle();
	}

	// "Top" with One, a separator, Sub (holding Inner and Other), and a
	// disabled Off; every item targets the handler.
	BPopUpMenu* MakeMenu(BPopUpMenu* menu)
	{
		// Inner and Other get their target through their own menu. The later call on the top menu
		// is for the items that menu holds directly.
		auto* sub = new BMenu("Sub");
		sub->AddItem(new BMenuItem("Inner", new BMessage('innr')));
		sub->AddItem(new BMenuItem("Other", new BMessage('othr')));
		sub->SetTargetForItems(mHandler);
		// The tests address these items by index: 0 is One, 1 the separator, 2 Sub and 3 Off.
		menu->AddItem(new BMenuItem("One", new BMessage('one_')));
		menu->AddSeparatorItem();
		menu->AddItem(sub);
		menu->AddItem(new BMenuItem("Off", new BMessage('off_')));
		menu->ItemAt(3)->SetEnabled(false);
		menu->SetTargetForItems(mHandler);
		return menu;
	}

	// Holding the shared pointer keeps the tracker alive during the query, even if tracking ends
	// on its own thread meanwhile. With no tracker the list is empty, which the tests read as
	// closed.
	static std::vector<BMenu*> OpenMenus()
	{
		std::shared_ptr<MenuTracker> tracker = BPrivate::current_menu_tracker();
		return tracker ? tracker->OpenMenus() : std::vector<BMenu*>();
	}

	static BRect OnScreen(const BMenuItem* item)
	{
		std::shared_ptr<MenuTracker> tracker = BPrivate::current_menu_tracker();
		// Without a tracker this is the default, invalid rectangle, so callers need the menu to be
		// open before they aim at an item.
		return tracker ? tracker->ItemFrameOnScreen(item) : BRect();
	}

	static BPoint Centre(BRect frame)
	{
		// Floors to a whole pixel: a frame from 10 to 29 has its middle at 19.5 and gives 19.
		return BPoint(std::floor((frame.left + frame.right) / 2),
		              std::floor((frame.top + frame.bottom) / 2));
	}

	// Moves onto the item and waits as long as a person resting there.
	void Rest(const BMenuItem* item)
	{
		server().MovePointer(Centre(OnScreen(item)));
		// The move has to be handled before the clock advances, or the delay would pass before the
		// pointer is known to rest on the item. The second wait lets the submenu finish opening.
		BPrivate::wait_for_menus_to_settle();
		clock().Advance(MenuTracker::kSubmenuDelay);
		BPrivate::wait_for_menus_to_settle();
	}

	void Click(BPoint where)
	{
		server().MovePointer(where);
		server().PressButtons(kPrimary);
		server().ReleaseButtons(kPrimary);
		BPrivate::wait_for_menus_to_settle();
	}

	void Key(char key)
	{
		// TypeKey takes a string, so the single character needs a terminator.
		const char bytes[2] = {key, '\0'};
		server().TypeKey(0, bytes);
		BPrivate::wait_for_menus_to_settle();
	}

	// Waits for the target's looper to go idle, but not for the menus, so let those settle first.
	std::vector<uint32> Delivered() const { return mTarget.Commands(); }

	// Opens the menu asynchronously with the pointer at `where` and the
	// secondary button released there, as a context click does.
	void OpenByClick(BPopUpMenu* menu, BPoint where, BRect clickToOpen)
	{
		server().MovePointer(where);
		// The button goes down before Go and up after it, so tracking starts with the button held
		// and the release falls to the menu.
		server().PressButtons(kSecondary);
		// The arguments ask for messages to be delivered, for no forced opening, for the given
		// click area and for an asynchronous return.
		menu->Go(where, true, false, clickToOpen, true);
		server().ReleaseButtons(kSecondary);
		BPrivate::wait_for_menus_to_settle();
	}

	// Must be declared before mHandler, whose initialiser calls it.
	MessageTarget mTarget;
	RecordingHandler* mHandler = mTarget.Handler();
};

TEST_F(PopUpMenuTest, OpensAsABorderlessWindowAtThePointAndDrawsItsItems)
{
	std::atomic<int32> deleted = 0;
	BPopUpMenu* menu = MakeMenu(new DeletionMenu(&deleted));
	menu->ItemAt(0)->SetMarked(true);
	// Hands the menu to the tracking thread, which deletes it after closing. The test must not
	// delete it, nor use it once a choice is made.
	menu->SetAsyncAutoDestruct(true);
	OpenByClick(menu, BPoint(20, 10), BRect(15, 5, 25, 15));

	ASSERT_EQ(OpenMenus().size(), 1u);
	const BRect one = OnScreen(menu->ItemAt(0));
	EXPECT_EQ(menu->Window()->Frame().LeftTop(), BPoint(20, 10));
	EXPECT_STREQ(menu->Window()->Title(), "Test Menu");
	EXPECT_EQ(server().VisibleWindows().front(), menu->Window()->_ServerToken());

	server().MovePointer(Centre(one));
	BPrivate::wait_for_menus_to_settle();
	std::unique_ptr<BBitmap> shown = ShownPixels(menu->Window());
	const BRect oneFrame = menu->ItemAt(0)->Frame();
	const BRect offFrame = menu->ItemAt(3)->Frame();
	// The border, the highlighted row, an unselected row's background.
	EXPECT_EQ(PixelAt(*shown, 0, 0), rgb_color({112, 112, 112, 255}));
	// Both rows are sampled at the same spot, one pixel in from the right end of their top line,
	// so the two greys differ by the highlight.
	EXPECT_EQ(
	    PixelAt(*shown, static_cast<int32>(oneFrame.right) - 1, static_cast<int32>(oneFrame.top)),
	    rgb_color({168, 168, 168, 255}));
	EXPECT_EQ(
	    PixelAt(*shown, static_cast<int32>(offFrame.right) - 1, static_cast<int32>(offFrame.top)),
	    rgb_color({216, 216, 216, 255}));
	EXPECT_EQ(deleted, 0);

	server().PressButtons(kSecondary);
	BPrivate::wait_for_menus_to_settle();
	EXPECT_EQ(OpenMenus().size(), 1u) << "a press only; the release chooses";
	EXPECT_EQ(deleted, 0);
	server().ReleaseButtons(kSecondary);
	BPrivate::wait_for_menus_to_settle();
	EXPECT_EQ(Delivered(), std::vector<uint32>{'one_'});
	// Exactly one deletion, seen only after the wait; menu is a dangling pointer from here on.
	EXPECT_EQ(deleted, 1);
	EXPECT_TRUE(server().VisibleWindows().empty());
}

TEST_F(PopUpMenuTest, SubmenuOpensOnlyOnceThePointerRestsOnItsItem)
{
	std::atomic<int32> deleted = 0;
	BPopUpMenu* menu = MakeMenu(new DeletionMenu(&deleted));
	menu->SetAsyncAutoDestruct(true);
	OpenByClick(menu, BPoint(10, 10), BRect(5, 5, 15, 15));
	BMenuItem* subItem = menu->ItemAt(2);

	server().MovePointer(Centre(OnScreen(subItem)));
	BPrivate::wait_for_menus_to_settle();
	EXPECT_EQ(OpenMenus().size(), 1u);
	// Stops one tick short of the delay, then adds the last one, to pin the exact moment of
	// opening.
	clock().Advance(MenuTracker::kSubmenuDelay - 1);
	BPrivate::wait_for_menus_to_settle();
	EXPECT_EQ(OpenMenus().size(), 1u);
	clock().Advance(1);
	BPrivate::wait_for_menus_to_settle();
	ASSERT_EQ(OpenMenus().size(), 2u);
	BMenu* sub = subItem->Submenu();
	// Right edges are inclusive, so the next column is right + 1: the two windows touch without
	// overlapping.
	EXPECT_EQ(sub->Window()->Frame().left, menu->Window()->Frame().right + 1);

	// Back onto another item of the top menu: the submenu closes.
	server().MovePointer(Centre(OnScreen(menu->ItemAt(0))));
	BPrivate::wait_for_menus_to_settle();
	EXPECT_EQ(OpenMenus().size(), 1u);

	// Resting again must reopen the same submenu after it was closed. Its second item, Other, is
	// then clicked.
	Rest(subItem);
	Click(Centre(OnScreen(sub->ItemAt(1))));
	EXPECT_EQ(Delivered(), std::vector<uint32>{'othr'});
	EXPECT_EQ(deleted, 1);
}

TEST_F(PopUpMenuTest, SeparatorsAndDisabledItemsKeepTheMenuOpenAndSendNothing)
{
	// Without auto-destruct the menu stays the test's own, hence the delete at the end, after
	// tracking has closed it.
	BPopUpMenu* menu = MakeMenu(new BPopUpMenu("Top"));
	OpenByClick(menu, BPoint(10, 10), BRect(5, 5, 15, 15));
	Click(Centre(OnScreen(menu->ItemAt(1))));
	Click(Centre(OnScreen(menu->ItemAt(3))));
	EXPECT_EQ(OpenMenus().size(), 1u);
	Key(B_ESCAPE);
	EXPECT_TRUE(OpenMenus().empty());
	EXPECT_TRUE(Delivered().empty());
	delete menu;
}

TEST_F(PopUpMenuTest, TheOpeningReleaseKeepsItOpenOnlyInsideTheClickAreaOrSoon)
{
	struct Case
	{
		const char* name;
		BRect clickToOpen;
		// In microseconds: two seconds is late and a tenth of a second is soon.
		bigtime_t heldFor;
		bool stays;
	};
	const Case cases[] = {
	    {"inside the area", BRect(5, 5, 15, 15), 2000000, true},
	    {"outside, soon", BRect(), 100000, true},
	    {"outside, late", BRect(), 2000000, false},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.name);
		BPopUpMenu* menu = MakeMenu(new BPopUpMenu("Top"));
		server().MovePointer(BPoint(10, 10));
		server().PressButtons(kSecondary);
		// Opens at (12, 12) with the pointer at (10, 10), so the release falls on no item and
		// can't be taken as a choice.
		menu->Go(BPoint(12, 12), true, false, test.clickToOpen, true);
		BPrivate::wait_for_menus_to_settle();
		// The fake clock moves only after the menu has opened, so the whole time counts as holding
		// the button.
		clock().Advance(test.heldFor);
		server().ReleaseButtons(kSecondary);
		BPrivate::wait_for_menus_to_settle();
		// An empty BRect contains no point, so in the last two cases only the holding time
		// decides.
		EXPECT_EQ(OpenMenus().size(), test.stays ? 1u : 0u);
		// A click outside every menu closes it without a choice.
		Click(BPoint(190, 140));
		EXPECT_TRUE(OpenMenus().empty());
		delete menu;
	}
	EXPECT_TRUE(Delivered().empty());
}

TEST_F(PopUpMenuTest, KeysMoveThroughTheTreeAndReturnChooses)
{
	BPopUpMenu* menu = MakeMenu(new BPopUpMenu("Top"));
	menu->SetAsyncAutoDestruct(true);
	OpenByClick(menu, BPoint(10, 10), BRect(5, 5, 15, 15));

	Key(B_DOWN_ARROW);
	EXPECT_TRUE(menu->ItemAt(0)->IsSelected());
	// Down skips the separator; Up from the top wraps past the disabled Off.
	Key(B_DOWN_ARROW);
	EXPECT_TRUE(menu->ItemAt(2)->IsSelected());
	Key(B_DOWN_ARROW);
	// From Sub, Down passes the disabled Off and wraps to One.
	EXPECT_TRUE(menu->ItemAt(0)->IsSelected());
	Key(B_UP_ARROW);
	EXPECT_TRUE(menu->ItemAt(2)->IsSelected());
	Key(B_RIGHT_ARROW);
	ASSERT_EQ(OpenMenus().size(), 2u);
	BMenu* sub = menu->ItemAt(2)->Submenu();
	EXPECT_TRUE(sub->ItemAt(0)->IsSelected());
	Key(B_LEFT_ARROW);
	EXPECT_EQ(OpenMenus().size(), 1u);
	// Return on an item with a submenu opens that submenu and sends nothing. Its first item is
	// then selected, so one Down reaches Other.
	Key(B_RETURN);
	Key(B_DOWN_ARROW);
	EXPECT_TRUE(sub->ItemAt(1)->IsSelected());
	Key(B_RETURN);
	EXPECT_TRUE(OpenMenus().empty());
	EXPECT_EQ(Delivered(), std::vector<uint32>{'othr'});
}

TEST_F(PopUpMenuTest, MenusThatWouldLeaveTheScreenOpenTheOtherWay)
{
	BPopUpMenu* menu = MakeMenu(new BPopUpMenu("Top"));
	const BPoint corner(190, 140);
	OpenByClick(menu, corner, BRect(185, 135, 195, 145));
	const BRect top = menu->Window()->Frame();
	// The corner becomes the menu's bottom right instead of its top left, because there is too
	// little room to the right and below.
	EXPECT_EQ(top.right, corner.x);
	EXPECT_EQ(top.bottom, corner.y);

	Rest(menu->ItemAt(2));
	ASSERT_EQ(OpenMenus().size(), 2u);
	const BRect sub = menu->ItemAt(2)->Submenu()->Window()->Frame();
	// The submenu opens on the left, its last column directly beside the menu's first.
	EXPECT_EQ(sub.right, top.left - 1);
	EXPECT_GE(sub.left, 0);
	EXPECT_LE(sub.bottom, kScreenHeight - 1);
	Key(B_ESCAPE);
	delete menu;
}

TEST_F(PopUpMenuTest, SynchronousGoReturnsTheChosenItemWithoutInvokingIt)
{
	BPopUpMenu* menu = MakeMenu(new BPopUpMenu("Top"));
	std::atomic<BMenuItem*> chosen = nullptr;
	std::atomic<bool> returned = false;
	// A synchronous Go blocks until the menu closes, so it needs a thread of its own while the
	// test moves the pointer.
	std::thread caller([&] {
		// False asks Go to return the item without sending its message; true opens the menu
		// although no button is held.
		chosen = menu->Go(BPoint(10, 10), false, true);
		returned = true;
	});
	// The caller may not have reached Go yet, so the test polls until a tracker exists.
	while (!BPrivate::current_menu_tracker())
		std::this_thread::yield();
	BPrivate::wait_for_menus_to_settle();
	EXPECT_FALSE(returned);
	Click(Centre(OnScreen(menu->ItemAt(0))));
	// Joining first makes sure that chosen has been stored before it is compared.
	caller.join();
	EXPECT_EQ(chosen, menu->ItemAt(0));
	EXPECT_TRUE(Delivered().empty());
	delete menu;
}

} // namespace
