#include <DeskbarHost.h>

#include <Archivable.h>
#include <DeskbarServer.h>
#include <FindDirectory.h>
#include <ItemLoadJournal.h>
#include <ItemModule.h>
#include <Message.h>
#include <PanelPlacement.h>
#include <Path.h>
#include <RememberedItems.h>
#include <Screen.h>
#include <SocketDirectory.h>
#include <StatusText.h>
#include <TrayLayout.h>
#include <TrayView.h>
#include <TrayWindow.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace BPrivate {

namespace {

constexpr bool kDefaultExpanded = true;
// How often a busy tray's lock is tried again.
constexpr auto kTrayLockRetry = std::chrono::milliseconds(1);

bool keeps_expansion(deskbar_location location)
{
	return location == B_DESKBAR_LEFT_TOP || location == B_DESKBAR_RIGHT_TOP;
}

bool is_valid_location(deskbar_location location)
{
	return location >= B_DESKBAR_TOP && location <= B_DESKBAR_RIGHT_BOTTOM;
}

// Items are told apart by the file they come from, however it was named.
std::string canonical_path(const char* path)
{
	char resolved[PATH_MAX];
	if (path == nullptr || realpath(path, resolved) == nullptr)
		return std::string();
	return resolved;
}

std::string default_items_file()
{
	// A directory that cannot be made still names the file, so that what
	// then fails to read or write it says where.
	BPath settings;
	if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings, true) != B_OK &&
	    find_directory(B_USER_SETTINGS_DIRECTORY, &settings, false) != B_OK)
		return std::string();
	return std::string(settings.Path()) + "/" + DeskbarHost::kItemsFileName;
}

void report(const char* what, const std::string& path, const std::string& why)
{
	std::fprintf(stderr, "deskbar: %s %s: %s\n", what, path.c_str(), why.c_str());
}

// Beside the remembered items: the loads under way.
constexpr char kJournalSuffix[] = ".loading";

// Marks a load in the journal (if there is one) for as long as it lasts.
class LoadMark
{
public:
	LoadMark(ItemLoadJournal* journal, const std::string& path) : mJournal(journal), mPath(path)
	{
		if (mJournal != nullptr)
			mJournal->Begin(mPath);
	}
	~LoadMark()
	{
		if (mJournal != nullptr)
			mJournal->End(mPath);
	}
	LoadMark(const LoadMark&) = delete;
	LoadMark& operator=(const LoadMark&) = delete;

private:
	ItemLoadJournal* mJournal;
	const std::string& mPath;
};

} // namespace

struct DeskbarHost::Item
{
	int32 id;
	std::string path;
	BView* view;
};

struct DeskbarHost::State
{
	DeskbarHostOptions options;
	BPrivate::TrayWindow* window = nullptr;
	bool registered = false;
	std::unique_ptr<DeskbarServer> server;
	std::unique_ptr<RememberedItems> remembered;
	std::unique_ptr<ItemLoadJournal> journal;
	// Remembered items left out of this run only: still remembered.
	std::vector<RememberedItems::Entry> held;
	std::atomic<int32> setLocationCalls{0};
	// Present unless the items stay in the own window; set and reset with
	// the tray window locked.
	std::unique_ptr<PanelPlacement> placement;
	// How the last save of the list ended.
	status_t saveFailure = B_OK;

	// Guarded by the tray window's lock.
	std::vector<Item> items;
	deskbar_location location = B_DESKBAR_RIGHT_TOP;
	bool expanded = kDefaultExpanded;
	int32 nextId = 1;
};

DeskbarHost::DeskbarHost() : mState(std::make_unique<State>())
{
}

DeskbarHost::~DeskbarHost()
{
	Stop();
}

status_t DeskbarHost::Start(const DeskbarHostOptions& options)
{
	if (mState->window != nullptr || !is_valid_location(options.location))
		return mState->window != nullptr ? B_NOT_ALLOWED : B_BAD_VALUE;
	status_t status = register_local_deskbar(this);
	if (status != B_OK)
		return status;
	mState->registered = true;
	mState->options = options;
	mState->location = options.location;
	mState->expanded = kDefaultExpanded;
	mState->setLocationCalls = 0;
	mState->saveFailure = B_OK;

	const TrayLayout empty = TrayLayout::Compute(BScreen().Frame(), options.location, {});
	mState->window = new BPrivate::TrayWindow(empty.windowFrame);
	bool inPanel = false;
	if (options.panel != PanelMode::kWindow) {
		mState->placement =
		    std::make_unique<PanelPlacement>(mState->window, options.panel, options.location,
		                                     options.busAddress, [this] { _Relayout(); });
		inPanel = mState->placement->Start();
	}
	// Shown and hidden at once it would flash on the desktop: it starts
	// hidden instead.
	if (inPanel)
		mState->window->Hide();
	mState->window->Show();
	if (mState->placement)
		mState->placement->Run();

	std::vector<RememberedItems::Entry> entries;
	if (options.rememberItems) {
		const std::string file =
		    options.itemsFile.empty() ? default_items_file() : options.itemsFile;
		mState->remembered = std::make_unique<RememberedItems>(file);
		status = mState->remembered->Load(&entries);
		if (status != B_OK)
			report("cannot read the remembered items in", file, status_text(status));
		if (!file.empty()) {
			mState->journal = std::make_unique<ItemLoadJournal>(file + kJournalSuffix);
			mState->journal->Read();
		}
	}
	// The socket before any item: a host that finds another serving it ends
	// here, having loaded and remembered nothing.
	if (options.serveSocket) {
		std::string socketPath;
		status = find_socket_path(&socketPath, true);
		if (status == B_OK) {
			mState->server = std::make_unique<DeskbarServer>(*this);
			status = mState->server->Start(socketPath);
		}
		if (status != B_OK) {
			// The list belongs to the host that serves: left as it is.
			_TellStarter();
			mState->remembered.reset();
			Stop();
			return status;
		}
	}
	_TellStarter();
	for (const RememberedItems::Entry& entry : entries) {
		if (_MayLoadAtStart(entry.path, &entry))
			_RestoreRemembered(entry);
	}
	for (const std::string& path : options.items) {
		if (!_MayLoadAtStart(canonical_path(path.c_str()), nullptr))
			continue;
		status = AddItem(path.c_str());
		if (status != B_OK && !HasItemOf(path))
			report("cannot add the item of", path, status_text(status));
	}
	return B_OK;
}

void DeskbarHost::_TellStarter()
{
	if (mState->options.readyDescriptor >= 0)
		close(mState->options.readyDescriptor);
	mState->options.readyDescriptor = -1;
}

void DeskbarHost::Stop()
{
	BPrivate::TrayWindow* window = mState->window;
	if (window == nullptr)
		return;
	// Requests waiting for a tray an item holds give up at once, so that
	// the socket's threads can end.
	window->AbandonWaits();
	if (mState->server != nullptr) {
		mState->server->Stop();
		mState->server.reset();
	}
	// The items leave the panels first; the placement is let go with the
	// window locked, as the items' hooks ask it for the Deskbar's frame.
	if (mState->placement) {
		mState->placement->Stop();
		std::unique_ptr<PanelPlacement> gone;
		window->Perform([&] { gone = std::move(mState->placement); });
	}
	// The items come back at the next start as they are now; then each is
	// destroyed in its own window's thread, which writes its settings.
	window->Perform([this] {
		_SaveItems();
		while (!mState->items.empty()) {
			_DestroyItem(mState->items.back());
			mState->items.pop_back();
		}
	});
	if (mState->registered) {
		unregister_local_deskbar(this);
		mState->registered = false;
	}
	window->Lock();
	window->Quit();
	mState->window = nullptr;
	mState->remembered.reset();
	mState->journal.reset();
	mState->held.clear();
}

bool DeskbarHost::_LockTray() const
{
	if (mState->window == nullptr)
		return false;
	// Tried against real time: the lock's own timeout runs on the process
	// clock, which a held tray may keep from moving (a script's virtual one).
	const auto giveUp =
	    std::chrono::steady_clock::now() + std::chrono::microseconds(kTrayAnswerTimeout);
	while (mState->window->LockWithTimeout(0) != B_OK) {
		if (std::chrono::steady_clock::now() >= giveUp)
			return false;
		std::this_thread::sleep_for(kTrayLockRetry);
	}
	return true;
}

bool DeskbarHost::IsRunning() const
{
	return mState->window != nullptr;
}

BWindow* DeskbarHost::TrayWindow() const
{
	return mState->window;
}

BView* DeskbarHost::TrayView() const
{
	return mState->window != nullptr ? mState->window->Tray() : nullptr;
}

BView* DeskbarHost::ItemView(const char* name) const
{
	if (!_LockTray())
		return nullptr;
	Item* item = _FindItemByName(name);
	BView* view = item != nullptr ? item->view : nullptr;
	mState->window->Unlock();
	return view;
}

int32 DeskbarHost::CountItems() const
{
	if (!_LockTray())
		return 0;
	const int32 count = static_cast<int32>(mState->items.size());
	mState->window->Unlock();
	return count;
}

std::vector<std::string> DeskbarHost::ItemNames() const
{
	std::vector<std::string> names;
	if (!_LockTray())
		return names;
	for (const Item& item : mState->items)
		names.push_back(item.view->Name() != nullptr ? item.view->Name() : "");
	mState->window->Unlock();
	return names;
}

int32 DeskbarHost::CountSetLocationCalls() const
{
	return mState->setLocationCalls;
}

PanelMode DeskbarHost::Panel() const
{
	if (!_LockTray())
		return PanelMode::kWindow;
	const PanelMode mode = mState->placement ? mState->placement->Now() : PanelMode::kWindow;
	mState->window->Unlock();
	return mode;
}

BRect DeskbarHost::Frame() const
{
	if (!_LockTray())
		return BRect(0, 0, 0, 0);
	// In the panel the item is where it was last clicked.
	BRect frame;
	if (!mState->placement || !mState->placement->ActivationFrame(&frame))
		frame = mState->window->Frame();
	mState->window->Unlock();
	return frame;
}

deskbar_location DeskbarHost::Location(bool* isExpanded) const
{
	deskbar_location location = B_DESKBAR_RIGHT_TOP;
	bool expanded = kDefaultExpanded;
	if (_LockTray()) {
		const BRect screen = BScreen().Frame();
		const float middle = (screen.top + screen.bottom) / 2;
		const PanelMode mode = mState->placement ? mState->placement->Now() : PanelMode::kWindow;
		BRect clicked;
		if (mode == PanelMode::kSni && mState->placement->ActivationFrame(&clicked)) {
			// A panel's edge reads as the Deskbar's: the half of the screen
			// the click was in.
			location = clicked.top < middle ? B_DESKBAR_TOP : B_DESKBAR_BOTTOM;
			expanded = false;
		} else if (mode == PanelMode::kXEmbed) {
			// The tray window sits under the icon: the panel's edge is the
			// half of the screen it is in.
			location = mState->window->Frame().top < middle ? B_DESKBAR_TOP : B_DESKBAR_BOTTOM;
			expanded = false;
		} else {
			location = mState->location;
			expanded = mState->expanded && keeps_expansion(location);
		}
		mState->window->Unlock();
	}
	if (isExpanded != nullptr)
		*isExpanded = expanded;
	return location;
}

status_t DeskbarHost::SetLocation(deskbar_location location, bool expanded)
{
	if (!is_valid_location(location))
		return B_BAD_VALUE;
	if (!_LockTray())
		return B_ERROR;
	mState->setLocationCalls++;
	// In a panel the panel places the tray: an item that asks for the edge
	// it was told (to have its items arranged again) must not turn the
	// hidden tray into a bar across the screen.
	if (Panel() == PanelMode::kWindow) {
		mState->location = location;
		mState->expanded = expanded;
	}
	_Relayout();
	mState->window->Unlock();
	return B_OK;
}

bool DeskbarHost::HasItem(const char* name) const
{
	return ItemView(name) != nullptr;
}

bool DeskbarHost::HasItemOf(const std::string& executablePath) const
{
	const std::string path = canonical_path(executablePath.c_str());
	if (path.empty() || !_LockTray())
		return false;
	bool found = false;
	for (const Item& item : mState->items)
		found = found || item.path == path;
	mState->window->Unlock();
	return found;
}

status_t DeskbarHost::AddItem(const char* executablePath, int32* id)
{
	if (mState->window == nullptr)
		return B_ERROR;
	const std::string path = canonical_path(executablePath);
	if (path.empty())
		return B_ENTRY_NOT_FOUND;

	return _LoadItem(
	    path, [](ItemModule& module) { return module.Instantiate(); }, id);
}

status_t DeskbarHost::RemoveItem(const char* name)
{
	if (mState->window == nullptr || name == nullptr)
		return B_ERROR;
	if (mState->window->IsOwnThread()) {
		// An item asking from its own hook: it must not be destroyed under
		// its own feet, so it goes once the current message is done.
		if (_FindItemByName(name) == nullptr)
			return B_NAME_NOT_FOUND;
		return mState->window->PerformLater(
		    [this, name = std::string(name)] { _RemoveItemNow(name); });
	}

	status_t status = B_NAME_NOT_FOUND;
	const status_t performed = mState->window->Perform(
	    [&] {
		    if (_FindItemByName(name) == nullptr)
			    return;
		    _RemoveItemNow(name);
		    status = B_OK;
	    },
	    kTrayAnswerTimeout);
	return performed == B_OK ? status : performed;
}

status_t DeskbarHost::_LoadItem(const std::string& path,
                                const std::function<BView*(ItemModule& module)>& makeView,
                                int32* id, std::string* failure)
{
	status_t status = B_ERROR;
	const std::function<void()> load = [&] {
		if (HasItemOf(path))
			return;
		const LoadMark mark(mState->journal.get(), path);
		ItemModule module(path);
		std::string error;
		status = module.Load(&error);
		if (status != B_OK && failure != nullptr)
			*failure = error;
		else if (status != B_OK)
			report("cannot load the item of", path, error);
		if (status != B_OK)
			return;
		BView* view = makeView(module);
		status = view != nullptr ? _AddLoadedItem(path, view, id) : B_ERROR;
	};
	const status_t performed = mState->window->Perform(load, kTrayAnswerTimeout);
	return performed == B_OK ? status : performed;
}

status_t DeskbarHost::_AddLoadedItem(const std::string& path, BView* view, int32* id)
{
	// Taller items do not fit the tray's row; a second item of the same name
	// could never be told apart from the first by RemoveItem.
	if (view->Bounds().Height() > TrayLayout::kMaxItemHeight ||
	    _FindItemByName(view->Name()) != nullptr) {
		delete view;
		return B_ERROR;
	}
	const int32 newId = mState->nextId++;
	mState->window->Tray()->AddChild(view);
	mState->items.push_back(Item{newId, path, view});
	if (mState->placement)
		mState->placement->AddItem(view);
	_Relayout();
	_SaveItemsAfterShowing();
	if (id != nullptr)
		*id = newId;
	return B_OK;
}

void DeskbarHost::_RestoreRemembered(const RememberedItems::Entry& entry)
{
	std::string failure;
	const status_t status = _RestoreItem(entry.path, entry.archive, &failure);
	if (status == B_OK)
		return;
	if (status == B_ENTRY_NOT_FOUND) {
		report("forgetting the item of", entry.path, failure);
		return;
	}
	if (failure.empty())
		failure = "it could not be made from its archive";
	report("skipping the item of", entry.path, failure + "; remembered until it loads again");
	mState->held.push_back(entry);
}

status_t DeskbarHost::_RestoreItem(const std::string& path, const BMessage& archive,
                                   std::string* failure)
{
	return _LoadItem(
	    path,
	    [&archive](ItemModule&) -> BView* {
		    // Instantiation finds the item's class among the module's symbols.
		    BMessage copy(archive);
		    BArchivable* object = instantiate_object(&copy);
		    BView* view = dynamic_cast<BView*>(object);
		    if (view == nullptr)
			    delete object;
		    return view;
	    },
	    nullptr, failure);
}

void DeskbarHost::_RemoveItemNow(const std::string& name)
{
	for (auto item = mState->items.rbegin(); item != mState->items.rend(); ++item) {
		if (item->view->Name() == nullptr || name != item->view->Name())
			continue;
		_DestroyItem(*item);
		mState->items.erase(std::next(item).base());
		_Relayout();
		_SaveItems();
		return;
	}
}

void DeskbarHost::_DestroyItem(Item& item)
{
	if (mState->placement)
		mState->placement->RemoveItem(item.view);
	item.view->RemoveSelf();
	delete item.view;
	item.view = nullptr;
}

void DeskbarHost::_Relayout()
{
	std::vector<BPoint> sizes;
	for (const Item& item : mState->items) {
		const BRect bounds = item.view->Bounds();
		sizes.push_back(BPoint(bounds.Width(), bounds.Height()));
	}
	const TrayLayout layout = TrayLayout::Compute(BScreen().Frame(), mState->location, sizes);
	BPrivate::TrayWindow* window = mState->window;
	window->MoveTo(layout.windowFrame.LeftTop());
	window->ResizeTo(layout.windowFrame.Width(), layout.windowFrame.Height());
	for (size_t index = 0; index < mState->items.size(); index++)
		mState->items[index].view->MoveTo(layout.itemOrigins[index]);
	if (mState->placement)
		mState->placement->ItemsPlaced();
}

void DeskbarHost::_SaveItems()
{
	if (mState->remembered == nullptr)
		return;
	std::vector<RememberedItems::Entry> entries;
	for (const Item& item : mState->items) {
		RememberedItems::Entry entry;
		entry.path = item.path;
		if (item.view->Archive(&entry.archive, true) == B_OK)
			entries.push_back(std::move(entry));
	}
	for (const RememberedItems::Entry& held : mState->held) {
		if (!_HasItemAt(held.path))
			entries.push_back(held);
	}
	const status_t status = mState->remembered->Save(entries);
	// Said once for as long as it keeps failing the same way: every later
	// save would only repeat it.
	if (status != B_OK && status != mState->saveFailure)
		report("cannot write", mState->remembered->FilePath(), status_text(status));
	mState->saveFailure = status;
}

bool DeskbarHost::_MayLoadAtStart(const std::string& path, const RememberedItems::Entry* remembered)
{
	if (mState->journal == nullptr || path.empty())
		return true;
	switch (mState->journal->VerdictAtStart(path)) {
	case ItemLoadJournal::Verdict::kLoad:
		return true;
	case ItemLoadJournal::Verdict::kSkip:
		report("skipping the item of", path, "its loading did not finish last time");
		if (remembered != nullptr)
			mState->held.push_back(*remembered);
		return false;
	case ItemLoadJournal::Verdict::kForget:
		report("forgetting the item of", path, "its loading did not finish twice");
		return false;
	}
	return true;
}

bool DeskbarHost::_HasItemAt(const std::string& path) const
{
	for (const Item& item : mState->items) {
		if (item.path == path)
			return true;
	}
	return false;
}

void DeskbarHost::_SaveItemsAfterShowing()
{
	// Queued behind this dispatch, so the window shows the item before the
	// file is written and flushed to disk.
	if (mState->remembered != nullptr &&
	    mState->window->PerformLater([this] { _SaveItems(); }) != B_OK)
		_SaveItems();
}

DeskbarHost::Item* DeskbarHost::_FindItemByName(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (auto item = mState->items.rbegin(); item != mState->items.rend(); ++item) {
		if (item->view->Name() != nullptr && std::strcmp(item->view->Name(), name) == 0)
			return &*item;
	}
	return nullptr;
}

} // namespace BPrivate
