// One Deskbar item as a StatusNotifierItem on the session bus: the object
// /StatusNotifierItem with the item's icon in two sizes and its menu as a
// dbusmenu object at /MenuBar, registered with the StatusNotifierWatcher,
// and again whenever the watcher changes hands (a panel restarting). Each
// item has a connection and a bus loop of its own.
//
// Hosts draw what they read when the item registers, so it registers with
// its first pixels (SetIcon), or after kEmptyIconPatience updates without
// any, so that an item with nothing to show still joins the panel. The
// label goes only to watchers that show it beside the icon, not to those
// that draw it in the icon's place, where the readings are the icon's.
//
// The hooks run in the bus loop's thread: activate with the root
// coordinates of a primary click, openMenu to have the item's menu handed to
// Menu().SetMenu before it returns, watcherChanged when a watcher comes or
// goes (with the session bus itself, too).
#ifndef _STATUS_NOTIFIER_ITEM_H
#define _STATUS_NOTIFIER_ITEM_H

#include <BusLoop.h>
#include <DbusMenuExporter.h>
#include <IconPixmap.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

typedef struct sd_bus_slot sd_bus_slot;

namespace BPrivate {

class StatusNotifierItem
{
public:
	static constexpr char kPath[] = "/StatusNotifierItem";
	static constexpr char kMenuPath[] = "/MenuBar";
	static constexpr char kInterface[] = "org.kde.StatusNotifierItem";
	static constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
	static constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
	static constexpr char kWatcherInterface[] = "org.kde.StatusNotifierWatcher";
	// The square offered beside the strip: a side that holds one reading.
	static constexpr int32 kSquareSide = 24;
	// Updates with no pixels after which the item registers without them;
	// the panel updates four times a second.
	static constexpr int32 kEmptyIconPatience = 8;

	struct Hooks
	{
		std::function<void(int32 x, int32 y)> activate;
		std::function<void()> openMenu;
		std::function<void(bool present)> watcherChanged;
	};

	// id names the item on the bus (its view's name); title is what hosts
	// show for it.
	StatusNotifierItem(std::string id, std::string title, Hooks hooks);
	~StatusNotifierItem();

	StatusNotifierItem(const StatusNotifierItem&) = delete;
	StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

	// Connects to the bus at address ("" for the session's) and exports the
	// objects; the item registers with the watcher once it has pixels.
	// B_ERROR with error saying why the bus cannot be had.
	[[nodiscard]] status_t Start(const std::string& address, std::string* error);
	void Stop();

	// The strip as drawn, once per update; hosts learn of it (NewIcon) only
	// when its pixels changed, which the result tells.
	bool SetIcon(const IconPixmap& strip);
	IconPixmap Icon() const;
	// The readings as text, plain: the label beside the icon and the
	// tooltip's description; hosts learn of it (XAyatanaNewLabel,
	// NewToolTip) only when it changed.
	void SetText(const std::string& text);
	std::string Text() const;

	DbusMenuExporter& Menu() { return mMenu; }

private:
	struct Calls;
	friend struct Calls;

	// Registers with the watcher, the one of the connection named watcher
	// or whichever runs for null, once the icon is there to read; with the
	// label or without, as the watcher shows it.
	void _Register(sd_bus* bus, const char* watcher);
	void _OfferLabel(sd_bus* bus, bool offer);

	std::string mId;
	std::string mTitle;
	Hooks mHooks;
	BusLoop mLoop;
	DbusMenuExporter mMenu;
	sd_bus_slot* mObjectSlot = nullptr;
	sd_bus_slot* mWatcherSlot = nullptr;
	// The label's properties, exported while the watcher shows them.
	sd_bus_slot* mLabelSlot = nullptr;

	mutable std::mutex mIconLock;
	IconPixmap mIcon;
	std::string mText;
	// Whether the item waits for pixels to register, and how many updates
	// came with none.
	bool mAwaitingIcon = true;
	int32 mEmptyIcons = 0;
};

} // namespace BPrivate

#endif // _STATUS_NOTIFIER_ITEM_H
