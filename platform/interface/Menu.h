// A list of items, some of which open submenus. A menu owns its items (and
// through them its submenus and their messages) and deletes them with
// itself. It is a view: while open, it is shown in a menu window of its own
// and draws itself there with the system font.
#ifndef _MENU_H
#define _MENU_H

#include <Messenger.h>
#include <View.h>

#include <vector>

class BMenuItem;
class BHandler;

namespace BPrivate {
class MenuTracker;
}

enum menu_layout {
	B_ITEMS_IN_ROW = 0,
	B_ITEMS_IN_COLUMN,
	B_ITEMS_IN_MATRIX,
};

class BMenu : public BView
{
public:
	BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
	virtual ~BMenu();

	// False, taking nothing, for a null item or one already in a menu; an
	// index past the end appends.
	bool AddItem(BMenuItem* item);
	bool AddItem(BMenuItem* item, int32 index);
	// Adds an item titled by the submenu's name that owns the submenu.
	bool AddItem(BMenu* submenu);
	bool AddItem(BMenu* submenu, int32 index);
	bool AddSeparatorItem();
	// Take an item out without deleting it (the caller owns it then).
	BMenuItem* RemoveItem(int32 index);
	bool RemoveItem(BMenuItem* item);
	// Takes a submenu's item out and deletes the item, not the submenu.
	bool RemoveItem(BMenu* submenu);

	int32 CountItems() const;
	BMenuItem* ItemAt(int32 index) const;
	BMenu* SubmenuAt(int32 index) const;
	int32 IndexOf(BMenuItem* item) const;
	int32 IndexOf(BMenu* submenu) const;
	// The first item with this label or command, in this menu or, depth
	// first, in its submenus.
	BMenuItem* FindItem(const char* label) const;
	BMenuItem* FindItem(uint32 command) const;
	// The first marked item of this menu only.
	BMenuItem* FindMarked();

	// Targets the items in the menu now, not those of its submenus nor
	// items added later; stops at the first that fails.
	virtual status_t SetTargetForItems(BHandler* target);
	virtual status_t SetTargetForItems(BMessenger messenger);

	virtual void SetEnabled(bool enabled);
	bool IsEnabled() const;
	// Each independent of the other: a radio menu keeps at most one item
	// marked; label-from-marked gives the superitem the marked item's label.
	virtual void SetRadioMode(bool on);
	bool IsRadioMode() const;
	virtual void SetLabelFromMarked(bool on);
	bool IsLabelFromMarked() const;

	// The menu whose item opens this one, and that item; null for a top menu.
	BMenu* Supermenu() const;
	BMenuItem* Superitem() const;
	menu_layout Layout() const;

	virtual void Draw(BRect updateRect);
	// The size of every item in a column, at the menu's font.
	virtual void GetPreferredSize(float* width, float* height);

protected:
	// The item selected, by the pointer or the keyboard, null for none.
	BMenuItem* CurrentSelection() const;

private:
	friend class BMenuItem;
	friend class BPrivate::MenuTracker;

	bool _InsertItem(BMenuItem* item, int32 index);
	void _ItemMarked(BMenuItem* item);
	void _SetSuperitem(BMenuItem* item);
	// Sizes the menu and gives every item its frame.
	void _LayoutItems();
	BMenuItem* _ItemAt(BPoint where) const;
	void _Select(BMenuItem* item);

	std::vector<BMenuItem*> mItems;
	BMenuItem* mSuperitem = nullptr;
	BMenuItem* mSelected = nullptr;
	menu_layout mLayout;
	bool mEnabled = true;
	bool mRadioMode = false;
	bool mLabelFromMarked = false;
};

#endif // _MENU_H
