/*
 * Holds an item's label, state and links, draws it through its menu's view and sends its message
 * when it is invoked. The item has no view or font of its own, so measuring and drawing go through
 * mMenu, and the drawing methods need it to be set. Marking reports back to the menu, which
 * applies its radio and label rules.
 */
#include <MenuItem.h>

#include <Menu.h>
#include <Message.h>
#include <OS.h>

#include "MenuLook.h"

using namespace BPrivate::menu_look;

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : mLabel(label != nullptr ? label : ""), mShortcut(shortcut), mModifiers(modifiers)
{
	SetMessage(message);
}

BMenuItem::BMenuItem(BMenu* submenu, BMessage* message) : mSubmenu(submenu)
{
	SetMessage(message);
	if (submenu != nullptr) {
		const char* name = submenu->Name();
		mLabel = name != nullptr ? name : "";
		// Comes after mLabel is set, since a submenu in label-from-marked mode replaces the name
		// with its marked item's label.
		submenu->_SetSuperitem(this);
	}
}

BMenuItem::~BMenuItem()
{
	// An item deleted on its own takes itself out of its menu. When the menu is the one deleting,
	// mMenu is already null and the list is left alone.
	if (mMenu != nullptr)
		mMenu->RemoveItem(this);
	delete mSubmenu;
}

void BMenuItem::SetLabel(const char* label)
{
	mLabel = label != nullptr ? label : "";
}

void BMenuItem::SetEnabled(bool enabled)
{
	mEnabled = enabled;
}

void BMenuItem::SetMarked(bool marked)
{
	mMarked = marked;
	if (marked && mMenu != nullptr)
		mMenu->_ItemMarked(this);
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers)
{
	mShortcut = shortcut;
	mModifiers = modifiers;
}

const char* BMenuItem::Label() const
{
	return mLabel.c_str();
}

bool BMenuItem::IsEnabled() const
{
	// A disabled submenu disables the item that opens it, whatever the item's own flag says.
	if (mSubmenu != nullptr && !mSubmenu->IsEnabled())
		return false;
	return mEnabled && (mMenu == nullptr || mMenu->IsEnabled());
}

bool BMenuItem::IsMarked() const
{
	return mMarked;
}

char BMenuItem::Shortcut(uint32* modifiers) const
{
	if (modifiers != nullptr)
		*modifiers = mModifiers;
	return mShortcut;
}

BMenu* BMenuItem::Submenu() const
{
	return mSubmenu;
}

BMenu* BMenuItem::Menu() const
{
	return mMenu;
}

BRect BMenuItem::Frame() const
{
	return mFrame;
}

bool BMenuItem::IsSelected() const
{
	return mSelected;
}

status_t BMenuItem::Invoke(BMessage* message)
{
	if (!IsEnabled())
		return B_ERROR;
	// Marking comes before the message is looked up, so an item without a message still takes the
	// mark although B_BAD_VALUE is returned.
	if (mMenu != nullptr && mMenu->IsRadioMode())
		SetMarked(true);
	if (message == nullptr)
		message = Message();
	if (message == nullptr)
		return B_BAD_VALUE;

	// The fields go into a copy; added to the stored message, they would pile up with every
	// invocation.
	BMessage copy(*message);
	copy.AddInt64("when", system_time());
	copy.AddPointer("source", this);
	copy.AddInt32("index", mMenu != nullptr ? mMenu->IndexOf(this) : -1);
	return BInvoker::Invoke(&copy);
}

void BMenuItem::GetContentSize(float* width, float* height)
{
	*width = mMenu != nullptr ? mMenu->StringWidth(Label()) : 0;
	*height = mMenu != nullptr ? line_height(mMenu) : 0;
}

void BMenuItem::DrawContent()
{
	BMenu* menu = mMenu;
	font_height metrics;
	menu->GetFontHeight(&metrics);
	const float baseline = mFrame.top + kItemPaddingTop + metrics.ascent;
	menu->SetHighColor(IsEnabled() ? kTextColor : kDisabledTextColor);
	menu->DrawString(Label(), BPoint(mFrame.left + kLabelInset, baseline));
	if (mMarked)
		draw_check_mark(menu, mFrame, IsEnabled());
	if (mSubmenu != nullptr)
		draw_submenu_arrow(menu, mFrame, IsEnabled());
}

void BMenuItem::Draw()
{
	// Highlight() fills the whole frame, so it has to run before the content is drawn. With false
	// it paints the background, which erases an earlier highlight.
	Highlight(mSelected && IsEnabled());
	DrawContent();
}

void BMenuItem::Highlight(bool highlighted)
{
	mMenu->SetHighColor(highlighted ? kHighlightColor : kBackgroundColor);
	mMenu->FillRect(mFrame);
}

void BMenuItem::_SetMenu(BMenu* menu)
{
	mMenu = menu;
}

void BMenuItem::_SetSelected(bool selected)
{
	mSelected = selected;
}

void BMenuItem::_SetFrame(BRect frame)
{
	mFrame = frame;
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
	// Names the base version because the override below ignores its argument. Staying disabled
	// makes Invoke() refuse a separator with B_ERROR.
	BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool)
{
}

void BSeparatorItem::GetContentSize(float* width, float* height)
{
	*width = 0;
	*height = kSeparatorHeight;
}

void BSeparatorItem::Draw()
{
	BMenu* menu = Menu();
	const BRect frame = Frame();
	// The dark line and the light one below it straddle the centre: with a height of 8 and a top
	// of 40, they fall on rows 43 and 44 of 40 to 47.
	const float middle = frame.top + kSeparatorHeight / 2 - 1;
	menu->SetHighColor(kBackgroundColor);
	menu->FillRect(frame);
	menu->SetHighColor(kSeparatorShadowColor);
	menu->StrokeLine(BPoint(frame.left + 1, middle), BPoint(frame.right - 1, middle));
	menu->SetHighColor(kSeparatorLightColor);
	menu->StrokeLine(BPoint(frame.left + 1, middle + 1), BPoint(frame.right - 1, middle + 1));
}
