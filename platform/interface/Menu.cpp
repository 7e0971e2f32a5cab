/*
 * Keeps a tree of items and submenus, lays one menu out as a column and draws it. Ownership runs
 * downwards, from menu to item to submenu, while mSuperitem and an item's mMenu point back up
 * without owning, so moving an item or submenu means changing both ends of the link. Frames come
 * from _LayoutItems() and go stale when items or labels change; _ItemAt(), _Select() and Draw()
 * rely on them.
 */
#include <Menu.h>

#include <Handler.h>
#include <MenuItem.h>
#include <Message.h>

#include "MenuLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace BPrivate::menu_look;

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_LEFT_TOP, B_WILL_DRAW), mLayout(layout)
{
	SetViewColor(kBackgroundColor);
}

BMenu::~BMenu()
{
	// Detached from the list first, so an item's destructor finds no menu.
	std::vector<BMenuItem*> items;
	items.swap(mItems);
	for (BMenuItem* item : items) {
		item->_SetMenu(nullptr);
		delete item;
	}
	// The superitem would otherwise delete this menu a second time. If that item's own destructor
	// is deleting the menu, its mSubmenu still exists and can be cleared.
	if (mSuperitem != nullptr)
		mSuperitem->mSubmenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item)
{
	return _InsertItem(item, CountItems());
}

bool BMenu::AddItem(BMenuItem* item, int32 index)
{
	return _InsertItem(item, index);
}

bool BMenu::AddItem(BMenu* submenu)
{
	return AddItem(submenu, CountItems());
}

bool BMenu::AddItem(BMenu* submenu, int32 index)
{
	// A submenu that already has a superitem is refused, since two items would each delete it.
	if (submenu == nullptr || submenu->mSuperitem != nullptr)
		return false;
	auto* item = new BMenuItem(submenu);
	if (_InsertItem(item, index))
		return true;
	// The item must not take the caller's submenu with it.
	item->mSubmenu = nullptr;
	submenu->mSuperitem = nullptr;
	delete item;
	return false;
}

bool BMenu::AddSeparatorItem()
{
	return AddItem(new BSeparatorItem());
}

bool BMenu::_InsertItem(BMenuItem* item, int32 index)
{
	if (item == nullptr || item->Menu() != nullptr || index < 0)
		return false;
	index = std::min(index, CountItems());
	mItems.insert(mItems.begin() + index, item);
	item->_SetMenu(this);
	// An item may arrive already marked; in a radio menu it then takes the mark from the others.
	if (item->IsMarked())
		_ItemMarked(item);
	return true;
}

BMenuItem* BMenu::RemoveItem(int32 index)
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	BMenuItem* item = mItems[index];
	mItems.erase(mItems.begin() + index);
	item->_SetMenu(nullptr);
	// The caller may delete the item next, so the selection must not keep pointing at it.
	if (mSelected == item)
		mSelected = nullptr;
	return item;
}

bool BMenu::RemoveItem(BMenuItem* item)
{
	return RemoveItem(IndexOf(item)) != nullptr;
}

bool BMenu::RemoveItem(BMenu* submenu)
{
	BMenuItem* item = RemoveItem(IndexOf(submenu));
	if (item == nullptr)
		return false;
	// Both links are cut before the delete, because ~BMenuItem() deletes whatever mSubmenu still
	// holds.
	item->mSubmenu = nullptr;
	submenu->mSuperitem = nullptr;
	delete item;
	return true;
}

int32 BMenu::CountItems() const
{
	return static_cast<int32>(mItems.size());
}

BMenuItem* BMenu::ItemAt(int32 index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return mItems[index];
}

BMenu* BMenu::SubmenuAt(int32 index) const
{
	BMenuItem* item = ItemAt(index);
	return item != nullptr ? item->Submenu() : nullptr;
}

int32 BMenu::IndexOf(BMenuItem* item) const
{
	auto found = std::find(mItems.begin(), mItems.end(), item);
	return found != mItems.end() ? static_cast<int32>(found - mItems.begin()) : -1;
}

int32 BMenu::IndexOf(BMenu* submenu) const
{
	// Plain items have a null Submenu(), so a null argument would match the first of them.
	if (submenu == nullptr)
		return -1;
	for (int32 index = 0; index < CountItems(); index++) {
		if (mItems[index]->Submenu() == submenu)
			return index;
	}
	return -1;
}

BMenuItem* BMenu::FindItem(const char* label) const
{
	if (label == nullptr)
		return nullptr;
	for (BMenuItem* item : mItems) {
		if (strcmp(item->Label(), label) == 0 && dynamic_cast<BSeparatorItem*>(item) == nullptr)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(label))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const
{
	for (BMenuItem* item : mItems) {
		// Command() gives 0 without a message, so the message itself is tested; a search for 0
		// then skips items that have none.
		if (item->Message() != nullptr && item->Message()->what == command)
			return item;
		if (item->Submenu() != nullptr) {
			if (BMenuItem* found = item->Submenu()->FindItem(command))
				return found;
		}
	}
	return nullptr;
}

BMenuItem* BMenu::FindMarked()
{
	for (BMenuItem* item : mItems) {
		if (item->IsMarked())
			return item;
	}
	return nullptr;
}

status_t BMenu::SetTargetForItems(BHandler* target)
{
	for (BMenuItem* item : mItems) {
		status_t status = item->SetTarget(target);
		// Items before the failing one keep their new target.
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

status_t BMenu::SetTargetForItems(BMessenger messenger)
{
	for (BMenuItem* item : mItems) {
		status_t status = item->SetTarget(messenger);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

void BMenu::SetEnabled(bool enabled)
{
	mEnabled = enabled;
}

bool BMenu::IsEnabled() const
{
	if (!mEnabled)
		return false;
	// Climbs from menu to menu, so disabling one disables everything below it. The superitem
	// itself is not asked: its IsEnabled() asks this menu in turn, and the two would call each
	// other without end.
	return mSuperitem == nullptr || mSuperitem->Menu() == nullptr ||
	       mSuperitem->Menu()->IsEnabled();
}

void BMenu::SetRadioMode(bool on)
{
	mRadioMode = on;
}

bool BMenu::IsRadioMode() const
{
	return mRadioMode;
}

void BMenu::SetLabelFromMarked(bool on)
{
	mLabelFromMarked = on;
	if (on) {
		if (BMenuItem* marked = FindMarked())
			_ItemMarked(marked);
	}
}

bool BMenu::IsLabelFromMarked() const
{
	return mLabelFromMarked;
}

BMenu* BMenu::Supermenu() const
{
	return mSuperitem != nullptr ? mSuperitem->Menu() : nullptr;
}

BMenuItem* BMenu::Superitem() const
{
	return mSuperitem;
}

menu_layout BMenu::Layout() const
{
	return mLayout;
}

BMenuItem* BMenu::CurrentSelection() const
{
	return mSelected;
}

void BMenu::_ItemMarked(BMenuItem* marked)
{
	if (mRadioMode) {
		for (BMenuItem* item : mItems) {
			// Written directly, so no overridden SetMarked() runs for the items that lose the
			// mark.
			if (item != marked)
				item->mMarked = false;
		}
	}
	if (mLabelFromMarked && mSuperitem != nullptr)
		mSuperitem->SetLabel(marked->Label());
}

void BMenu::_SetSuperitem(BMenuItem* item)
{
	mSuperitem = item;
	// An item may have been marked before there was a superitem to carry its label, so the label
	// is passed on now.
	if (mLabelFromMarked) {
		if (BMenuItem* marked = FindMarked())
			_ItemMarked(marked);
	}
}

void BMenu::GetPreferredSize(float* width, float* height)
{
	float widest = 0;
	float total = 0;
	bool hasSubmenu = false;
	for (BMenuItem* item : mItems) {
		float itemWidth = 0;
		float itemHeight = 0;
		item->GetContentSize(&itemWidth, &itemHeight);
		widest = std::max(widest, std::ceil(itemWidth));
		total += itemHeight;
		hasSubmenu = hasSubmenu || item->Submenu() != nullptr;
	}
	// If kBorder were 1 and content 100, the menu would show 102 pixels and *width would be 101.
	// An empty menu still gets the height of one line.
	const float content = kLabelInset + widest + kRightInset + (hasSubmenu ? kArrowSpace : 0);
	// Sizes as ResizeTo() takes them: one less than the pixels shown.
	*width = content + 2 * kBorder - 1;
	*height = std::max(total, line_height(this)) + 2 * kBorder - 1;
}

void BMenu::_LayoutItems()
{
	float width = 0;
	float height = 0;
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
	float top = kBorder;
	for (BMenuItem* item : mItems) {
		float itemWidth = 0;
		float itemHeight = 0;
		item->GetContentSize(&itemWidth, &itemHeight);
		// Frame edges are inclusive, hence the - 1: an item 20 high with its top at 1 ends at 20,
		// and the next starts at 21.
		item->_SetFrame(BRect(kBorder, top, width - kBorder, top + itemHeight - 1));
		top += itemHeight;
	}
}

BMenuItem* BMenu::_ItemAt(BPoint where) const
{
	for (BMenuItem* item : mItems) {
		if (item->Frame().Contains(where))
			return item;
	}
	return nullptr;
}

void BMenu::_Select(BMenuItem* item)
{
	if (item == mSelected)
		return;
	BMenuItem* old = mSelected;
	mSelected = item;
	if (old != nullptr) {
		old->_SetSelected(false);
		if (Window() != nullptr)
			Invalidate(old->Frame());
	}
	if (item != nullptr) {
		item->_SetSelected(true);
		if (Window() != nullptr)
			Invalidate(item->Frame());
	}
}

void BMenu::Draw(BRect updateRect)
{
	const BRect bounds = Bounds();
	SetHighColor(kBackgroundColor);
	FillRect(updateRect);
	for (BMenuItem* item : mItems) {
		if (item->Frame().Intersects(updateRect))
			item->Draw();
	}
	// Stroked last, because filling updateRect may have erased part of the border.
	SetHighColor(kBorderColor);
	StrokeRect(bounds);
}
