#include <PopUpMenu.h>

#include <MenuItem.h>

BPopUpMenu::BPopUpMenu(const char* name, bool radioMode, bool labelFromMarked, menu_layout layout)
    : BMenu(name, layout)
{
	SetRadioMode(radioMode);
	SetLabelFromMarked(labelFromMarked);
}

BPopUpMenu::~BPopUpMenu() = default;

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, bool async)
{
	return _Go(where, deliversMessage, openAnyway, BRect(), async);
}

BMenuItem* BPopUpMenu::Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                          bool async)
{
	return _Go(where, deliversMessage, openAnyway, clickToOpen, async);
}

void BPopUpMenu::SetAsyncAutoDestruct(bool on)
{
	mAutoDestruct = on;
}

bool BPopUpMenu::AsyncAutoDestruct() const
{
	return mAutoDestruct;
}

BMenuItem* BPopUpMenu::_Go(BPoint, bool, bool, BRect, bool async)
{
	// Interim: the menu windows and their tracking are not in yet, so every
	// track ends at once with nothing chosen, as a dismissed menu does.
	if (async && mAutoDestruct)
		delete this;
	return nullptr;
}
