// The whole program as the Deskbar runs it: a headless host in this process
// that loads the item of the built executable, a simulated W83697HF at the
// ports, a settings directory of the test's own and the virtual clock, so a
// tick costs no real time.
//
//	class ItemTest : public ItemFixture {};
//	TEST_F(ItemTest, ...) {
//		WriteSettings(settings);        // before the item is loaded
//		chip().PinTemperature(0, 45);
//		LoadItem();
//		Tick();
//		EXPECT_TRUE(pixels::PictureEquals(*ItemSnapshot(), 0, 0, picture, legend));
//		StopHost();                     // destroys the view: settings written
//		BMessage saved = ReadSettings();
//	}
#ifndef ITEM_FIXTURE_H
#define ITEM_FIXTURE_H

#include <Bitmap.h>
#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <Looper.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Popup.h>
#include <PortDevice.h>
#include <SimpleTableDisplay.h>
#include <SimulatedChip.h>
#include <View.h>
#include <Window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClockFixture.h"
#include "ScopedEnvironment.h"
#include "ScopedPortDevice.h"
#include "ScratchDirectory.h"

inline void PrintTo(const BPoint& point, std::ostream* out)
{
	*out << '(' << point.x << ", " << point.y << ')';
}

// The executable whose item the tests load; its module lies beside it.
constexpr const char* kCalidraExecutable = CALIDRA_EXECUTABLE;
constexpr const char* kItemName = "Calidra";
constexpr bigtime_t kTickInterval = 1500000;

// Waits in real time, polling, for what a bus or an X server and the host's
// threads do apart from the virtual clock; false after twenty seconds.
template <typename Condition> bool eventually(Condition condition)
{
	constexpr auto kPatience = std::chrono::seconds(20);
	const auto giveUp = std::chrono::steady_clock::now() + kPatience;
	while (!condition()) {
		if (std::chrono::steady_clock::now() > giveUp)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return true;
}

class ItemFixture : public ClockFixture
{
protected:
	ItemFixture() { std::filesystem::create_directory(ConfigDirectory()); }

	void TearDown() override { StopHost(); }

	BPrivate::SimulatedChip& chip() { return *mChip; }
	BPrivate::DeskbarHost& host() { return mHost; }
	const std::string& Directory() const { return mDirectory.Path(); }
	std::string ConfigDirectory() const { return mDirectory / "config"; }
	std::string SettingsPath() const { return ConfigDirectory() + "/Calidra"; }

	// Starts the host and adds the item of the executable, as `calidra` asks
	// the Deskbar to; returns once the tray has shown it.
	void LoadItem(const std::string& executable = kCalidraExecutable)
	{
		StartHost();
		AddItem(executable);
	}

	void StartHost(deskbar_location location = B_DESKBAR_RIGHT_TOP)
	{
		BPrivate::DeskbarHostOptions options;
		options.location = location;
		StartHost(options);
	}

	void StartHost(BPrivate::DeskbarHostOptions options)
	{
		options.rememberItems = false;
		ASSERT_EQ(mHost.Start(options), B_OK);
	}

	void AddItem(const std::string& executable = kCalidraExecutable)
	{
		ASSERT_EQ(mHost.AddItem(executable.c_str()), B_OK);
		Settle();
	}

	// Removes the item, so the view is destroyed and writes its settings.
	void StopHost() { mHost.Stop(); }

	void Settle() { BPrivate::wait_for_looper_idle(mHost.TrayWindow()); }

	// One update period per tick, each handled before the next.
	void Tick(int32 count = 1)
	{
		for (int32 i = 0; i < count; i++) {
			clock().Advance(kTickInterval);
			BPrivate::sync_message_runners();
			Settle();
		}
	}

	BView* Item() const { return mHost.ItemView(kItemName); }

	// Whether the tray window is on the screen, not hidden for a panel.
	bool TrayOnScreen()
	{
		BWindow* tray = mHost.TrayWindow();
		if (!tray->Lock())
			return false;
		const int32 token = tray->_ServerToken();
		tray->Unlock();
		const std::vector<int32> shown = BPrivate::DisplayServer::Default().VisibleWindows();
		return std::find(shown.begin(), shown.end(), token) != shown.end();
	}

	// Puts the pointer on the middle of the item, as a person would to open
	// its popup, and lets any popup draw what the view sent it.
	void MoveOntoItem()
	{
		BWindow* tray = mHost.TrayWindow();
		ASSERT_TRUE(tray->Lock());
		const BRect item = Item()->ConvertToScreen(Item()->Bounds());
		tray->Unlock();
		BPrivate::DisplayServer::Default().MovePointer(
		    BPoint((item.left + item.right) / 2, (item.top + item.bottom) / 2));
		SettlePopups();
	}

	// Every popup window, found among the process's windows.
	static std::vector<KalPopup*> Popups()
	{
		std::vector<KalPopup*> popups;
		for (const BMessenger& messenger : BPrivate::window_messengers()) {
			BLooper* looper = nullptr;
			if (!messenger.LockTarget())
				continue;
			messenger.Target(&looper);
			if (KalPopup* popup = dynamic_cast<KalPopup*>(looper))
				popups.push_back(popup);
			looper->Unlock();
		}
		return popups;
	}

	// The popup window; null when none is open.
	static KalPopup* Popup()
	{
		const std::vector<KalPopup*> popups = Popups();
		return popups.empty() ? nullptr : popups.front();
	}

	// Lets each popup draw what the view sent it.
	static void SettlePopups()
	{
		for (KalPopup* popup : Popups())
			BPrivate::wait_for_looper_idle(popup);
	}

	// The first `columns` cells of each row below the header, down to the
	// first row without a label (a cell past the grid reads "").
	static std::vector<std::vector<std::string>> PopupRows(KalPopup* popup, uint32 columns)
	{
		std::vector<std::vector<std::string>> rows;
		if (!popup->Lock())
			return rows;
		auto* table = dynamic_cast<SimpleTableDisplay*>(popup->FindView("TableView"));
		for (uint32 row = 1; row <= 2 * kPopupMaxRows + 1; row++) {
			if (table->CellText(0, row).IsEmpty())
				break;
			std::vector<std::string> cells;
			for (uint32 column = 0; column < columns; column++)
				cells.push_back(table->CellText(column, row).String());
			rows.push_back(cells);
		}
		popup->Unlock();
		return rows;
	}

	// The labels of the rows below the header, top to bottom.
	static std::vector<std::string> PopupLabels(KalPopup* popup)
	{
		std::vector<std::string> labels;
		for (const std::vector<std::string>& row : PopupRows(popup, 1))
			labels.push_back(row[0]);
		return labels;
	}

	// The item's size in pixels: its bounds' edges are inclusive.
	BPoint ItemSize()
	{
		BWindow* tray = mHost.TrayWindow();
		if (!tray->Lock())
			return BPoint(-1, -1);
		const BRect bounds = Item()->Bounds();
		tray->Unlock();
		return BPoint(bounds.Width() + 1, bounds.Height() + 1);
	}

	// What the screen shows where the item is.
	std::unique_ptr<BBitmap> ItemSnapshot()
	{
		BWindow* tray = mHost.TrayWindow();
		if (!tray->Lock())
			return nullptr;
		const BRect frame = Item()->ConvertToScreen(Item()->Bounds());
		tray->Unlock();

		BPrivate::Surface screen;
		if (BPrivate::DisplayServer::Default().ReadScreen(&screen) != B_OK)
			return nullptr;
		auto snapshot =
		    std::make_unique<BBitmap>(BRect(0, 0, frame.Width(), frame.Height()), B_RGBA32);
		const int32 width = static_cast<int32>(frame.Width()) + 1;
		const int32 height = static_cast<int32>(frame.Height()) + 1;
		for (int32 y = 0; y < height; y++) {
			const uint8* from =
			    screen.PixelAt(static_cast<int32>(frame.left), static_cast<int32>(frame.top) + y);
			uint8* to = static_cast<uint8*>(snapshot->Bits()) + y * snapshot->BytesPerRow();
			std::copy(from, from + width * BPrivate::Surface::kBytesPerPixel, to);
		}
		return snapshot;
	}

	// The settings file as the program reads it at the view's construction.
	void WriteSettings(const BMessage& settings)
	{
		std::vector<char> bytes(settings.FlattenedSize());
		ASSERT_EQ(settings.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())), B_OK);
		std::ofstream(SettingsPath(), std::ios::binary).write(bytes.data(), bytes.size());
	}

	bool SettingsExist() const { return std::filesystem::exists(SettingsPath()); }

	BMessage ReadSettings() const
	{
		std::ifstream file(SettingsPath(), std::ios::binary);
		const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
		BMessage settings;
		if (bytes.empty() || settings.Unflatten(bytes.data()) != B_OK)
			ADD_FAILURE() << "no settings message in " << SettingsPath();
		return settings;
	}

private:
	ScratchDirectory mDirectory{"calidra-item"};
	ScopedEnvironment mConfigHome{"XDG_CONFIG_HOME", ConfigDirectory().c_str()};
	std::shared_ptr<BPrivate::SimulatedChip> mChip =
	    std::make_shared<BPrivate::SimulatedChip>(BPrivate::ChipModel::W83697HF);
	ScopedPortDevice mBus{mChip};
	BPrivate::DeskbarHost mHost;
};

#endif // ITEM_FIXTURE_H
