// One entry of a menu: a label with a message it sends when chosen, or the
// title of a submenu. An item belongs to at most one menu, which deletes it;
// an item deletes its own message and its submenu.
#ifndef _MENU_ITEM_H
#define _MENU_ITEM_H

#include <Archivable.h>
#include <Invoker.h>
#include <Rect.h>

#include <string>

class BMenu;
class BMessage;

class BMenuItem : public BArchivable, public BInvoker
{
public:
	BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
	// The item takes the submenu's name as its label and owns the submenu.
	BMenuItem(BMenu* submenu, BMessage* message = nullptr);
	virtual ~BMenuItem();

	virtual void SetLabel(const char* label);
	virtual void SetEnabled(bool enabled);
	// In a radio-mode menu, marking an item unmarks the menu's other items.
	virtual void SetMarked(bool marked);
	virtual void SetShortcut(char shortcut, uint32 modifiers);

	const char* Label() const;
	// False when the item or the menu it is in is disabled.
	bool IsEnabled() const;
	bool IsMarked() const;
	char Shortcut(uint32* modifiers = nullptr) const;

	BMenu* Submenu() const;
	// The menu the item is in, null while in none.
	BMenu* Menu() const;
	// In the menu's coordinates, once the menu has laid its items out.
	BRect Frame() const;
	bool IsSelected() const;

	// Sends a copy of message (or of Message()) with "when" (int64, now),
	// "source" (pointer, this item) and "index" (int32, its place in its
	// menu) added; a radio-mode menu marks the item first. B_ERROR for a
	// disabled item, B_BAD_VALUE without a message.
	virtual status_t Invoke(BMessage* message = nullptr);

protected:
	// The label's width and the line's height, at the menu's font.
	virtual void GetContentSize(float* width, float* height);
	// Draws the label, the mark and the submenu arrow in Frame().
	virtual void DrawContent();
	virtual void Draw();
	virtual void Highlight(bool highlighted);

private:
	friend class BMenu;

	void _SetMenu(BMenu* menu);
	void _SetSelected(bool selected);
	void _SetFrame(BRect frame);
	virtual bool _IsSeparatorItem() const { return false; }

	std::string mLabel;
	BMenu* mSubmenu = nullptr;
	BMenu* mMenu = nullptr;
	char mShortcut = 0;
	uint32 mModifiers = 0;
	bool mEnabled = true;
	bool mMarked = false;
	bool mSelected = false;
	BRect mFrame;
};

// A line between groups of items; it can be neither chosen nor marked.
class BSeparatorItem : public BMenuItem
{
public:
	BSeparatorItem();
	virtual ~BSeparatorItem();

	virtual void SetEnabled(bool enabled);

protected:
	virtual void GetContentSize(float* width, float* height);
	virtual void Draw();

private:
	virtual bool _IsSeparatorItem() const { return true; }
};

#endif // _MENU_ITEM_H
