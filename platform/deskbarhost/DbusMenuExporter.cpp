/*
 * Publishes a BMenu tree on D-Bus as a dbusmenu object, so that a tray host can draw the menu and
 * send back clicks. SetMenu takes a tree, numbers its items and raises the revision when the
 * tree's shape differs; the handlers in Calls look items up by those numbers and write them out or
 * invoke them. Before the root is shown or fetched, the menu source is run to bring the tree up to
 * date. The tree, the item list and the revision are shared under mLock, and item pointers are
 * used only while it is held. Handlers refresh before taking that lock, because reading the
 * revision takes it too.
 */
#include <DbusMenuExporter.h>

#include <Errors.h>
#include <Menu.h>
#include <MenuItem.h>

#include <cstring>
#include <string>

#include <systemd/sd-bus.h>

namespace BPrivate {

namespace {

// Id 0 stands for the menu itself, which has no BMenuItem; items count from 1.
constexpr int32 kRootId = 0;
// The content of one layout node: its id, its properties, and its children as variants. Opening a
// struct takes this bare form, while a variant needs the whole type, in parentheses, as below.
constexpr char kLayoutSignature[] = "ia{sv}av";
constexpr char kLayoutVariant[] = "(ia{sv}av)";
constexpr char kClicked[] = "clicked";
constexpr char kInvalidArgs[] = "org.freedesktop.DBus.Error.InvalidArgs";

// In a dbusmenu label an underscore marks the access key; doubled, it shows
// as itself, so the label reads as the menu's own.
std::string dbus_label(const char* label)
{
	// "save_as" becomes "save__as".
	std::string escaped;
	for (const char* c = label; *c != '\0'; c++) {
		if (*c == '_')
			escaped += '_';
		escaped += *c;
	}
	return escaped;
}

bool is_separator(const BMenuItem* item)
{
	return dynamic_cast<const BSeparatorItem*>(item) != nullptr;
}

// The name list of a call: empty asks for every property.
using Names = std::vector<std::string>;

bool wanted(const Names& names, const char* name)
{
	if (names.empty())
		return true;
	for (const std::string& entry : names) {
		if (entry == name)
			return true;
	}
	return false;
}

// Appends the call's string array to names. sd-bus hands over an allocated array of allocated
// strings, so each string and then the array is freed here; an empty list may come as null.
int read_names(sd_bus_message* call, Names* names)
{
	char** strv = nullptr;
	const int result = sd_bus_message_read_strv(call, &strv);
	if (result < 0)
		return result;
	for (char** name = strv; name != nullptr && *name != nullptr; name++) {
		names->push_back(*name);
		free(*name);
	}
	free(strv);
	return 0;
}

// This and the two below write one dictionary entry, or nothing when the caller did not ask for
// that name. Leaving it out returns 0, which counts as success in the callers' chains of result >=
// 0.
int append_string(sd_bus_message* reply, const Names& names, const char* name, const char* value)
{
	return wanted(names, name) ? sd_bus_message_append(reply, "{sv}", name, "s", value) : 0;
}

int append_int(sd_bus_message* reply, const Names& names, const char* name, int32 value)
{
	return wanted(names, name) ? sd_bus_message_append(reply, "{sv}", name, "i", value) : 0;
}

int append_bool(sd_bus_message* reply, const Names& names, const char* name, bool value)
{
	return wanted(names, name) ? sd_bus_message_append(reply, "{sv}", name, "b", value ? 1 : 0) : 0;
}

// Every property of the item is written, its defaults too: a host that
// keeps an item of an earlier layout merges the new properties into it, and
// would keep a mark or a disabled state the item no longer has.
int append_item_properties(sd_bus_message* reply, const BMenuItem* item, const Names& names)
{
	// The root comes first, as there is no item to query; it has nothing to tell but that it holds
	// children.
	if (item == nullptr)
		return append_string(reply, names, "children-display", "submenu");
	if (is_separator(item))
		return append_string(reply, names, "type", "separator");
	// Radio mode belongs to the menu that holds the item, so an unmarked item there is still
	// "radio", with state 0. In another menu a marked item gives "checkmark" and 1, an unmarked
	// one an empty type and 0.
	const bool radio = item->Menu() != nullptr && item->Menu()->IsRadioMode();
	const char* toggle = radio ? "radio" : item->IsMarked() ? "checkmark" : "";
	int result = append_string(reply, names, "type", "standard");
	if (result >= 0)
		result = append_string(reply, names, "label", dbus_label(item->Label()).c_str());
	if (result >= 0)
		result = append_bool(reply, names, "enabled", item->IsEnabled());
	if (result >= 0)
		result = append_string(reply, names, "toggle-type", toggle);
	if (result >= 0)
		result = append_int(reply, names, "toggle-state", item->IsMarked() ? 1 : 0);
	if (result >= 0)
		result = append_string(reply, names, "children-display",
		                       item->Submenu() != nullptr ? "submenu" : "");
	return result;
}

} // namespace

// The sd-bus callbacks, nested here so that they reach the exporter's private members. self is the
// exporter that Attach registered. A negative return makes sd-bus answer the call with an error.
struct DbusMenuExporter::Calls
{
	static int GetLayout(sd_bus_message* call, void* self, sd_bus_error* error);
	static int GetGroupProperties(sd_bus_message* call, void* self, sd_bus_error* error);
	static int GetProperty(sd_bus_message* call, void* self, sd_bus_error* error);
	static int Event(sd_bus_message* call, void* self, sd_bus_error* error);
	static int EventGroup(sd_bus_message* call, void* self, sd_bus_error* error);
	static int AboutToShow(sd_bus_message* call, void* self, sd_bus_error* error);
	static int AboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error* error);
};

DbusMenuExporter::DbusMenuExporter(MenuSource source) : mSource(std::move(source))
{
}

DbusMenuExporter::~DbusMenuExporter()
{
	Detach();
}

status_t DbusMenuExporter::Attach(sd_bus* bus, const char* path)
{
	// Static because sd-bus keeps using the table after Attach returns. The offsets are 0, so each
	// callback gets the exporter pointer unchanged.
	static const sd_bus_vtable kVtable[] = {
	    SD_BUS_VTABLE_START(0),
	    SD_BUS_METHOD("GetLayout", "iias", "u(ia{sv}av)", Calls::GetLayout,
	                  SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("GetGroupProperties", "aias", "a(ia{sv})", Calls::GetGroupProperties,
	                  SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("GetProperty", "is", "v", Calls::GetProperty, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("Event", "isvu", "", Calls::Event, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("EventGroup", "a(isvu)", "ai", Calls::EventGroup, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("AboutToShow", "i", "b", Calls::AboutToShow, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("AboutToShowGroup", "ai", "aiai", Calls::AboutToShowGroup,
	                  SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_PROPERTY(
	        "Version", "u",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "u", kVersion); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "TextDirection", "s",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "s", "ltr"); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "Status", "s",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "s", "normal"); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "IconThemePath", "as",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "as", 0); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
	    SD_BUS_VTABLE_END,
	};
	if (mSlot != nullptr)
		return B_NOT_ALLOWED;
	// Kept for LayoutUpdated, which has to be sent from the same object path.
	mPath = path;
	return sd_bus_add_object_vtable(bus, &mSlot, path, kInterface, kVtable, this) >= 0 ? B_OK
	                                                                                   : B_ERROR;
}

void DbusMenuExporter::Detach()
{
	// Dropping the slot takes the object off the bus. The unref returns null, so a second Detach
	// does nothing and Attach is possible again.
	mSlot = sd_bus_slot_unref(mSlot);
}

void DbusMenuExporter::SetMenu(std::unique_ptr<BMenu> menu)
{
	// One lock spans all the steps: replacing the tree frees the old items, and mItems points at
	// them until _Number has filled it anew. _Shape reads mItems, so it comes last.
	std::lock_guard guard(mLock);
	mMenu = std::move(menu);
	_Number();
	// The same tree built again keeps its revision: a host need not fetch it.
	std::string shape = _Shape();
	// The test for 0 lets the first menu count even when it is empty and its shape equals the
	// empty string stored so far.
	if (shape != mShape || mRevision == 0)
		mRevision++;
	mShape = std::move(shape);
}

uint32 DbusMenuExporter::Revision() const
{
	std::lock_guard guard(mLock);
	return mRevision;
}

// Sets each item's id, which is its place in mItems plus one. For A, B with a submenu of C and D,
// then E, the ids are A 1, B 2, C 3, D 4, E 5. An item added early in the menu thus shifts the ids
// after it.
void DbusMenuExporter::_Number()
{
	mItems.clear();
	// Depth first, each submenu's items right after its item.
	std::function<void(const BMenu*)> walk = [&](const BMenu* menu) {
		for (int32 index = 0; index < menu->CountItems(); index++) {
			BMenuItem* item = menu->ItemAt(index);
			mItems.push_back(item);
			if (item->Submenu() != nullptr)
				walk(item->Submenu());
		}
	};
	if (mMenu)
		walk(mMenu.get());
}

// A text that differs when the layout does, one line per item in id order: the label, then a mark
// byte, a disabled byte and the number of children. A marked, disabled "Open" gives "Open", 1, 2
// and a newline. The child count is needed because the list is flat: without it, an item moved out
// to stand just after its submenu would look the same.
std::string DbusMenuExporter::_Shape() const
{
	std::string shape;
	for (const BMenuItem* item : mItems) {
		shape += is_separator(item) ? std::string("-") : item->Label();
		shape += item->IsMarked() ? "\x01" : "";
		shape += item->IsEnabled() ? "" : "\x02";
		shape += item->Submenu() != nullptr ? "\x03" + std::to_string(item->Submenu()->CountItems())
		                                    : "";
		shape += '\n';
	}
	return shape;
}

// Call without holding mLock, since Revision takes it.
void DbusMenuExporter::_LayoutUpdated(sd_bus* bus)
{
	// Hosts that cache the layout fetch it again; a click on an item of an
	// old layout would reach whatever holds its id now.
	sd_bus_emit_signal(bus, mPath.c_str(), kInterface, "LayoutUpdated", "ui", Revision(), kRootId);
}

// Tells an unknown id from the root, as both give null: with 3 items, ids 0 to 3 are known and 4
// or -1 is not. Call with mLock held, and use the item no longer than that.
BMenuItem* DbusMenuExporter::_Item(int32 id, bool* known) const
{
	*known = id >= kRootId && id <= static_cast<int32>(mItems.size());
	return *known && id != kRootId ? mItems[id - 1] : nullptr;
}

// Runs the menu source and tells whether the revision moved meanwhile. A source that sets an equal
// tree again therefore counts as no change, and hosts are not told to fetch it.
bool DbusMenuExporter::_Refresh()
{
	const uint32 before = Revision();
	if (mSource)
		mSource();
	return Revision() != before;
}

status_t DbusMenuExporter::_Click(int32 id)
{
	// Held through Invoke, so that no other thread's SetMenu can free the item while it runs.
	std::lock_guard guard(mLock);
	bool known = false;
	BMenuItem* item = _Item(id, &known);
	if (!known)
		return B_BAD_VALUE;
	// The id is valid but there is nothing to invoke, so the click is accepted without effect.
	// Only an unknown id is reported to the caller.
	if (item == nullptr || is_separator(item) || item->Submenu() != nullptr || !item->IsEnabled())
		return B_OK;
	(void)item->Invoke();
	return B_OK;
}

namespace {

// Writes the nested layout reply. It holds references to the exporter's item list and the caller's
// names, so it lives only within one call, under mLock.
struct LayoutWriter
{
	const std::vector<BMenuItem*>& items;
	const Names& names;

	// The reverse of _Item: the place in the list plus one.
	int32 IdOf(const BMenuItem* item) const
	{
		for (size_t index = 0; index < items.size(); index++) {
			if (items[index] == item)
				return static_cast<int32>(index) + 1;
		}
		return kRootId;
	}

	// One node and, depth levels deep (-1 for all), its children.
	int Write(sd_bus_message* reply, const BMenu* menu, const BMenuItem* item, int32 depth) const
	{
		// From here on each step runs only if those before it succeeded, so the first error is
		// what comes back.
		int result = sd_bus_message_open_container(reply, 'r', kLayoutSignature);
		if (result >= 0)
			result = sd_bus_message_append(reply, "i", item != nullptr ? IdOf(item) : kRootId);
		if (result >= 0)
			result = sd_bus_message_open_container(reply, 'a', "{sv}");
		if (result >= 0)
			result = append_item_properties(reply, item, names);
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		if (result >= 0)
			result = sd_bus_message_open_container(reply, 'a', "v");
		// The child array is opened and closed even when nothing goes into it, as the signature
		// requires it. At depth 1 the root writes its items with depth 0, and those write empty
		// arrays; their "children-display" still tells the host that there is more to ask for.
		const bool descend = menu != nullptr && depth != 0;
		for (int32 index = 0; descend && result >= 0 && index < menu->CountItems(); index++) {
			const BMenuItem* child = menu->ItemAt(index);
			result = sd_bus_message_open_container(reply, 'v', kLayoutVariant);
			// A negative depth is passed on as it is and so never runs out; a positive one drops
			// by one per level.
			if (result >= 0)
				result = Write(reply, child->Submenu(), child, depth < 0 ? depth : depth - 1);
			if (result >= 0)
				result = sd_bus_message_close_container(reply);
		}
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		return result;
	}
};

int reply_unknown_id(sd_bus_error* error, int32 id)
{
	return sd_bus_error_setf(error, kInvalidArgs, "no menu item %d", id);
}

} // namespace

int DbusMenuExporter::Calls::GetLayout(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	int32 parent = 0;
	int32 depth = 0;
	Names names;
	int result = sd_bus_message_read(call, "ii", &parent, &depth);
	if (result >= 0)
		result = read_names(call, &names);
	if (result < 0)
		return result;
	// Only a fetch of the whole menu refreshes it. For a submenu the id comes from the layout the
	// host already has, and a new tree could give that number to another item.
	if (parent == kRootId)
		exporter->_Refresh();

	std::lock_guard guard(exporter->mLock);
	bool known = false;
	const BMenuItem* item = exporter->_Item(parent, &known);
	if (!known)
		return reply_unknown_id(error, parent);
	sd_bus_message* reply = nullptr;
	result = sd_bus_message_new_method_return(call, &reply);
	// Read directly, since mLock is already held; the revision thus belongs to the very tree
	// written below.
	if (result >= 0)
		result = sd_bus_message_append(reply, "u", exporter->mRevision);
	// Without any menu set this is null, and the reply is a root with no children.
	const BMenu* menu = item != nullptr ? item->Submenu() : exporter->mMenu.get();
	if (result >= 0)
		result = LayoutWriter{exporter->mItems, names}.Write(reply, menu, item, depth);
	if (result >= 0)
		result = sd_bus_send(nullptr, reply, nullptr);
	sd_bus_message_unref(reply);
	return result;
}

int DbusMenuExporter::Calls::GetGroupProperties(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	const int32* ids = nullptr;
	size_t size = 0;
	Names names;
	int result = sd_bus_message_read_array(call, 'i', reinterpret_cast<const void**>(&ids), &size);
	if (result >= 0)
		result = read_names(call, &names);
	if (result < 0)
		return result;
	// The size is in bytes: 12 bytes are 3 ids. The ids lie in the call message, so they are
	// copied into a list that can grow below.
	std::vector<int32> asked(ids, ids + size / sizeof(int32));

	std::lock_guard guard(exporter->mLock);
	// No ids asks for every item.
	if (asked.empty()) {
		// Starts at 1, so the root is left out unless it is asked for by id.
		for (size_t index = 1; index <= exporter->mItems.size(); index++)
			asked.push_back(static_cast<int32>(index));
	}
	sd_bus_message* reply = nullptr;
	result = sd_bus_message_new_method_return(call, &reply);
	if (result >= 0)
		result = sd_bus_message_open_container(reply, 'a', "(ia{sv})");
	for (int32 id : asked) {
		bool known = false;
		const BMenuItem* item = exporter->_Item(id, &known);
		// Ids no longer in the menu are left out of the reply rather than failing the whole call.
		// After an error the remaining turns write nothing.
		if (!known || result < 0)
			continue;
		result = sd_bus_message_open_container(reply, 'r', "ia{sv}");
		if (result >= 0)
			result = sd_bus_message_append(reply, "i", id);
		if (result >= 0)
			result = sd_bus_message_open_container(reply, 'a', "{sv}");
		if (result >= 0)
			result = append_item_properties(reply, item, names);
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
	}
	if (result >= 0)
		result = sd_bus_message_close_container(reply);
	if (result >= 0)
		result = sd_bus_send(nullptr, reply, nullptr);
	sd_bus_message_unref(reply);
	return result;
}

int DbusMenuExporter::Calls::GetProperty(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	int32 id = 0;
	const char* name = nullptr;
	int result = sd_bus_message_read(call, "is", &id, &name);
	if (result < 0)
		return result;

	std::lock_guard guard(exporter->mLock);
	bool known = false;
	const BMenuItem* item = exporter->_Item(id, &known);
	if (!known)
		return reply_unknown_id(error, id);
	// The item's properties written into a scratch message, the one asked
	// for then copied out as the variant.
	sd_bus_message* reply = nullptr;
	result = sd_bus_message_new_method_return(call, &reply);
	sd_bus_message* scratch = nullptr;
	if (result >= 0)
		result = sd_bus_message_new_method_return(call, &scratch);
	if (result >= 0)
		result = sd_bus_message_open_container(scratch, 'a', "{sv}");
	// The list holds exactly one name, so it is never the empty list that asks for everything; an
	// empty name simply matches nothing.
	if (result >= 0)
		result = append_item_properties(scratch, item, Names{name});
	if (result >= 0)
		result = sd_bus_message_close_container(scratch);
	// A message can be read only once it is sealed; the rewind then puts the reading position back
	// at its start.
	if (result >= 0)
		result = sd_bus_message_seal(scratch, 0, 0);
	if (result >= 0)
		result = sd_bus_message_rewind(scratch, 1);
	if (result >= 0)
		result = sd_bus_message_enter_container(scratch, 'a', "{sv}");
	if (result >= 0)
		result = sd_bus_message_enter_container(scratch, 'e', "sv");
	// 0 means the array holds no entry, as when a separator is asked for its label. The error set
	// here is negative, so the steps below are skipped.
	if (result == 0)
		result = sd_bus_error_setf(error, kInvalidArgs, "menu item %d has no %s", id, name);
	const char* key = nullptr;
	// Reading the key leaves the position at the value, so the copy of one complete type takes
	// just the variant, which is what the reply's signature needs.
	if (result > 0)
		result = sd_bus_message_read(scratch, "s", &key);
	if (result >= 0)
		result = sd_bus_message_copy(reply, scratch, 0);
	if (result >= 0)
		result = sd_bus_send(nullptr, reply, nullptr);
	sd_bus_message_unref(scratch);
	sd_bus_message_unref(reply);
	return result;
}

int DbusMenuExporter::Calls::Event(sd_bus_message* call, void* self, sd_bus_error* error)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	int32 id = 0;
	const char* event = nullptr;
	int result = sd_bus_message_read(call, "is", &id, &event);
	// The event's data and timestamp play no part.
	if (result >= 0)
		result = sd_bus_message_skip(call, "vu");
	if (result < 0)
		return result;
	// Other events, such as a menu opening or closing, get the same empty reply without a look at
	// the id.
	if (std::strcmp(event, kClicked) == 0 && exporter->_Click(id) != B_OK)
		return reply_unknown_id(error, id);
	return sd_bus_reply_method_return(call, "");
}

// Handles the events in order, each as Event does, except that an unknown id does not fail the
// call: it is collected and returned, and the other clicks still take effect.
int DbusMenuExporter::Calls::EventGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	std::vector<int32> unknown;
	int result = sd_bus_message_enter_container(call, 'a', "(isvu)");
	while (result > 0) {
		// Gives 0 at the end of the array, which ends the loop without an error.
		result = sd_bus_message_enter_container(call, 'r', "isvu");
		if (result <= 0)
			break;
		int32 id = 0;
		const char* event = nullptr;
		result = sd_bus_message_read(call, "is", &id, &event);
		if (result >= 0)
			result = sd_bus_message_skip(call, "vu");
		// The struct has to be left before the next one can be entered.
		if (result >= 0)
			result = sd_bus_message_exit_container(call);
		if (result >= 0 && std::strcmp(event, kClicked) == 0 && exporter->_Click(id) != B_OK)
			unknown.push_back(id);
	}
	if (result < 0)
		return result;
	sd_bus_message* reply = nullptr;
	result = sd_bus_message_new_method_return(call, &reply);
	if (result >= 0)
		result =
		    sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32));
	if (result >= 0)
		result = sd_bus_send(nullptr, reply, nullptr);
	sd_bus_message_unref(reply);
	return result;
}

int DbusMenuExporter::Calls::AboutToShow(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	int32 id = 0;
	const int result = sd_bus_message_read(call, "i", &id);
	if (result < 0)
		return result;
	// Submenus come with the root's tree, so only the root has anything to refresh; any other id,
	// even an unknown one, is answered with false.
	const bool changed = id == kRootId && exporter->_Refresh();
	if (changed)
		exporter->_LayoutUpdated(sd_bus_message_get_bus(call));
	return sd_bus_reply_method_return(call, "b", changed ? 1 : 0);
}

int DbusMenuExporter::Calls::AboutToShowGroup(sd_bus_message* call, void* self, sd_bus_error*)
{
	DbusMenuExporter* exporter = static_cast<DbusMenuExporter*>(self);
	const int32* ids = nullptr;
	size_t size = 0;
	int result = sd_bus_message_read_array(call, 'i', reinterpret_cast<const void**>(&ids), &size);
	if (result < 0)
		return result;
	std::vector<int32> updated;
	std::vector<int32> unknown;
	for (size_t index = 0; index < size / sizeof(int32); index++) {
		bool known = false;
		{
			// Locked for the lookup alone, as _Refresh below takes the lock itself. Only known is
			// used, so no item pointer outlives the lock. Ids after the root in the list are
			// checked against the refreshed menu.
			std::lock_guard guard(exporter->mLock);
			exporter->_Item(ids[index], &known);
		}
		if (!known)
			unknown.push_back(ids[index]);
		else if (ids[index] == kRootId && exporter->_Refresh())
			updated.push_back(kRootId);
	}
	// One signal for the whole group, sent after the last refresh, so it carries the newest
	// revision.
	if (!updated.empty())
		exporter->_LayoutUpdated(sd_bus_message_get_bus(call));
	sd_bus_message* reply = nullptr;
	result = sd_bus_message_new_method_return(call, &reply);
	// The order is fixed by the signature "aiai": first the ids whose menu changed, then the
	// unknown ones. Both arrays are written even when empty.
	if (result >= 0)
		result =
		    sd_bus_message_append_array(reply, 'i', updated.data(), updated.size() * sizeof(int32));
	if (result >= 0)
		result =
		    sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int32));
	if (result >= 0)
		result = sd_bus_send(nullptr, reply, nullptr);
	sd_bus_message_unref(reply);
	return result;
}

} // namespace BPrivate
