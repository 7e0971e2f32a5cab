/*
 * Exports one object on a D-Bus connection, answers property reads and clicks through the
 * callbacks in Calls, and asks the watcher to list it. Start() opens the bus, exports the object,
 * the menu and the owner watch, and only then starts the loop; registration waits until SetIcon()
 * clears mAwaitingIcon. After that a new watcher owner leads to _Register() again, which first
 * settles whether the label is offered. SetIcon() and SetText() store under mIconLock and then
 * signal through mLoop.Perform(), while the callbacks read copies under the same lock.
 */
#include <StatusNotifierItem.h>

#include <Errors.h>
#include <LedText.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include <systemd/sd-bus.h>

namespace BPrivate {

namespace {

constexpr char kCategory[] = "Hardware";
constexpr char kStatus[] = "Active";
// arg0 narrows the match to the watcher's name, so the bus does not wake the item for other names
// changing hands.
constexpr char kOwnerChangedRule[] =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";

// Watchers that draw the label in the icon's place (a button's text
// replacing its image, even an empty text), by the program that runs them:
// mate-panel's notification area, in the panel or as its own applet.
constexpr std::string_view kLabelInPlaceOfIcon[] = {"mate-panel", "notification-area-applet"};

// The file name of the program on the other end of the connection named
// name; "" when the bus does not say.
std::string program_of(sd_bus* bus, const char* name)
{
	sd_bus_creds* creds = nullptr;
	const char* executable = nullptr;
	std::string program;
	// AUGMENT lets sd-bus fill in from /proc what the bus itself does not tell. The path belongs
	// to creds, so its file name is copied out before the unref: /usr/bin/mate-panel gives
	// "mate-panel".
	if (sd_bus_get_name_creds(bus, name, SD_BUS_CREDS_AUGMENT | SD_BUS_CREDS_PID | SD_BUS_CREDS_EXE,
	                          &creds) >= 0 &&
	    sd_bus_creds_get_exe(creds, &executable) >= 0)
		program = std::filesystem::path(executable).filename();
	sd_bus_creds_unref(creds);
	return program;
}

// Compares whole names. An unknown program, the empty string included, counts as one that shows
// the label beside the icon.
bool shows_label_beside_icon(const std::string& watcherProgram)
{
	for (std::string_view program : kLabelInPlaceOfIcon) {
		if (watcherProgram == program)
			return false;
	}
	return true;
}

// sd-bus hands back the pointer given at export. The vtables and the match must therefore be added
// with the item itself as user data, and the property offsets must stay 0.
StatusNotifierItem* item_of(void* self)
{
	return static_cast<StatusNotifierItem*>(self);
}

// Writes one (iiay) structure: width, height, then the bytes. The first failing step skips the
// rest, and its negative result goes back to sd-bus through the getter.
int append_pixmap(sd_bus_message* reply, const IconPixmap& icon)
{
	int result = sd_bus_message_open_container(reply, 'r', "iiay");
	if (result >= 0)
		result = sd_bus_message_append(reply, "ii", icon.width, icon.height);
	if (result >= 0)
		result = sd_bus_message_append_array(reply, 'y', icon.argb.data(), icon.argb.size());
	if (result >= 0)
		result = sd_bus_message_close_container(reply);
	return result;
}

} // namespace

// The sd-bus callbacks, nested in the item so that they reach its private members. A negative
// return makes sd-bus answer the caller with an error.
struct StatusNotifierItem::Calls
{
	static int String(sd_bus_message* reply, const char* value)
	{
		return sd_bus_message_append(reply, "s", value);
	}

	static int Empty(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	                 sd_bus_error*)
	{
		return String(reply, "");
	}

	static int NoPixmaps(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                     void*, sd_bus_error*)
	{
		// The 0 is the array's element count: an empty array, with no structure following.
		return sd_bus_message_append(reply, "a(iiay)", 0);
	}

	static int Id(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* self,
	              sd_bus_error*)
	{
		return String(reply, item_of(self)->mId.c_str());
	}

	static int Title(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                 void* self, sd_bus_error*)
	{
		return String(reply, item_of(self)->mTitle.c_str());
	}

	static int IconPixmaps(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                       void* self, sd_bus_error*)
	{
		// One copy serves both sizes, so the strip and its square show the same update even if
		// SetIcon() comes in between. An empty strip gives an empty array.
		const IconPixmap strip = item_of(self)->Icon();
		int result = sd_bus_message_open_container(reply, 'a', "(iiay)");
		if (result >= 0 && !strip.IsEmpty())
			result = append_pixmap(reply, strip);
		if (result >= 0 && !strip.IsEmpty())
			result = append_pixmap(reply, strip.Square(kSquareSide));
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		return result;
	}

	// Plain text only: some hosts show markup as an empty box.
	static int ToolTip(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                   void* self, sd_bus_error*)
	{
		// Fields in the order of the signature: no icon name, no pixmaps, the title, then the
		// readings as the description.
		int result = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss");
		if (result >= 0)
			result = sd_bus_message_append(reply, "s", "");
		if (result >= 0)
			result = sd_bus_message_append(reply, "a(iiay)", 0);
		if (result >= 0)
			result = sd_bus_message_append(reply, "ss", item_of(self)->mTitle.c_str(),
			                               item_of(self)->Text().c_str());
		if (result >= 0)
			result = sd_bus_message_close_container(reply);
		return result;
	}

	static int Label(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                 void* self, sd_bus_error*)
	{
		return String(reply, item_of(self)->Text().c_str());
	}

	static int LabelGuide(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
	                      void* self, sd_bus_error*)
	{
		// Worked out from the current text at each read, as SetText() does for its signal, so both
		// ways give the same guide for the same text.
		return String(reply, LedText::Guide(item_of(self)->Text()).c_str());
	}

	static int Activate(sd_bus_message* call, void* self, sd_bus_error*)
	{
		int32 x = 0;
		int32 y = 0;
		const int result = sd_bus_message_read(call, "ii", &x, &y);
		if (result < 0)
			return result;
		// The hook runs before the reply goes out, so a slow hook keeps both the caller and this
		// item's loop waiting.
		if (item_of(self)->mHooks.activate)
			item_of(self)->mHooks.activate(x, y);
		return sd_bus_reply_method_return(call, "");
	}

	// The menu is the dbusmenu object's to show; other clicks do nothing,
	// as they do on the own window.
	static int Ignored(sd_bus_message* call, void*, sd_bus_error*)
	{
		return sd_bus_reply_method_return(call, "");
	}

	// An empty newOwner means the name was given up. Otherwise the item registers anew, and the
	// label is decided from newOwner's program, since a restarted panel may be a different one.
	// The 0 returned lets other handlers see the signal too.
	static int WatcherOwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
	{
		const char* name = nullptr;
		const char* oldOwner = nullptr;
		const char* newOwner = nullptr;
		if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0 ||
		    std::strcmp(name, kWatcherName) != 0)
			return 0;
		StatusNotifierItem* item = item_of(self);
		const bool present = newOwner[0] != '\0';
		if (present)
			item->_Register(sd_bus_message_get_bus(signal), newOwner);
		if (item->mHooks.watcherChanged)
			item->mHooks.watcherChanged(present);
		return 0;
	}
};

// The menu's callback looks at mHooks when it is called, not now, and mHooks is declared before
// mMenu, so it is already there when the menu is built.
StatusNotifierItem::StatusNotifierItem(std::string id, std::string title, Hooks hooks)
    : mId(std::move(id)), mTitle(std::move(title)), mHooks(std::move(hooks)), mMenu([this] {
	      if (mHooks.openMenu)
		      mHooks.openMenu();
      })
{
}

StatusNotifierItem::~StatusNotifierItem()
{
	// The slots and the menu hold this item's address, so they have to go before its members do.
	Stop();
}

status_t StatusNotifierItem::Start(const std::string& address, std::string* error)
{
	// sd-bus keeps pointing into this table while the object is exported, hence static. The
	// properties marked CONST do not change during the item's life; IconPixmap and ToolTip do, and
	// NewIcon and NewToolTip tell hosts to read them again.
	static const sd_bus_vtable kVtable[] = {
	    SD_BUS_VTABLE_START(0),
	    SD_BUS_PROPERTY(
	        "Category", "s",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return Calls::String(reply, kCategory); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("Id", "s", Calls::Id, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("Title", "s", Calls::Title, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "Status", "s",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return Calls::String(reply, kStatus); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "WindowId", "i",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "i", 0); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "IconName", "s",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return Calls::String(reply, ""); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", Calls::IconPixmaps, 0, 0),
	    // Asked for by hosts that draw overlays and attention states, which
	    // the item has none of.
	    SD_BUS_PROPERTY("IconThemePath", "s", Calls::Empty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("OverlayIconName", "s", Calls::Empty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", Calls::NoPixmaps, 0,
	                    SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("AttentionIconName", "s", Calls::Empty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", Calls::NoPixmaps, 0,
	                    SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("AttentionMovieName", "s", Calls::Empty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", Calls::ToolTip, 0, 0),
	    SD_BUS_PROPERTY(
	        "ItemIsMenu", "b",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "b", 0); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_PROPERTY(
	        "Menu", "o",
	        [](sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
	           sd_bus_error*) { return sd_bus_message_append(reply, "o", kMenuPath); },
	        0, SD_BUS_VTABLE_PROPERTY_CONST),
	    SD_BUS_METHOD("Activate", "ii", "", Calls::Activate, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("SecondaryActivate", "ii", "", Calls::Ignored, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("ContextMenu", "ii", "", Calls::Ignored, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_METHOD("Scroll", "is", "", Calls::Ignored, SD_BUS_VTABLE_UNPRIVILEGED),
	    SD_BUS_SIGNAL("NewIcon", "", 0),
	    SD_BUS_SIGNAL("NewToolTip", "", 0),
	    SD_BUS_SIGNAL("NewStatus", "s", 0),
	    SD_BUS_VTABLE_END,
	};
	status_t status = mLoop.Open(address, error);
	if (status != B_OK)
		return status;
	// A bus that goes takes the watcher with it.
	mLoop.SetClosedHook([this] {
		if (mHooks.watcherChanged)
			mHooks.watcherChanged(false);
	});
	// All exports are made before the loop starts, so the first request served finds the whole
	// object. When one fails nothing is undone here: the slots already made stay until Stop().
	// error is written unchecked and must not be null.
	mLoop.Perform([&](sd_bus* bus) {
		if (sd_bus_add_object_vtable(bus, &mObjectSlot, kPath, kInterface, kVtable, this) < 0 ||
		    mMenu.Attach(bus, kMenuPath) != B_OK ||
		    sd_bus_add_match(bus, &mWatcherSlot, kOwnerChangedRule, Calls::WatcherOwnerChanged,
		                     this) < 0) {
			*error = "cannot export the item on the bus";
			status = B_ERROR;
			return;
		}
		// No watcher has been looked at yet, so the label starts out offered; _Register()
		// withdraws it if the watcher's program calls for that.
		_OfferLabel(bus, true);
	});
	if (status == B_OK)
		status = mLoop.Start();
	return status;
}

void StatusNotifierItem::Stop()
{
	// Runs while the loop still has its bus, hence before mLoop.Stop(). The owner watch goes
	// first, so that no new watcher brings the label back while the object is taken down.
	// sd_bus_slot_unref() returns null, which leaves nothing to drop twice.
	mLoop.Perform([this](sd_bus* bus) {
		mWatcherSlot = sd_bus_slot_unref(mWatcherSlot);
		_OfferLabel(bus, false);
		mMenu.Detach();
		mObjectSlot = sd_bus_slot_unref(mObjectSlot);
	});
	mLoop.Stop();
}

bool StatusNotifierItem::SetIcon(const IconPixmap& strip)
{
	bool changed = false;
	bool due = false;
	{
		std::lock_guard guard(mIconLock);
		changed = strip != mIcon;
		mIcon = strip;
		// A strip with pixels ends the waiting at once and is not counted. Without any, the eighth
		// empty update brings mEmptyIcons to 8 and ends it, about two seconds in at four updates a
		// second. The flag is cleared here because _Register() returns early while it is set.
		if (mAwaitingIcon && (!strip.IsEmpty() || ++mEmptyIcons >= kEmptyIconPatience)) {
			mAwaitingIcon = false;
			due = true;
		}
	}
	if (changed || due) {
		// Outside the lock, since _Register() takes mIconLock itself and the mutex is not
		// recursive. Either reason alone is enough: the eighth empty strip changes nothing, yet
		// the item is due to register.
		mLoop.Perform([&](sd_bus* bus) {
			if (changed)
				sd_bus_emit_signal(bus, kPath, kInterface, "NewIcon", "");
			if (due)
				_Register(bus, nullptr);
		});
	}
	return changed;
}

IconPixmap StatusNotifierItem::Icon() const
{
	// Returns a copy, so the caller can go on reading it after the lock is gone.
	std::lock_guard guard(mIconLock);
	return mIcon;
}

void StatusNotifierItem::SetText(const std::string& text)
{
	{
		std::lock_guard guard(mIconLock);
		if (text == mText)
			return;
		mText = text;
	}
	const std::string guide = LedText::Guide(text);
	mLoop.Perform([&](sd_bus* bus) {
		// mLabelSlot is set only while the label is exported, so hosts that are not offered it get
		// no label signal. The tooltip carries the same text and is announced either way.
		if (mLabelSlot != nullptr)
			sd_bus_emit_signal(bus, kPath, kInterface, "XAyatanaNewLabel", "ss", text.c_str(),
			                   guide.c_str());
		sd_bus_emit_signal(bus, kPath, kInterface, "NewToolTip", "");
	});
}

std::string StatusNotifierItem::Text() const
{
	std::lock_guard guard(mIconLock);
	return mText;
}

void StatusNotifierItem::_Register(sd_bus* bus, const char* watcher)
{
	{
		// A watcher that appears before the first pixels ends here; SetIcon() registers with it
		// later. The flag never goes back to true, so the answer still holds once the lock is
		// released.
		std::lock_guard guard(mIconLock);
		if (mAwaitingIcon)
			return;
	}
	const char* name = nullptr;
	// The watcher is given the connection's unique name, such as ":1.42", rather than a well-known
	// one, so several items can register side by side without claiming names.
	if (sd_bus_get_unique_name(bus, &name) < 0)
		return;
	// Hosts read the label with the other properties as the item
	// registers, and take it from XAyatanaNewLabel after.
	_OfferLabel(
	    bus, shows_label_beside_icon(program_of(bus, watcher != nullptr ? watcher : kWatcherName)));
	// A watcher that is not there answers with an error, which leaves the
	// item unregistered until one appears.
	sd_bus_call_method_async(bus, nullptr, kWatcherName, kWatcherPath, kWatcherInterface,
	                         "RegisterStatusNotifierItem", nullptr, nullptr, "s", name);
}

// Adds or removes the label members on the same path and interface as the main table. They have a
// table and slot of their own so that they can come and go while the object stays. Asking twice
// for the same state changes nothing, and a failed export leaves the item working without a label.
// Call it only with the bus in hand, from the loop's thread or inside Perform().
void StatusNotifierItem::_OfferLabel(sd_bus* bus, bool offer)
{
	static const sd_bus_vtable kLabelVtable[] = {
	    SD_BUS_VTABLE_START(0),
	    // The text beside the icon in hosts that show one (and no tooltip).
	    SD_BUS_PROPERTY("XAyatanaLabel", "s", Calls::Label, 0, 0),
	    SD_BUS_PROPERTY("XAyatanaLabelGuide", "s", Calls::LabelGuide, 0, 0),
	    SD_BUS_SIGNAL("XAyatanaNewLabel", "ss", 0),
	    SD_BUS_VTABLE_END,
	};
	if (!offer)
		mLabelSlot = sd_bus_slot_unref(mLabelSlot);
	else if (mLabelSlot == nullptr &&
	         sd_bus_add_object_vtable(bus, &mLabelSlot, kPath, kInterface, kLabelVtable, this) < 0)
		mLabelSlot = nullptr;
}

} // namespace BPrivate
