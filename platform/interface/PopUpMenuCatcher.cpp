/*
 * Keeps one process-wide callback that may take over a pop-up menu.
 */
#include <PopUpMenuCatcher.h>

#include <mutex>

namespace BPrivate {

namespace {

std::mutex sCatcherLock;
PopUpMenuCatcher sCatcher;

} // namespace

void set_pop_up_menu_catcher(PopUpMenuCatcher catcher)
{
	std::lock_guard guard(sCatcherLock);
	sCatcher = std::move(catcher);
}

bool catch_pop_up_menu(BPopUpMenu* menu)
{
	// Copied so that the call runs unlocked and may itself replace the catcher.
	PopUpMenuCatcher catcher;
	{
		std::lock_guard guard(sCatcherLock);
		catcher = sCatcher;
	}
	return catcher && catcher(menu);
}

} // namespace BPrivate
