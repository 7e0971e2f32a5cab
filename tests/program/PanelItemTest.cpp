// The item in a panel as a StatusNotifierItem, against a session bus of the
// test's own and a watcher of its own on it: the item joins the panel when
// the watcher appears and goes back to its own window when it goes; the
// panel gets the item's pixels, its own menu's tree, and a click there does
// what the same choice in the own menu does.
#include <BusLoop.h>
#include <DisplayServer.h>
#include <FakeWatcher.h>
#include <PrivateSessionBus.h>
#include <Screen.h>
#include <ScriptRunner.h>
#include <StatusNotifierItem.h>
#include <Surface.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ItemFixture.h"

using BPrivate::BusLoop;
using BPrivate::PanelMode;
using BPrivate::StatusNotifierItem;

namespace {

// The item's signals on the bus, in the order they came: NewIcon,
// NewToolTip, and XAyatanaNewLabel as "label:" and its text.
class SignalLog
{
public:
	explicit SignalLog(const std::string& address)
	{
		std::string error;
		EXPECT_EQ(mLoop.Open(address, &error), B_OK) << error;
		mLoop.Perform([this](sd_bus* bus) {
			EXPECT_GE(sd_bus_add_match(bus, &mSlot,
			                           "type='signal',interface='org.kde.StatusNotifierItem'",
			                           Record, this),
			          0);
		});
		EXPECT_EQ(mLoop.Start(), B_OK);
	}

	~SignalLog()
	{
		mLoop.Perform([this](sd_bus*) { mSlot = sd_bus_slot_unref(mSlot); });
		mLoop.Stop();
	}

	std::vector<std::string> Signals()
	{
		std::lock_guard guard(mLock);
		return mSignals;
	}

	size_t Count(const std::string& prefix)
	{
		const std::vector<std::string> signals = Signals();
		return static_cast<size_t>(std::count_if(signals.begin(), signals.end(), [&](auto& entry) {
			return entry.rfind(prefix, 0) == 0;
		}));
	}

private:
	static int Record(sd_bus_message* signal, void* self, sd_bus_error*)
	{
		std::string entry = sd_bus_message_get_member(signal);
		const char* label = nullptr;
		const char* guide = nullptr;
		if (entry == "XAyatanaNewLabel")
			entry = sd_bus_message_read(signal, "ss", &label, &guide) >= 0
			            ? std::string("label:") + label
			            : "label with no text";
		SignalLog* log = static_cast<SignalLog*>(self);
		std::lock_guard guard(log->mLock);
		log->mSignals.push_back(entry);
		return 0;
	}

	BusLoop mLoop;
	sd_bus_slot* mSlot = nullptr;
	std::mutex mLock;
	std::vector<std::string> mSignals;
};

struct Pixmap
{
	int32 width = 0;
	int32 height = 0;
	std::vector<uint8> argb;
};

// A dbusmenu layout written as the script's menu-dump writes a menu: one
// line per item, two blanks deeper per level, " [x]" marked, " [-]"
// disabled, " >" a submenu, "----" a separator.
int dump_node(sd_bus_message* reply, int32 depth, std::ostream& out)
{
	int32 id = 0;
	int result = sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
	if (result >= 0)
		result = sd_bus_message_read(reply, "i", &id);
	std::string label;
	bool separator = false;
	bool marked = false;
	bool disabled = false;
	bool submenu = false;
	if (result >= 0)
		result = sd_bus_message_enter_container(reply, 'a', "{sv}");
	while (result > 0) {
		result = sd_bus_message_enter_container(reply, 'e', "sv");
		if (result <= 0)
			break;
		const char* key = nullptr;
		const char* type = nullptr;
		sd_bus_message_read(reply, "s", &key);
		sd_bus_message_peek_type(reply, nullptr, &type);
		sd_bus_message_enter_container(reply, 'v', type);
		const std::string name = key;
		if (std::string(type) == "s") {
			const char* text = nullptr;
			sd_bus_message_read(reply, "s", &text);
			if (name == "label") {
				for (const char* c = text; *c != '\0'; c++) {
					if (*c == '_' && c[1] == '_')
						c++;
					label += *c;
				}
			}
			separator = separator || (name == "type" && std::string(text) == "separator");
			submenu = submenu || (name == "children-display" && std::string(text) == "submenu");
		} else if (std::string(type) == "i") {
			int32 state = 0;
			sd_bus_message_read(reply, "i", &state);
			marked = marked || (name == "toggle-state" && state == 1);
		} else if (std::string(type) == "b") {
			int enabled = 1;
			sd_bus_message_read(reply, "b", &enabled);
			disabled = disabled || (name == "enabled" && !enabled);
		} else {
			sd_bus_message_skip(reply, type);
		}
		sd_bus_message_exit_container(reply);
		result = sd_bus_message_exit_container(reply);
	}
	if (result >= 0)
		result = sd_bus_message_exit_container(reply);
	if (depth > 0) {
		out << std::string(2 * depth, ' ');
		if (separator)
			out << "----\n";
		else
			out << label << (marked ? " [x]" : "") << (disabled ? " [-]" : "")
			    << (submenu ? " >" : "") << "\n";
	}
	if (result >= 0)
		result = sd_bus_message_enter_container(reply, 'a', "v");
	while (result > 0) {
		result = sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)");
		if (result <= 0)
			break;
		result = dump_node(reply, depth + 1, out);
		if (result >= 0)
			result = sd_bus_message_exit_container(reply);
	}
	if (result >= 0)
		result = sd_bus_message_exit_container(reply);
	if (result >= 0)
		result = sd_bus_message_exit_container(reply);
	return result;
}

// The id of the item at the end of path (labels from the top down), or -1.
int32 find_id(sd_bus_message* reply, const std::vector<std::string>& path, size_t depth,
              bool onPath);

class PanelItemTest : public ItemFixture
{
protected:
	void SetUp() override
	{
		ItemFixture::SetUp();
		ASSERT_TRUE(mBus.Ready()) << "no dbus-daemon";
	}

	void StartInPanelMode()
	{
		BPrivate::DeskbarHostOptions options;
		options.panel = PanelMode::kSni;
		options.busAddress = mBus.Address();
		StartHost(options);
		AddItem();
		Tick();
	}

	testing::AssertionResult Script(const std::string& text)
	{
		BPrivate::ScriptRunner runner(host(), clock());
		std::string error;
		if (runner.Run(text, &error) != B_OK)
			return testing::AssertionFailure() << error;
		return testing::AssertionSuccess();
	}

	// The own menu's tree, opened with the secondary button on the item in
	// its own window, without the menu's name.
	std::string OwnMenuDump()
	{
		const std::string path = Directory() + "/menu.txt";
		EXPECT_TRUE(
		    Script("press secondary item Calidra\nrelease\nmenu-dump " + path + "\nkey Escape\n"));
		std::ifstream file(path);
		const std::string dump{std::istreambuf_iterator<char>(file), {}};
		return dump.substr(dump.find('\n') + 1);
	}

	// The item's service on the bus, once the watcher has it.
	std::string Service()
	{
		const std::vector<std::string> registered = mWatcher.Registered();
		return registered.empty() ? "" : registered.back();
	}

	std::string StringProperty(const char* name)
	{
		char* value = nullptr;
		if (sd_bus_get_property_string(mBus.Client(), Service().c_str(), StatusNotifierItem::kPath,
		                               StatusNotifierItem::kInterface, name, nullptr, &value) < 0)
			return "no " + std::string(name);
		std::string text = value;
		free(value);
		return text;
	}

	// The tooltip's title and description, "title|description".
	std::string ToolTip()
	{
		sd_bus_message* reply = nullptr;
		const char* title = nullptr;
		const char* description = nullptr;
		std::string tip = "no tooltip";
		if (sd_bus_get_property(mBus.Client(), Service().c_str(), StatusNotifierItem::kPath,
		                        StatusNotifierItem::kInterface, "ToolTip", nullptr, &reply,
		                        "(sa(iiay)ss)") >= 0 &&
		    sd_bus_message_enter_container(reply, 'r', "sa(iiay)ss") > 0 &&
		    sd_bus_message_skip(reply, "sa(iiay)") >= 0 &&
		    sd_bus_message_read(reply, "ss", &title, &description) >= 0)
			tip = std::string(title) + "|" + description;
		sd_bus_message_unref(reply);
		return tip;
	}

	// Chooses the item at the end of path in the menu the panel fetched.
	testing::AssertionResult ChooseInPanel(const std::vector<std::string>& path)
	{
		sd_bus_message* layout = nullptr;
		PanelMenuDump(&layout);
		if (layout == nullptr)
			return testing::AssertionFailure() << "no layout";
		const int32 id = find_id(layout, path, 0, true);
		sd_bus_message_unref(layout);
		if (id <= 0)
			return testing::AssertionFailure() << "no such item";
		if (sd_bus_call_method(mBus.Client(), Service().c_str(), StatusNotifierItem::kMenuPath,
		                       "com.canonical.dbusmenu", "Event", nullptr, nullptr, "isvu", id,
		                       "clicked", "i", 0, 0) < 0)
			return testing::AssertionFailure() << "the click was refused";
		return testing::AssertionSuccess();
	}

	Pixmap Strip()
	{
		Pixmap strip;
		sd_bus_message* reply = nullptr;
		if (sd_bus_get_property(mBus.Client(), Service().c_str(), StatusNotifierItem::kPath,
		                        StatusNotifierItem::kInterface, "IconPixmap", nullptr, &reply,
		                        "a(iiay)") < 0)
			return strip;
		const void* bytes = nullptr;
		size_t size = 0;
		if (sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
		    sd_bus_message_enter_container(reply, 'r', "iiay") > 0 &&
		    sd_bus_message_read(reply, "ii", &strip.width, &strip.height) >= 0 &&
		    sd_bus_message_read_array(reply, 'y', &bytes, &size) >= 0) {
			const uint8* first = static_cast<const uint8*>(bytes);
			strip.argb.assign(first, first + size);
		}
		sd_bus_message_unref(reply);
		return strip;
	}

	// The item's pixels in the tray window, as opaque ARGB bytes.
	Pixmap ItemPixels()
	{
		Pixmap pixels;
		BWindow* tray = host().TrayWindow();
		if (!tray->Lock())
			return pixels;
		const BRect frame = Item()->ConvertToParent(Item()->Bounds());
		const int32 token = tray->_ServerToken();
		tray->Unlock();
		BPrivate::Surface window;
		if (BPrivate::DisplayServer::Default().ReadWindow(token, &window) != B_OK)
			return pixels;
		pixels.width = frame.IntegerWidth() + 1;
		pixels.height = frame.IntegerHeight() + 1;
		for (int32 y = 0; y < pixels.height; y++) {
			for (int32 x = 0; x < pixels.width; x++) {
				const uint8* bgra = window.PixelAt(static_cast<int32>(frame.left) + x,
				                                   static_cast<int32>(frame.top) + y);
				pixels.argb.insert(pixels.argb.end(), {255, bgra[2], bgra[1], bgra[0]});
			}
		}
		return pixels;
	}

	std::string PanelMenuDump(sd_bus_message** layout = nullptr)
	{
		sd_bus_message* reply = nullptr;
		std::ostringstream dump;
		if (sd_bus_call_method(mBus.Client(), Service().c_str(), StatusNotifierItem::kMenuPath,
		                       "com.canonical.dbusmenu", "GetLayout", nullptr, &reply, "iias", 0,
		                       -1, 0) < 0)
			return "no layout";
		uint32 revision = 0;
		sd_bus_message_read(reply, "u", &revision);
		EXPECT_GE(dump_node(reply, 0, dump), 0);
		if (layout != nullptr) {
			sd_bus_message_rewind(reply, 1);
			sd_bus_message_read(reply, "u", &revision);
			*layout = reply;
		} else {
			sd_bus_message_unref(reply);
		}
		return dump.str();
	}

	PrivateSessionBus mBus;
	FakeWatcher mWatcher{mBus.Address()};
};

int32 find_id(sd_bus_message* reply, const std::vector<std::string>& path, size_t depth,
              bool onPath)
{
	int32 id = -1;
	if (sd_bus_message_enter_container(reply, 'r', "ia{sv}av") <= 0 ||
	    sd_bus_message_read(reply, "i", &id) < 0)
		return -1;
	std::string label;
	sd_bus_message_enter_container(reply, 'a', "{sv}");
	while (sd_bus_message_enter_container(reply, 'e', "sv") > 0) {
		const char* key = nullptr;
		sd_bus_message_read(reply, "s", &key);
		if (std::string(key) == "label") {
			const char* text = nullptr;
			sd_bus_message_read(reply, "v", "s", &text);
			label = text;
		} else {
			sd_bus_message_skip(reply, "v");
		}
		sd_bus_message_exit_container(reply);
	}
	sd_bus_message_exit_container(reply);
	onPath = onPath && (depth == 0 || label == path[depth - 1]);
	int32 found = onPath && depth == path.size() ? id : -1;
	sd_bus_message_enter_container(reply, 'a', "v");
	while (sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)") > 0) {
		const int32 below = find_id(reply, path, depth + 1, onPath && depth < path.size());
		found = found >= 0 ? found : below;
		sd_bus_message_exit_container(reply);
	}
	sd_bus_message_exit_container(reply);
	sd_bus_message_exit_container(reply);
	return found;
}

} // namespace

TEST_F(PanelItemTest, AWatcherThatComesAndGoesMovesTheItem)
{
	StartInPanelMode();
	// No watcher yet: the item is in its own window.
	EXPECT_EQ(host().Panel(), PanelMode::kWindow);
	EXPECT_TRUE(TrayOnScreen());

	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return !Service().empty(); })) << "the item never registered";
	ASSERT_TRUE(eventually([&] { return host().Panel() == PanelMode::kSni; }));
	EXPECT_TRUE(eventually([&] { return !TrayOnScreen(); }));

	mWatcher.Vanish();
	ASSERT_TRUE(eventually([&] { return host().Panel() == PanelMode::kWindow; }));
	EXPECT_TRUE(eventually([&] { return TrayOnScreen(); }));

	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return mWatcher.Registered().size() == 2; }))
	    << "a panel that restarted did not get the item again";
	EXPECT_TRUE(eventually([&] { return host().Panel() == PanelMode::kSni; }));
}

TEST_F(PanelItemTest, ThePanelShowsTheItemsPixelsMenuAndChoices)
{
	chip().PinTemperature(1, 40);
	StartInPanelMode();
	const std::string ownMenu = OwnMenuDump();
	ASSERT_FALSE(ownMenu.empty());

	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return host().Panel() == PanelMode::kSni; }));
	ASSERT_TRUE(eventually([&] { return !Service().empty(); }));

	// The strip 1:1, as the tray window draws it.
	const Pixmap drawn = ItemPixels();
	ASSERT_GT(drawn.width, 0);
	ASSERT_TRUE(eventually([&] { return Strip().argb == drawn.argb; }))
	    << "the panel never got the item's pixels";
	EXPECT_EQ(Strip().width, drawn.width);
	EXPECT_EQ(Strip().height, drawn.height);

	// The panel's tree is the own menu's, opened afresh for it.
	EXPECT_EQ(PanelMenuDump(), ownMenu);

	// Chosen in the panel, the threshold recolours the second reading.
	ASSERT_TRUE(ChooseInPanel({"Sensor Settings", "Temperature 2", "Warn Threshold", "35°"}));
	Tick();
	// Opened again, the menu is built afresh and shows the choice.
	const std::string again = PanelMenuDump();
	EXPECT_NE(again.find("        34°\n        35° [x]\n        36°\n"), std::string::npos)
	    << again;
	const Pixmap recoloured = ItemPixels();
	EXPECT_NE(recoloured.argb, drawn.argb);
	EXPECT_TRUE(eventually([&] { return Strip().argb == recoloured.argb; }));
	StopHost();
	int32 warnLevel = 0;
	EXPECT_EQ(ReadSettings().FindInt32("TempWarnLevel", 1, &warnLevel), B_OK);
	EXPECT_EQ(warnLevel, 35);
}

TEST_F(PanelItemTest, TheLabelAndTooltipSayTheShownReadingsAndChangeOnlyWithThem)
{
	SignalLog log(mBus.Address());
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 38);
	StartInPanelMode();
	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return !Service().empty(); }));
	ASSERT_TRUE(eventually([&] { return StringProperty("XAyatanaLabel") == "45° 38.0°"; }))
	    << StringProperty("XAyatanaLabel");
	EXPECT_EQ(StringProperty("XAyatanaLabelGuide"), "88° 88.8°");
	EXPECT_EQ(ToolTip(), "Calidra|45° 38.0°");
	EXPECT_TRUE(eventually([&] { return log.Count("NewToolTip") == 1; }));

	// Recoloured, the strip changes and its text does not: no word of it.
	const size_t icons = log.Count("NewIcon");
	ASSERT_TRUE(ChooseInPanel({"Sensor Settings", "Temperature 2", "Warn Threshold", "35°"}));
	Tick();
	ASSERT_TRUE(eventually([&] { return log.Count("NewIcon") > icons; }));

	chip().PinTemperature(0, 52);
	Tick();
	ASSERT_TRUE(eventually([&] { return StringProperty("XAyatanaLabel") == "52° 38.0°"; }));
	EXPECT_EQ(ToolTip(), "Calidra|52° 38.0°");
	ASSERT_TRUE(eventually([&] { return log.Count("NewToolTip") == 2; }));
	const std::vector<std::string> signals = log.Signals();
	std::vector<std::string> labels;
	std::copy_if(signals.begin(), signals.end(), std::back_inserter(labels),
	             [](const std::string& entry) { return entry.rfind("label", 0) == 0; });
	EXPECT_EQ(labels, (std::vector<std::string>{"label:45° 38.0°", "label:52° 38.0°"}));
}

TEST_F(PanelItemTest, APrimaryClickInThePanelTogglesThePopupBesideIt)
{
	StartInPanelMode();
	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return host().Panel() == PanelMode::kSni; }));
	ASSERT_TRUE(eventually([&] { return !Service().empty(); }));
	const auto activate = [&](int32 x, int32 y) {
		return sd_bus_call_method(mBus.Client(), Service().c_str(), StatusNotifierItem::kPath,
		                          StatusNotifierItem::kInterface, "Activate", nullptr, nullptr,
		                          "ii", x, y);
	};

	// A click on a top panel: the popup opens below the item placed at the
	// click, flush with the screen's right edge, as below a top Deskbar.
	constexpr int32 kX = 600;
	constexpr int32 kY = 4;
	ASSERT_GE(activate(kX, kY), 0);
	ASSERT_TRUE(eventually([] { return Popup() != nullptr; })) << "no popup";
	EXPECT_EQ(host().Location(nullptr), B_DESKBAR_TOP);
	KalPopup* popup = Popup();
	ASSERT_TRUE(popup->Lock());
	const BRect frame = popup->Frame();
	popup->Unlock();
	BWindow* tray = host().TrayWindow();
	ASSERT_TRUE(tray->Lock());
	const float itemHeight = Item()->Bounds().Height();
	tray->Unlock();
	EXPECT_EQ(frame.top, kY + itemHeight + 2);
	EXPECT_EQ(frame.right, BScreen().Frame().right);

	ASSERT_GE(activate(kX, kY), 0);
	EXPECT_TRUE(eventually([] { return Popup() == nullptr; })) << "the popup stayed open";

	// An item that asks for the edge it was told keeps the tray its size:
	// the panel places it, not a bar across the screen.
	ASSERT_EQ(host().SetLocation(host().Location(nullptr), false), B_OK);
	ASSERT_TRUE(tray->Lock());
	const float trayWidth = tray->Bounds().Width();
	const float itemWidth = Item()->Bounds().Width();
	tray->Unlock();
	EXPECT_LT(trayWidth, itemWidth + 10) << "the tray became a bar of " << trayWidth;
}

TEST_F(PanelItemTest, WithAWatcherFromTheStartTheTrayWindowNeverShows)
{
	mWatcher.Appear();
	StartInPanelMode();
	EXPECT_EQ(host().Panel(), PanelMode::kSni);
	EXPECT_FALSE(TrayOnScreen());
	ASSERT_TRUE(eventually([&] { return !Service().empty(); }));
	EXPECT_FALSE(TrayOnScreen());
}

TEST_F(PanelItemTest, ASessionBusThatCrashesReturnsTheItemToItsWindow)
{
	mWatcher.Appear();
	StartInPanelMode();
	ASSERT_TRUE(eventually([&] { return !Service().empty(); }));
	ASSERT_FALSE(TrayOnScreen());
	mBus.Kill();
	EXPECT_TRUE(eventually([&] { return TrayOnScreen(); }))
	    << "the item was left with no panel and no window";
	EXPECT_EQ(host().Panel(), PanelMode::kWindow);
}

// Hosts draw what they read as the item registers, and waybar warns of an
// item with no icon: the item registers with its pixels, with the watcher
// there from the start and with one that comes later.
TEST_F(PanelItemTest, TheItemRegistersWithItsPixels)
{
	mWatcher.Appear();
	StartInPanelMode();
	ASSERT_TRUE(eventually([&] { return mWatcher.Registered().size() == 1; }));
	mWatcher.Vanish();
	mWatcher.Appear();
	ASSERT_TRUE(eventually([&] { return mWatcher.Registered().size() == 2; }));
	const int32 width = static_cast<int32>(ItemSize().x);
	EXPECT_EQ(mWatcher.IconWidthsAtRegistration(), (std::vector<int32>{width, width}));
}

// An item registers with its first pixels, or without any after a few
// updates that had none; not before. Its text changing tells the watcher,
// after any registration, that there was none yet.
TEST_F(PanelItemTest, AnItemRegistersWithItsFirstPixelsOrAfterAFewUpdatesWithout)
{
	const BPrivate::IconPixmap none;
	const BPrivate::IconPixmap dot{1, 1, {255, 255, 0, 0}};
	struct Case
	{
		const char* name;
		int32 emptyUpdates;
		const BPrivate::IconPixmap& last;
		int32 widthAtRegistration;
	};
	const Case kCases[] = {
	    {"the first pixels", 0, dot, 1},
	    {"no pixels for long", StatusNotifierItem::kEmptyIconPatience - 1, none, 0},
	};
	mWatcher.Appear();
	for (const Case& test : kCases) {
		SCOPED_TRACE(test.name);
		const size_t registered = mWatcher.Registered().size();
		const int32 toolTips = mWatcher.ToolTipsSeen();
		StatusNotifierItem item(test.name, test.name, {});
		std::string error;
		ASSERT_EQ(item.Start(mBus.Address(), &error), B_OK) << error;
		for (int32 update = 0; update < test.emptyUpdates; update++)
			item.SetIcon(none);
		item.SetText(test.name);
		ASSERT_TRUE(eventually([&] { return mWatcher.ToolTipsSeen() == toolTips + 1; }));
		EXPECT_EQ(mWatcher.Registered().size(), registered) << "registered too soon";

		item.SetIcon(test.last);
		ASSERT_TRUE(eventually([&] { return mWatcher.Registered().size() == registered + 1; }));
		EXPECT_EQ(mWatcher.IconWidthsAtRegistration().back(), test.widthAtRegistration);
	}
}
