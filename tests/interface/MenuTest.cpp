// Menus as data: ownership of items and submenus, marks in radio mode, the
// superitem's label, lookups, targets and what an invoked item sends.
#include <Invoker.h>
#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>

#include <gtest/gtest.h>

#include <ClockFixture.h>

#include "MessageTarget.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Counts its own deletion, to show who deletes what.
class CountedItem : public BMenuItem
{
public:
	// The counter belongs to the test and must outlive the item, whose destructor writes to it.
	CountedItem(const char* label, int32* deleted) : BMenuItem(label, nullptr), mDeleted(deleted) {}
	~CountedItem() override { (*mDeleted)++; }

private:
	int32* mDeleted;
};

// Does the same for menus, so a submenu's deletion is counted apart from that of the items.
class CountedMenu : public BMenu
{
public:
	CountedMenu(const char* name, int32* deleted) : BMenu(name), mDeleted(deleted) {}
	~CountedMenu() override { (*mDeleted)++; }

private:
	int32* mDeleted;
};

// Adds a message target to the clock fixture, so a test can set the time and then compare the time
// stamp of a sent message exactly.
class MenuTest : public ClockFixture
{
protected:
	std::vector<BMessage> Delivered() const { return mTarget.Delivered(); }

	MessageTarget mTarget;
	BLooper* mLooper = mTarget.Looper();
	RecordingHandler* mHandler = mTarget.Handler();
};

// Lists the marked items of this menu alone, in index order; submenus are not searched.
std::vector<std::string> marked_labels(BMenu& menu)
{
	std::vector<std::string> labels;
	for (int32 index = 0; index < menu.CountItems(); index++) {
		if (menu.ItemAt(index)->IsMarked())
			labels.push_back(menu.ItemAt(index)->Label());
	}
	return labels;
}

TEST_F(MenuTest, MenuDeletesItsItemsAndThroughThemItsSubmenus)
{
	int32 itemsDeleted = 0;
	int32 menusDeleted = 0;
	auto* top = new BMenu("top");
	auto* sub = new CountedMenu("Sub", &menusDeleted);
	sub->AddItem(new CountedItem("deep", &itemsDeleted));
	ASSERT_TRUE(top->AddItem(new CountedItem("first", &itemsDeleted)));
	// Adding a menu wraps it in a new item that takes the menu's name as its label.
	ASSERT_TRUE(top->AddItem(sub));
	ASSERT_TRUE(top->AddSeparatorItem());

	EXPECT_EQ(top->CountItems(), 3);
	EXPECT_STREQ(top->ItemAt(1)->Label(), "Sub");
	EXPECT_EQ(top->SubmenuAt(1), sub);
	EXPECT_EQ(top->SubmenuAt(0), nullptr);
	EXPECT_EQ(sub->Supermenu(), top);
	EXPECT_EQ(sub->Superitem(), top->ItemAt(1));
	EXPECT_NE(dynamic_cast<BSeparatorItem*>(top->ItemAt(2)), nullptr);

	delete top;
	// Counts "deep" and "first"; the item that wraps the submenu is a plain BMenuItem and does not
	// count.
	EXPECT_EQ(itemsDeleted, 2);
	EXPECT_EQ(menusDeleted, 1);
}

TEST_F(MenuTest, AnItemBelongsToOneMenuAndLeavesItWhenRemovedOrDeleted)
{
	BMenu first("first");
	BMenu second("second");
	auto* item = new BMenuItem("shared", nullptr);
	ASSERT_TRUE(first.AddItem(item));
	// The item already has a menu. If a second one took it too, both would delete it.
	EXPECT_FALSE(second.AddItem(item));
	// The cast chooses between the overloads for items and for menus.
	EXPECT_FALSE(first.AddItem(static_cast<BMenuItem*>(nullptr)));
	EXPECT_EQ(item->Menu(), &first);

	ASSERT_TRUE(first.AddItem(new BMenuItem("front", nullptr), 0));
	EXPECT_EQ(first.IndexOf(item), 1);
	// Removing an item hands it back to the caller, who then owns it and may add it elsewhere.
	EXPECT_EQ(first.RemoveItem(1), item);
	EXPECT_EQ(item->Menu(), nullptr);
	ASSERT_TRUE(second.AddItem(item));

	// A deleted item takes itself out of its menu; otherwise the menu would delete it again at the
	// end of the test.
	delete item;
	EXPECT_EQ(second.CountItems(), 0);
}

TEST_F(MenuTest, RadioModeKeepsOneItemMarkedInItsOwnMenuOnly)
{
	struct Case
	{
		bool radio;
		std::vector<std::string> marked;
	};
	// Marking "a" and then "c" leaves just "c" in radio mode and both without it.
	const Case cases[] = {
	    {true, {"c"}},
	    {false, {"a", "c"}},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.radio ? "radio" : "not radio");
		BMenu menu("menu");
		menu.SetRadioMode(test.radio);
		auto* sub = new BMenu("sub");
		sub->AddItem(new BMenuItem("inner", nullptr));
		// Marked before the outer items are, to show that marking those leaves a submenu's mark
		// alone.
		sub->ItemAt(0)->SetMarked(true);
		for (const char* label : {"a", "b", "c"})
			menu.AddItem(new BMenuItem(label, nullptr));
		menu.AddItem(sub);
		menu.ItemAt(0)->SetMarked(true);
		menu.ItemAt(2)->SetMarked(true);

		EXPECT_EQ(marked_labels(menu), test.marked);
		// FindMarked() returns the first marked item, so without radio mode it finds "a" at index
		// 0.
		EXPECT_EQ(menu.FindMarked(), menu.ItemAt(test.radio ? 2 : 0));
		EXPECT_TRUE(sub->ItemAt(0)->IsMarked());
	}
}

TEST_F(MenuTest, RadioModeAndLabelFromMarkedAreSetEachOnItsOwn)
{
	struct Case
	{
		bool radio;
		bool labelFromMarked;
	};
	// All four combinations, so neither setting can switch the other on or off.
	const Case cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
	for (const Case& test : cases) {
		SCOPED_TRACE(std::to_string(test.radio) + " " + std::to_string(test.labelFromMarked));
		BPopUpMenu menu("popup", test.radio, test.labelFromMarked);
		EXPECT_EQ(menu.IsRadioMode(), test.radio);
		EXPECT_EQ(menu.IsLabelFromMarked(), test.labelFromMarked);
	}
	BPopUpMenu defaults("defaults");
	EXPECT_TRUE(defaults.IsRadioMode());
	EXPECT_TRUE(defaults.IsLabelFromMarked());
	EXPECT_EQ(defaults.Layout(), B_ITEMS_IN_COLUMN);
	EXPECT_FALSE(defaults.AsyncAutoDestruct());
}

TEST_F(MenuTest, LabelFromMarkedGivesTheSuperitemTheMarkedLabel)
{
	BMenu top("top");
	auto* sub = new BMenu("Position");
	sub->SetLabelFromMarked(true);
	sub->AddItem(new BMenuItem("Deskbar", nullptr));
	sub->AddItem(new BMenuItem("Popup", nullptr));
	// Marked before the submenu has a superitem, so the label must be taken over when the submenu
	// is added.
	sub->ItemAt(1)->SetMarked(true);
	top.AddItem(sub);
	EXPECT_STREQ(top.ItemAt(0)->Label(), "Popup");

	// A mark moved later must reach the superitem as well, without another call.
	sub->ItemAt(0)->SetMarked(true);
	EXPECT_STREQ(top.ItemAt(0)->Label(), "Deskbar");
}

TEST_F(MenuTest, FindItemSearchesSubmenusFindMarkedDoesNot)
{
	BMenu top("top");
	auto* sub = new BMenu("Sub");
	sub->AddItem(new BMenuItem("Deep", new BMessage('deep')));
	// Marked so that FindMarked() on the top menu has something to overlook.
	sub->ItemAt(0)->SetMarked(true);
	top.AddItem(new BMenuItem("Shallow", new BMessage('shal')));
	top.AddSeparatorItem();
	top.AddItem(sub);

	EXPECT_EQ(top.FindItem("Deep"), sub->ItemAt(0));
	// A submenu's own item can be found by its label, just like the items inside it.
	EXPECT_EQ(top.FindItem("Sub"), top.ItemAt(2));
	EXPECT_EQ(top.FindItem('deep'), sub->ItemAt(0));
	EXPECT_EQ(top.FindItem('shal'), top.ItemAt(0));
	EXPECT_EQ(top.FindItem("Missing"), nullptr);
	EXPECT_EQ(top.FindItem(""), nullptr);
	EXPECT_EQ(top.FindItem('none'), nullptr);
	EXPECT_EQ(top.FindMarked(), nullptr);
	// The index is that of the item that holds the submenu.
	EXPECT_EQ(top.IndexOf(sub), 2);
}

TEST_F(MenuTest, SetTargetForItemsTargetsDirectItemsOnly)
{
	BMenu top("top");
	auto* sub = new BMenu("Sub");
	sub->AddItem(new BMenuItem("Deep", new BMessage('deep')));
	top.AddItem(new BMenuItem("Shallow", new BMessage('shal')));
	top.AddItem(sub);
	ASSERT_EQ(top.SetTargetForItems(mHandler), B_OK);
	// Added after the call, so it has no target until SetTargetForItems() is called again.
	top.AddItem(new BMenuItem("Later", new BMessage('late')));

	EXPECT_EQ(top.ItemAt(0)->Target(), mHandler);
	EXPECT_EQ(top.ItemAt(1)->Target(), mHandler);
	// The item that opens the submenu is targeted, but the items inside are not.
	EXPECT_EQ(sub->ItemAt(0)->Target(), nullptr);
	EXPECT_FALSE(top.ItemAt(2)->Messenger().IsValid());
	EXPECT_EQ(top.SetTargetForItems(BMessenger(mHandler)), B_OK);
	EXPECT_EQ(top.ItemAt(2)->Target(), mHandler);
}

TEST_F(MenuTest, InvokeSendsACopyWithWhenSourceAndIndex)
{
	BMenu menu("menu");
	menu.SetRadioMode(true);
	auto* message = new BMessage('tmpp');
	message->AddInt32("SensorIndex", 2);
	// This item has no message and starts out marked, so the invocation below has a mark to move.
	menu.AddItem(new BMenuItem("first", nullptr));
	menu.ItemAt(0)->SetMarked(true);
	menu.AddItem(new BMenuItem("second", message));
	BMenuItem* item = menu.ItemAt(1);
	item->SetTarget(mHandler);
	// Moves the clock on, so that the time sent cannot be mistaken for the initial 0 of "when".
	clock().Advance(1234);
	const bigtime_t now = system_time();

	ASSERT_EQ(item->Invoke(), B_OK);
	// Kept in a local, because "sent" below refers to an element of it.
	std::vector<BMessage> delivered = Delivered();
	ASSERT_EQ(delivered.size(), 1u);
	const BMessage& sent = delivered[0];
	int32 index = -1;
	int64 when = 0;
	const void* source = nullptr;
	int32 sensorIndex = -1;
	EXPECT_EQ(sent.what, static_cast<uint32>('tmpp'));
	EXPECT_EQ(sent.FindInt32("index", &index), B_OK);
	EXPECT_EQ(index, 1);
	EXPECT_EQ(sent.FindInt64("when", &when), B_OK);
	EXPECT_EQ(when, now);
	EXPECT_EQ(sent.FindPointer("source", const_cast<void**>(&source)), B_OK);
	// The source is the item itself, not its menu, and travels as a bare pointer.
	EXPECT_EQ(source, item);
	EXPECT_EQ(sent.FindInt32("SensorIndex", &sensorIndex), B_OK);
	EXPECT_EQ(sensorIndex, 2);
	// The item's own message stays as it was, and the radio menu moved its mark.
	int32 ownIndex = -1;
	// The extra fields go into the copy that is sent. If they were added to the item's own
	// message, they would pile up with each invocation.
	EXPECT_EQ(item->Message()->FindInt32("index", &ownIndex), B_NAME_NOT_FOUND);
	EXPECT_EQ(marked_labels(menu), std::vector<std::string>{"second"});
}

TEST_F(MenuTest, DisabledItemsSeparatorsAndItemsWithoutMessagesSendNothing)
{
	BMenu menu("menu");
	menu.AddItem(new BMenuItem("disabled", new BMessage('dis_')));
	menu.AddItem(new BMenuItem("no message", nullptr));
	menu.AddSeparatorItem();
	menu.ItemAt(0)->SetEnabled(false);
	// A separator stays disabled even when asked otherwise, as the checks below show.
	menu.ItemAt(2)->SetEnabled(true);
	menu.SetTargetForItems(mHandler);

	EXPECT_FALSE(menu.ItemAt(0)->IsEnabled());
	// The two failures differ: a disabled item gives B_ERROR, while an enabled one without a
	// message gives B_BAD_VALUE.
	EXPECT_EQ(menu.ItemAt(0)->Invoke(), B_ERROR);
	EXPECT_EQ(menu.ItemAt(1)->Invoke(), B_BAD_VALUE);
	EXPECT_FALSE(menu.ItemAt(2)->IsEnabled());
	EXPECT_EQ(menu.ItemAt(2)->Invoke(), B_ERROR);

	auto* sub = new BMenu("sub");
	sub->AddItem(new BMenuItem("inner", new BMessage('innr')));
	menu.AddItem(sub);
	// An item counts as enabled only if the menus above it are too, so this also disables "inner",
	// whose own menu was left alone.
	menu.SetEnabled(false);
	EXPECT_FALSE(menu.ItemAt(1)->IsEnabled());
	EXPECT_FALSE(sub->ItemAt(0)->IsEnabled());
	EXPECT_TRUE(Delivered().empty());
}

TEST_F(MenuTest, InvokerOwnsItsMessageAndFailsOnceItsTargetIsGone)
{
	auto* handler = new RecordingHandler();
	// A looper must be locked while handlers are added or removed.
	ASSERT_TRUE(mLooper->Lock());
	mLooper->AddHandler(handler);
	mLooper->Unlock();
	BInvoker invoker(new BMessage('frst'), handler);
	EXPECT_EQ(invoker.Command(), static_cast<uint32>('frst'));
	// The invoker deletes the message it held, so the first one must not be used or deleted here.
	invoker.SetMessage(new BMessage('scnd'));
	EXPECT_EQ(invoker.Command(), static_cast<uint32>('scnd'));
	EXPECT_EQ(invoker.Target(), handler);
	ASSERT_EQ(invoker.Invoke(), B_OK);
	// Invoke() only posts the message; the handler gets it on the looper's thread.
	BPrivate::wait_for_looper_idle(mLooper);
	ASSERT_EQ(handler->Received().size(), 1u);
	EXPECT_EQ(handler->Received()[0].what, static_cast<uint32>('scnd'));

	ASSERT_TRUE(mLooper->Lock());
	// The handler leaves its looper before it is deleted, so the looper keeps no pointer to it.
	mLooper->RemoveHandler(handler);
	mLooper->Unlock();
	delete handler;
	EXPECT_NE(invoker.Invoke(), B_OK);
	// Without a message the command is 0, and invoking fails for that reason even though the
	// target is gone as well.
	invoker.SetMessage(nullptr);
	EXPECT_EQ(invoker.Command(), 0u);
	EXPECT_EQ(invoker.Invoke(), B_BAD_VALUE);

	BHandler loose("in no looper");
	// A handler outside any looper has nowhere to receive messages, so it is refused and leaves
	// the invoker without a valid target.
	EXPECT_EQ(invoker.SetTarget(&loose), B_BAD_VALUE);
	EXPECT_FALSE(invoker.Messenger().IsValid());
}

} // namespace
