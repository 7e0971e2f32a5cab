// The Deskbar host: the tray window at the Deskbar's location, the items
// loaded into it, the items it remembers between runs, and (optionally) the
// socket that other processes reach it through.
//
// Item views live in the tray window and all their hooks run in its thread:
// AddItem and RemoveItem hand their work to that thread and return once it
// is done; every call gives up on a tray that does not take it in time
// (B_TIMED_OUT, or the answer of an unreachable host). Never call them, nor Stop(), from another
// thread while holding the tray window's lock. Inside the process BDeskbar reaches the running host
// directly.
//
// The whole-program tests drive it in-process:
//
//	DeskbarHostOptions options;
//	options.rememberItems = false;
//	DeskbarHost host;
//	ASSERT_EQ(host.Start(options), B_OK);
//	ASSERT_EQ(host.AddItem(calidraPath), B_OK);
//	BView* view = host.ItemView("Calidra");   // lock host.TrayWindow() to use it
//	host.Stop();                              // destroys the items: settings written
#ifndef _DESKBAR_HOST_H
#define _DESKBAR_HOST_H

#include <DeskbarService.h>
#include <PanelChoice.h>
#include <RememberedItems.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class BMessage;
class BView;
class BWindow;

namespace BPrivate {

class DeskbarServer;
class ItemModule;
class TrayWindow;

struct DeskbarHostOptions
{
	deskbar_location location = B_DESKBAR_RIGHT_TOP;
	// Executables whose items are added at start, after the remembered ones.
	std::vector<std::string> items;
	// Restore the items of the last run at start, and keep the list of
	// items up to date in the settings file.
	bool rememberItems = true;
	// The list of items; empty means "deskbar_items" in the user settings
	// directory.
	std::string itemsFile;
	// Listen on the user's Deskbar socket.
	bool serveSocket = false;
	// Where the items are shown; anything but the own window says so in a
	// line on stderr whenever it changes.
	PanelMode panel = PanelMode::kWindow;
	// The session bus StatusNotifierItems go to; empty for the user's.
	std::string busAddress;
	// A descriptor the host closes as soon as it serves the socket (or
	// knows it will not), before any item loads: the application that
	// started the host connects then. -1 for none.
	int readyDescriptor = -1;
};

class DeskbarHost : public DeskbarService
{
public:
	// Where the host keeps the items it remembers.
	static constexpr char kItemsFileName[] = "deskbar_items";
	// How long a call from another thread waits for the tray to take it, in
	// real time: an item may hold the tray's thread, and the socket must
	// keep answering. A call the tray has begun is waited for to its end.
	static constexpr bigtime_t kTrayAnswerTimeout = 3000000;

	DeskbarHost();
	// Stops the host if it still runs.
	~DeskbarHost() override;

	DeskbarHost(const DeskbarHost&) = delete;
	DeskbarHost& operator=(const DeskbarHost&) = delete;

	// Shows the tray, registers the host for BDeskbar in this process,
	// starts the socket, restores the remembered items and adds the options'
	// items. Items that fail to load are reported on stderr and skipped, as
	// is, once, an item whose loading did not finish in the last run (it is
	// forgotten when that happens twice).
	// B_NOT_ALLOWED when already started or another host runs in the
	// process; a socket that cannot be served is an error too.
	[[nodiscard]] status_t Start(const DeskbarHostOptions& options);
	// Remembers the items as they are now, then removes and destroys each
	// (so each writes its settings), closes the socket and the tray. Safe to
	// call twice.
	void Stop();
	bool IsRunning() const;

	// The tray and its items. Lock the tray window before touching a view.
	BWindow* TrayWindow() const;
	BView* TrayView() const;
	// The last added item with that view name, or null.
	BView* ItemView(const char* name) const;
	int32 CountItems() const;
	// Item view names, in the order the tray shows them.
	std::vector<std::string> ItemNames() const;

	// Whether the item of that executable is in the tray.
	bool HasItemOf(const std::string& executablePath) const;

	// Where the items are now: kXEmbed docked in a tray, kSni while a panel
	// shows them, else kWindow.
	PanelMode Panel() const;

	// How often SetLocation has been asked for since Start.
	int32 CountSetLocationCalls() const;

	// DeskbarService.
	BRect Frame() const override;
	deskbar_location Location(bool* isExpanded) const override;
	status_t SetLocation(deskbar_location location, bool expanded) override;
	bool HasItem(const char* name) const override;
	status_t AddItem(const char* executablePath, int32* id = nullptr) override;
	// Removes the item at once, or, asked from the tray window's thread (an
	// item's own hook), once the current message has been handled.
	status_t RemoveItem(const char* name) override;

private:
	struct Item;
	struct State;

	// In the tray's thread: loads the module of path and adds the view
	// makeView gets from it (nullptr for none), unless an item of path is
	// there already. Why a module did not load goes to failure, or is
	// reported when failure is nullptr.
	status_t _LoadItem(const std::string& path,
	                   const std::function<BView*(ItemModule& module)>& makeView, int32* id,
	                   std::string* failure = nullptr);
	status_t _AddLoadedItem(const std::string& path, BView* view, int32* id);
	status_t _RestoreItem(const std::string& path, const BMessage& archive, std::string* failure);
	// A remembered item that did not come back is kept for the next start,
	// unless its file is gone; one line says which.
	void _RestoreRemembered(const RememberedItems::Entry& entry);
	void _RemoveItemNow(const std::string& name);
	void _DestroyItem(Item& item);
	void _Relayout();
	void _TellStarter();
	// Locks the tray, giving up after kTrayAnswerTimeout.
	bool _LockTray() const;
	void _SaveItemsAfterShowing();
	void _SaveItems();
	// False, saying why, for an item whose earlier loads did not finish; a
	// remembered item skipped once stays remembered.
	bool _MayLoadAtStart(const std::string& path, const RememberedItems::Entry* remembered);
	bool _HasItemAt(const std::string& path) const;
	Item* _FindItemByName(const char* name) const;

	std::unique_ptr<State> mState;
};

} // namespace BPrivate

#endif // _DESKBAR_HOST_H
