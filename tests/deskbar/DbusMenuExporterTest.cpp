/*
 * Exports BMenu trees over a private session bus and checks, from a client connection on the same
 * bus, what a panel would see and what its clicks do. A test offers a builder and then asks for
 * the root's layout, which makes the exporter call back for a new tree; layouts and clicks on
 * other ids work on that tree until the next fetch. Replies are flattened to indented text, so a
 * whole tree is compared as one string. Clicks are judged by the commands that reach a shared
 * message target.
 */
#include <BusLoop.h>
#include <DbusMenuExporter.h>

#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>

#include "../interface/MessageTarget.h"
#include <PrivateSessionBus.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>

using BPrivate::BusLoop;
using BPrivate::DbusMenuExporter;

namespace {

constexpr char kMenuPath[] = "/MenuBar";

// One line per node, two blanks deeper per level: "id key=value ...".
int read_node(sd_bus_message* reply, int32 depth, std::ostream& out);

// Prints an a{sv} dictionary on the current line, in the order it arrives. Entering a container
// gives 1 on success, 0 at the end of the array and a negative number on failure, so the loop
// stops at the last entry or the first error, and errors go back to the caller.
int read_properties(sd_bus_message* reply, std::ostream& out)
{
	int result = sd_bus_message_enter_container(reply, 'a', "{sv}");
	while (result > 0) {
		result = sd_bus_message_enter_container(reply, 'e', "sv");
		if (result <= 0)
			break;
		const char* key = nullptr;
		const char* type = nullptr;
		result = sd_bus_message_read(reply, "s", &key);
		// A variant can be entered only with the signature of its content, which differs from
		// property to property, so it is asked for first.
		if (result >= 0)
			result = sd_bus_message_peek_type(reply, nullptr, &type);
		if (result >= 0)
			result = sd_bus_message_enter_container(reply, 'v', type);
		out << " " << key << "=";
		if (result >= 0 && std::string(type) == "s") {
			const char* text = nullptr;
			result = sd_bus_message_read(reply, "s", &text);
			out << text;
		} else if (result >= 0 && std::string(type) == "i") {
			int32 number = 0;
			result = sd_bus_message_read(reply, "i", &number);
			out << number;
		} else if (result >= 0 && std::string(type) == "b") {
			// sd-bus stores a "b" in an int, which a C++ bool would be too small to hold.
			int flag = 0;
			result = sd_bus_message_read(reply, "b", &flag);
			out << (flag ? "true" : "false");
		} else {
			// A type with no branch of its own is printed as its signature, as in "?as", and
			// skipped: the variant must be read to its end before it can be left.
			out << "?" << type;
			result = sd_bus_message_skip(reply, type);
		}
		// Leaves the variant, then the dictionary entry around it; the next entry can be entered
		// only from the array itself.
		if (result >= 0)
			result = sd_bus_message_exit_container(reply);
		if (result >= 0)
			result = sd_bus_message_exit_container(reply);
	}
	return result < 0 ? result : sd_bus_message_exit_container(reply);
}

// Prints a node and then, by recursion, its children, which the reply nests as an array of
// variants that each hold another node. The fields must be read in the order of the signature: id,
// properties, children. The line is ended before the children are read, so each child starts its
// own, and a child at depth 2 is indented by four blanks.
int read_node(sd_bus_message* reply, int32 depth, std::ostream& out)
{
	int32 id = -1;
	int result = sd_bus_message_enter_container(reply, 'r', "ia{sv}av");
	if (result >= 0)
		result = sd_bus_message_read(reply, "i", &id);
	out << std::string(2 * depth, ' ') << id;
	if (result >= 0)
		result = read_properties(reply, out);
	out << "\n";
	if (result >= 0)
		result = sd_bus_message_enter_container(reply, 'a', "v");
	while (result > 0) {
		result = sd_bus_message_enter_container(reply, 'v', "(ia{sv}av)");
		if (result <= 0)
			break;
		result = read_node(reply, depth + 1, out);
		if (result >= 0)
			result = sd_bus_message_exit_container(reply);
	}
	// Leaves the array of children, then the node's own struct, so that the caller can leave the
	// variant around it.
	if (result >= 0)
		result = sd_bus_message_exit_container(reply);
	if (result >= 0)
		result = sd_bus_message_exit_container(reply);
	return result;
}

// A table's menu: built afresh whenever the panel asks.
using MenuBuilder = std::function<BMenu*()>;

// The item owns its message, whose what code is the command a test later looks for in the target.
BMenuItem* item(const char* label, uint32 what)
{
	return new BMenuItem(label, new BMessage(what));
}

// The items get the ids 1, 2 and 3 in order, the separator taking 2. The underscore in the last
// label is there to show up doubled in the layout.
BMenu* flat_menu()
{
	BPopUpMenu* menu = new BPopUpMenu("main", false, false);
	menu->AddItem(item("Show Popup", 'show'));
	menu->AddSeparatorItem();
	BMenuItem* off = item("Fan_1 off", 'off ');
	off->SetEnabled(false);
	menu->AddItem(off);
	return menu;
}

// Ids run depth first: Beep 1, Sensor Settings 2, Warn Threshold 3, 30° 4 and 35° 5. The tests
// name items by these numbers, so adding or moving an item here changes their expectations.
BMenu* marks_menu()
{
	BPopUpMenu* menu = new BPopUpMenu("main", false, false);
	BMenuItem* beep = item("Beep", 'beep');
	beep->SetMarked(true);
	menu->AddItem(beep);
	BMenu* settings = new BMenu("Sensor Settings");
	BMenu* warn = new BMenu("Warn Threshold");
	// Radio mode makes both items report a radio toggle, marked or not, where Beep reports a
	// checkmark, and lets a click on one take the mark from the other.
	warn->SetRadioMode(true);
	warn->AddItem(item("30°", '30  '));
	warn->AddItem(item("35°", '35  '));
	warn->ItemAt(0)->SetMarked(true);
	settings->AddItem(warn);
	menu->AddItem(settings);
	return menu;
}

class DbusMenuExporterTest : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(mBus.Ready()) << "no dbus-daemon";
		std::string error;
		ASSERT_EQ(mLoop.Open(mBus.Address(), &error), B_OK) << error;
		ASSERT_EQ(mLoop.Start(), B_OK);
		// An ASSERT inside the lambda would leave only the lambda, so the result is carried out
		// and asserted after Perform.
		status_t attached = B_ERROR;
		mLoop.Perform([&](sd_bus* bus) {
			attached = mExporter.Attach(bus, kMenuPath);
			const char* name = nullptr;
			sd_bus_get_unique_name(bus, &name);
			mName = name;
		});
		ASSERT_EQ(attached, B_OK);
	}

	void TearDown() override
	{
		// Detaching goes through the loop, as attaching did, and so has to come before the loop is
		// stopped.
		mLoop.Perform([&](sd_bus*) { mExporter.Detach(); });
		mLoop.Stop();
	}

	// The layout under parent, depth levels deep, as text; the revision in
	// *revision.
	std::string Layout(int32 parent, int32 depth, uint32* revision = nullptr)
	{
		sd_bus_error error = SD_BUS_ERROR_NULL;
		sd_bus_message* reply = nullptr;
		std::ostringstream text;
		// The final 0 is the length of the array of property names, so no names follow it. A depth
		// of -1 asks for the whole subtree.
		if (sd_bus_call_method(mBus.Client(), mName.c_str(), kMenuPath,
		                       DbusMenuExporter::kInterface, "GetLayout", &error, &reply, "iias",
		                       parent, depth, 0) < 0) {
			// A refusal becomes part of the text, so a table can expect an error just as it
			// expects a layout.
			text << "error " << error.name;
		} else {
			uint32 number = 0;
			// The revision stands before the root node in the reply and must be read even when the
			// caller does not want it.
			sd_bus_message_read(reply, "u", &number);
			if (revision != nullptr)
				*revision = number;
			EXPECT_GE(read_node(reply, 0, text), 0);
		}
		sd_bus_error_free(&error);
		sd_bus_message_unref(reply);
		return text.str();
	}

	// A click on id; the error's name, "" for none.
	std::string Click(int32 id)
	{
		sd_bus_error error = SD_BUS_ERROR_NULL;
		// The variant takes two arguments, its type "i" and the value 0; the last 0 is the
		// timestamp.
		const int result = sd_bus_call_method(mBus.Client(), mName.c_str(), kMenuPath,
		                                      DbusMenuExporter::kInterface, "Event", &error,
		                                      nullptr, "isvu", id, "clicked", "i", 0, 0);
		// The name is copied because freeing the error may free its text.
		const std::string name = result < 0 ? error.name : "";
		sd_bus_error_free(&error);
		return name;
	}

	// Takes effect at the next fetch, and must be called before the first one, since calling an
	// empty std::function throws.
	void Offer(const MenuBuilder& builder) { mBuilder = builder; }

	PrivateSessionBus mBus;
	BusLoop mLoop;
	MessageTarget mTarget;
	MenuBuilder mBuilder;
	std::atomic<int32> mFetches{0};
	// Runs whenever the exporter wants a new tree. The builder is looked up at that moment, not
	// when the fixture is made, and the exporter takes ownership of the menu. The count lets a
	// test tell a fetch from an answer out of the tree already held.
	DbusMenuExporter mExporter{[this] {
		mFetches++;
		BMenu* menu = mBuilder();
		set_targets(menu);
		mExporter.SetMenu(std::unique_ptr<BMenu>(menu));
	}};
	std::string mName;

private:
	// SetTargetForItems reaches a menu's own items but not those of its submenus, hence the
	// recursion.
	void set_targets(BMenu* menu)
	{
		menu->SetTargetForItems(mTarget.Handler());
		for (int32 index = 0; index < menu->CountItems(); index++) {
			if (menu->SubmenuAt(index) != nullptr)
				set_targets(menu->SubmenuAt(index));
		}
	}
};

} // namespace

TEST_F(DbusMenuExporterTest, EachTreeIsExportedAsItsLayout)
{
	// With a depth of 1, Sensor Settings still says it has a submenu although its children are
	// left out. Asked for as the parent, node 3 is printed without indentation, but it and its
	// children keep the ids they have in the full tree.
	const struct
	{
		const char* name;
		MenuBuilder builder;
		int32 parent;
		int32 depth;
		const char* layout;
	} kCases[] = {
	    {"plain, separator, disabled; underscores doubled", flat_menu, 0, -1,
	     "0 children-display=submenu\n"
	     "  1 type=standard label=Show Popup enabled=true toggle-type= toggle-state=0 "
	     "children-display=\n"
	     "  2 type=separator\n"
	     "  3 type=standard label=Fan__1 off enabled=false toggle-type= toggle-state=0 "
	     "children-display=\n"},
	    {"check, submenus, radio marks, UTF-8", marks_menu, 0, -1,
	     "0 children-display=submenu\n"
	     "  1 type=standard label=Beep enabled=true toggle-type=checkmark toggle-state=1 "
	     "children-display=\n"
	     "  2 type=standard label=Sensor Settings enabled=true toggle-type= toggle-state=0 "
	     "children-display=submenu\n"
	     "    3 type=standard label=Warn Threshold enabled=true toggle-type= toggle-state=0 "
	     "children-display=submenu\n"
	     "      4 type=standard label=30° enabled=true toggle-type=radio toggle-state=1 "
	     "children-display=\n"
	     "      5 type=standard label=35° enabled=true toggle-type=radio toggle-state=0 "
	     "children-display=\n"},
	    {"one level only", marks_menu, 0, 1,
	     "0 children-display=submenu\n"
	     "  1 type=standard label=Beep enabled=true toggle-type=checkmark toggle-state=1 "
	     "children-display=\n"
	     "  2 type=standard label=Sensor Settings enabled=true toggle-type= toggle-state=0 "
	     "children-display=submenu\n"},
	    {"a submenu's own subtree", marks_menu, 3, -1,
	     "3 type=standard label=Warn Threshold enabled=true toggle-type= toggle-state=0 "
	     "children-display=submenu\n"
	     "  4 type=standard label=30° enabled=true toggle-type=radio toggle-state=1 "
	     "children-display=\n"
	     "  5 type=standard label=35° enabled=true toggle-type=radio toggle-state=0 "
	     "children-display=\n"},
	    {"an id in no layout", flat_menu, 9, -1, "error org.freedesktop.DBus.Error.InvalidArgs"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		Offer(entry.builder);
		// A submenu's layout is of the tree the root's last fetched.
		Layout(0, 0);
		EXPECT_EQ(Layout(entry.parent, entry.depth), entry.layout);
	}
}

TEST_F(DbusMenuExporterTest, TheTreeIsBuiltAfreshWhenThePanelIsAboutToShowIt)
{
	// A label the test changes between openings.
	std::string label = "Reset Now";
	// The label is captured by reference, so a later assignment shows up in the next tree built.
	Offer([&label] {
		BPopUpMenu* menu = new BPopUpMenu("main", false, false);
		menu->AddItem(item(label.c_str(), 'rset'));
		return menu;
	});
	uint32 signalled = 0;
	sd_bus_slot* match = nullptr;
	// The callback writes the signal's revision through the pointer to signalled, which therefore
	// has to outlive the match.
	ASSERT_GE(sd_bus_match_signal(
	              mBus.Client(), &match, mName.c_str(), kMenuPath, DbusMenuExporter::kInterface,
	              "LayoutUpdated",
	              [](sd_bus_message* signal, void* revision, sd_bus_error*) {
		              return sd_bus_message_read(signal, "u", static_cast<uint32*>(revision));
	              },
	              &signalled),
	          0);
	// Returns 0 or 1 as the exporter answered, or -1 if the call failed. A blocking call queues
	// the signals that arrive while it waits, so the queue is drained here for the callback to
	// have run before the caller looks at signalled.
	const auto aboutToShow = [&] {
		sd_bus_message* reply = nullptr;
		int needsUpdate = -1;
		if (sd_bus_call_method(mBus.Client(), mName.c_str(), kMenuPath,
		                       DbusMenuExporter::kInterface, "AboutToShow", nullptr, &reply, "i",
		                       0) >= 0)
			sd_bus_message_read(reply, "b", &needsUpdate);
		sd_bus_message_unref(reply);
		// The signal, if any, came before the reply.
		while (sd_bus_process(mBus.Client(), nullptr) > 0) {
		}
		return needsUpdate;
	};

	uint32 first = 0;
	uint32 second = 0;
	Layout(0, -1, &first);
	Layout(0, -1, &second);
	// Both root layouts fetched a tree, and the AboutToShow below fetches a third; as the content
	// is equal, the revision stays and no signal is sent.
	EXPECT_EQ(mFetches, 2);
	EXPECT_EQ(second, first) << "the same tree built again is a new revision";
	EXPECT_EQ(aboutToShow(), 0);
	EXPECT_EQ(signalled, 0u);
	EXPECT_EQ(mFetches, 3);

	label = "Reset All";
	EXPECT_EQ(aboutToShow(), 1);
	EXPECT_EQ(mFetches, 4);
	uint32 changed = 0;
	EXPECT_EQ(Layout(1, 0, &changed), "1 type=standard label=Reset All enabled=true toggle-type= "
	                                  "toggle-state=0 children-display=\n");
	// As changed is greater than first it cannot be 0, so the next check cannot pass on the
	// starting value of signalled.
	EXPECT_GT(changed, first);
	EXPECT_EQ(signalled, changed) << "hosts that keep the layout were not told";
	// A submenu's own layout is not a new opening.
	EXPECT_EQ(mFetches, 4);
	sd_bus_slot_unref(match);
}

TEST_F(DbusMenuExporterTest, AClickOnEachKindOfItem)
{
	// The ids are those of marks_menu, where 5 is the last, so 6 is the first one out of range. A
	// submenu's item accepts the click without sending anything.
	const struct
	{
		const char* name;
		int32 id;
		std::vector<uint32> delivered;
		const char* error;
	} kCases[] = {
	    {"a check item", 1, {'beep'}, ""},
	    {"a submenu's item", 2, {}, ""},
	    {"a radio item", 5, {'35  '}, ""},
	    {"an id in no layout", 6, {}, "org.freedesktop.DBus.Error.InvalidArgs"},
	    {"a negative id", -1, {}, "org.freedesktop.DBus.Error.InvalidArgs"},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.name);
		// A new tree for each case keeps the mark moved by the radio click out of the next one.
		Offer(marks_menu);
		Layout(0, -1);
		// The target keeps its commands from case to case, so only those added after this point
		// are compared.
		const size_t before = mTarget.Commands().size();
		EXPECT_EQ(Click(entry.id), entry.error);
		const std::vector<uint32> commands = mTarget.Commands();
		EXPECT_EQ(std::vector<uint32>(commands.begin() + before, commands.end()), entry.delivered);
	}
	// The radio click marked its item, as the own menu does, and the tree
	// the panel sees until the next opening says so.
	Offer(marks_menu);
	Layout(0, -1);
	EXPECT_EQ(Click(5), "");
	EXPECT_EQ(Layout(3, -1), "3 type=standard label=Warn Threshold enabled=true toggle-type= "
	                         "toggle-state=0 children-display=submenu\n"
	                         "  4 type=standard label=30° enabled=true toggle-type=radio "
	                         "toggle-state=0 children-display=\n"
	                         "  5 type=standard label=35° enabled=true toggle-type=radio "
	                         "toggle-state=1 children-display=\n");

	Offer(flat_menu);
	Layout(0, -1);
	const size_t before = mTarget.Commands().size();
	// Clicks on the separator and the disabled item succeed as calls but deliver nothing; the
	// click on item 1 afterwards shows that this same tree does deliver.
	EXPECT_EQ(Click(2), "");
	EXPECT_EQ(Click(3), "");
	EXPECT_EQ(mTarget.Commands().size(), before) << "a separator or a disabled item sent";
	EXPECT_EQ(Click(1), "");
	EXPECT_EQ(mTarget.Commands().back(), uint32('show'));
}

TEST_F(DbusMenuExporterTest, AMalformedCallIsRefusedAndTheMenuStillAnswers)
{
	Offer(flat_menu);
	sd_bus_error error = SD_BUS_ERROR_NULL;
	// The call carries a single string where Event takes "isvu". The layout asked for afterwards
	// shows that the refusal left the exporter attached and answering.
	EXPECT_LT(sd_bus_call_method(mBus.Client(), mName.c_str(), kMenuPath,
	                             DbusMenuExporter::kInterface, "Event", &error, nullptr, "s",
	                             "clicked"),
	          0);
	sd_bus_error_free(&error);
	EXPECT_EQ(Layout(0, 0), "0 children-display=submenu\n");
}
