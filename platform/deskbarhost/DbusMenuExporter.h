// A BMenu tree exported as a com.canonical.dbusmenu object, so a panel
// renders the item's own menu: labels as they are, submenus, separators,
// radio and check marks, disabled items. Ids are the items' places in a
// depth-first walk (0 the menu itself). Whenever the panel is about to show
// the menu (AboutToShow or GetLayout of the root), the source is asked for a
// fresh tree, which it hands over through SetMenu before it returns; when it
// differs, AboutToShow says so and LayoutUpdated tells hosts that keep the
// layout. A "clicked" event invokes the item as a click in the own menu
// would.
//
// Attach and Detach run in the bus loop's thread; SetMenu in any.
#ifndef _DBUS_MENU_EXPORTER_H
#define _DBUS_MENU_EXPORTER_H

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class BMenu;
class BMenuItem;

typedef struct sd_bus sd_bus;
typedef struct sd_bus_slot sd_bus_slot;

namespace BPrivate {

class DbusMenuExporter
{
public:
	static constexpr char kInterface[] = "com.canonical.dbusmenu";
	static constexpr uint32 kVersion = 3;

	using MenuSource = std::function<void()>;

	explicit DbusMenuExporter(MenuSource source);
	~DbusMenuExporter();

	DbusMenuExporter(const DbusMenuExporter&) = delete;
	DbusMenuExporter& operator=(const DbusMenuExporter&) = delete;

	// Serves the object at path on bus.
	[[nodiscard]] status_t Attach(sd_bus* bus, const char* path);
	void Detach();

	// The tree to export from now on; the exporter owns it.
	void SetMenu(std::unique_ptr<BMenu> menu);
	// The layout's revision: bumped by a SetMenu whose tree differs from the
	// one before in any label, mark, enabled state or submenu.
	uint32 Revision() const;

private:
	// The methods' handlers, which sd-bus calls with this exporter.
	struct Calls;
	friend struct Calls;

	// Asks the source for a fresh tree; true when the layout changed.
	bool _Refresh();
	// The item of id, null for the root or an unknown id; known is false for
	// an id that is in no layout.
	BMenuItem* _Item(int32 id, bool* known) const;
	void _Number();
	// What a host shows of the items, to tell a changed tree from the same
	// one built again.
	std::string _Shape() const;
	// Tells hosts that the layout changed.
	void _LayoutUpdated(sd_bus* bus);
	// Invokes the item of id when it can be chosen; B_BAD_VALUE for an id in
	// no layout.
	status_t _Click(int32 id);

	MenuSource mSource;
	sd_bus_slot* mSlot = nullptr;
	std::string mPath;

	mutable std::recursive_mutex mLock;
	std::unique_ptr<BMenu> mMenu;
	// Index id - 1: the items in depth-first order.
	std::vector<BMenuItem*> mItems;
	uint32 mRevision = 0;
	std::string mShape;
};

} // namespace BPrivate

#endif // _DBUS_MENU_EXPORTER_H
