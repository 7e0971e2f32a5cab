// Where a pop-up menu goes when it is not shown in windows of its own: a
// panel that renders the menu itself installs a catcher, and while one is
// set, an asynchronous self-destructing menu's Go() hands the menu over
// instead of opening it. A catcher that takes the menu owns it and returns
// true; one that declines (false) leaves Go() to open the menu as always.
// The catcher runs in the thread that called Go().
#ifndef _POP_UP_MENU_CATCHER_H
#define _POP_UP_MENU_CATCHER_H

#include <functional>

class BPopUpMenu;

namespace BPrivate {

using PopUpMenuCatcher = std::function<bool(BPopUpMenu* menu)>;

// An empty catcher removes the one set.
void set_pop_up_menu_catcher(PopUpMenuCatcher catcher);
// True when a catcher took menu.
bool catch_pop_up_menu(BPopUpMenu* menu);

} // namespace BPrivate

#endif // _POP_UP_MENU_CATCHER_H
