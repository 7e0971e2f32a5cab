// A small Deskbar item for the host's tests: a plain view that archives
// itself, and notes what the host did with it.
#include "TestItemObservations.h"

#include <Alert.h>
#include <Archivable.h>
#include <Deskbar.h>
#include <Entry.h>
#include <Invoker.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Roster.h>
#include <TypeConstants.h>
#include <View.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>

// The twin module is this item under another class name, with a view of the
// same name: instantiation must not find this one's class in its place.
#ifndef TEST_ITEM_CLASS
#define TEST_ITEM_CLASS TestItemView
#endif
#define TEST_ITEM_STRING(name) #name
#define TEST_ITEM_NAME_OF(name) TEST_ITEM_STRING(name)

namespace {

std::mutex sLock;
TestItemObservations sSeen;

} // namespace

// Outside any namespace: the archive names the class, and instantiation finds
// its Instantiate among the module's symbols by that name.
class TEST_ITEM_CLASS : public BView
{
public:
	TEST_ITEM_CLASS()
	    : BView(BRect(0, 0, kTestItemWidth - 1, kTestItemHeight - 1), kTestItemName,
	            B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW)
	{
		SetViewColor(0, 0, 255);
		std::lock_guard guard(sLock);
		sSeen.liveViews++;
	}

	explicit TEST_ITEM_CLASS(BMessage* archive) : BView(archive)
	{
		std::lock_guard guard(sLock);
		sSeen.liveViews++;
		sSeen.archiveConstructions++;
	}

	~TEST_ITEM_CLASS() override
	{
		std::lock_guard guard(sLock);
		sSeen.liveViews--;
	}

	static BArchivable* Instantiate(BMessage* archive);

	status_t Archive(BMessage* archive, bool deep) const override
	{
		status_t status = BView::Archive(archive, deep);
		if (status == B_OK)
			status = archive->AddString("add_on", kTestItemSignature);
		return status;
	}

	void AttachedToWindow() override
	{
		entry_ref ref;
		const status_t found = be_roster->FindApp(kTestItemSignature, &ref);
		BDeskbar deskbar;
		const BRect frame = deskbar.Frame();
		const deskbar_location location = deskbar.Location();

		std::lock_guard guard(sLock);
		sSeen.attachThread = find_thread(nullptr);
		sSeen.parentLowColor = Parent()->LowColor();
		sSeen.findAppStatus = found;
		sSeen.deskbarFrame = frame;
		sSeen.deskbarLocation = location;
#ifdef TEST_ITEM_HOLDS_THE_TRAY
		Looper()->PostMessage(kTestItemHoldTheTray, this);
#endif
	}

	// A secondary click opens a menu the way a tray item does: First, a
	// separator, Sub (Inner, a marked Other, a disabled Grey), Ask.
	void MouseDown(BPoint where) override
	{
		uint32 buttons = 0;
		GetMouse(&where, &buttons, true);
		if (buttons != B_SECONDARY_MOUSE_BUTTON)
			return;
		auto* sub = new BMenu("Sub");
		sub->AddItem(new BMenuItem("Inner", new BMessage(kTestItemInner)));
		sub->AddItem(new BMenuItem("Other", new BMessage('toth')));
		sub->AddItem(new BMenuItem("Grey", new BMessage('tgry')));
		sub->ItemAt(1)->SetMarked(true);
		sub->ItemAt(2)->SetEnabled(false);
		sub->SetTargetForItems(this);
		auto* menu = new BPopUpMenu("TestMenu", false, false);
		menu->AddItem(new BMenuItem("First", new BMessage(kTestItemFirst)));
		menu->AddSeparatorItem();
		menu->AddItem(sub);
		menu->AddItem(new BMenuItem("Ask", new BMessage(kTestItemAsk)));
		menu->SetTargetForItems(this);
		menu->SetAsyncAutoDestruct(true);
		menu->Go(ConvertToScreen(where), true, false, ConvertToScreen(Bounds()), true);
	}

	void MessageReceived(BMessage* message) override
	{
		if (message->WasDropped()) {
			_NoteDrop(message);
			return;
		}
		_NoteCommand(message);
		if (message->what == kTestItemHoldTheTray) {
			_HoldForEver();
			return;
		}
		if (message->what == kTestItemAsk) {
			auto* alert = new BAlert("Question", "Really?", "Cancel", "OK");
			alert->Go(new BInvoker(new BMessage(kTestItemAnswer), this));
			return;
		}
		if (message->what != kTestItemRemoveYourself) {
			BView::MessageReceived(message);
			return;
		}
		const status_t status = BDeskbar().RemoveItem(Name());
		std::lock_guard guard(sLock);
		sSeen.removeStatus = status;
	}

private:
	static void _HoldForEver()
	{
		std::mutex never;
		std::condition_variable released;
		std::unique_lock guard(never);
		released.wait(guard, [] { return false; });
	}

	void _NoteCommand(BMessage* message)
	{
		std::lock_guard guard(sLock);
		if (sSeen.commandCount < kTestItemCommandsKept)
			sSeen.commands[sSeen.commandCount++] = message->what;
		if (message->what == kTestItemAnswer)
			message->FindInt32("which", &sSeen.answer);
	}

	void _NoteDrop(BMessage* message)
	{
		const void* data = nullptr;
		ssize_t size = 0;
		std::lock_guard guard(sLock);
		sSeen.drops++;
		if (message->FindData("RGBColor", B_RGB_COLOR_TYPE, &data, &size) == B_OK && size >= 4)
			memcpy(sSeen.droppedColor, data, 4);
	}
};

// Out of line, so the module defines the symbol even though nothing in it
// calls the function.
BArchivable* TEST_ITEM_CLASS::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, TEST_ITEM_NAME_OF(TEST_ITEM_CLASS)))
		return nullptr;
	return new TEST_ITEM_CLASS(archive);
}

#ifdef TEST_ITEM_DIES_WHILE_LOADING
namespace {

bool die_if_asked()
{
	if (std::getenv(kTestItemDieWhileLoading) != nullptr)
		raise(SIGKILL);
	return false;
}

const bool sDied = die_if_asked();

} // namespace
#endif

extern "C" BView* instantiate_deskbar_item()
{
	return new TEST_ITEM_CLASS;
}

extern "C" void test_item_observe(TestItemObservations* into)
{
	std::lock_guard guard(sLock);
	*into = sSeen;
}
