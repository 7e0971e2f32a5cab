// A StatusNotifierWatcher of the test's own, on a bus of the test's own,
// as a panel runs one: it takes the well-known name when it appears, keeps
// the services that registered and, as the panel's host does then, reads
// each one's icon: the width of the first pixmap, 0 for none; it lets the
// name go when it vanishes. It counts the items' NewToolTip signals too,
// which come to it after any registration the item sent before them.
#ifndef CALIDRA_TESTS_FAKE_WATCHER_H
#define CALIDRA_TESTS_FAKE_WATCHER_H

#include <BusLoop.h>
#include <StatusNotifierItem.h>

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

class FakeWatcher
{
public:
	explicit FakeWatcher(const std::string& address)
	{
		std::string error;
		EXPECT_EQ(mLoop.Open(address, &error), B_OK) << error;
		mLoop.Perform([this](sd_bus* bus) {
			EXPECT_GE(sd_bus_add_match(bus, &mToolTipSlot,
			                           "type='signal',interface='org.kde.StatusNotifierItem',"
			                           "member='NewToolTip'",
			                           CountToolTip, this),
			          0);
		});
		EXPECT_EQ(mLoop.Start(), B_OK);
	}

	~FakeWatcher()
	{
		mLoop.Perform([this](sd_bus*) {
			mSlot = sd_bus_slot_unref(mSlot);
			mToolTipSlot = sd_bus_slot_unref(mToolTipSlot);
		});
		mLoop.Stop();
	}

	void Appear()
	{
		static const sd_bus_vtable kVtable[] = {
		    SD_BUS_VTABLE_START(0),
		    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", Register,
		                  SD_BUS_VTABLE_UNPRIVILEGED),
		    SD_BUS_VTABLE_END,
		};
		mLoop.Perform([this](sd_bus* bus) {
			EXPECT_GE(sd_bus_add_object_vtable(
			              bus, &mSlot, BPrivate::StatusNotifierItem::kWatcherPath,
			              BPrivate::StatusNotifierItem::kWatcherInterface, kVtable, this),
			          0);
			EXPECT_GE(sd_bus_request_name(bus, BPrivate::StatusNotifierItem::kWatcherName, 0), 0);
		});
	}

	void Vanish()
	{
		mLoop.Perform([this](sd_bus* bus) {
			sd_bus_release_name(bus, BPrivate::StatusNotifierItem::kWatcherName);
			mSlot = sd_bus_slot_unref(mSlot);
		});
	}

	std::vector<std::string> Registered()
	{
		std::lock_guard guard(mLock);
		return mRegistered;
	}

	std::vector<int32> IconWidthsAtRegistration()
	{
		std::lock_guard guard(mLock);
		return mIconWidths;
	}

	int32 ToolTipsSeen()
	{
		std::lock_guard guard(mLock);
		return mToolTips;
	}

private:
	static int Register(sd_bus_message* call, void* self, sd_bus_error*)
	{
		const char* service = nullptr;
		const int result = sd_bus_message_read(call, "s", &service);
		if (result < 0)
			return result;
		FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
		const int32 width = FirstIconWidth(sd_bus_message_get_bus(call), service);
		{
			std::lock_guard guard(watcher->mLock);
			watcher->mRegistered.push_back(service);
			watcher->mIconWidths.push_back(width);
		}
		return sd_bus_reply_method_return(call, "");
	}

	static int CountToolTip(sd_bus_message*, void* self, sd_bus_error*)
	{
		FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
		std::lock_guard guard(watcher->mLock);
		watcher->mToolTips++;
		return 0;
	}

	static int32 FirstIconWidth(sd_bus* bus, const char* service)
	{
		sd_bus_message* reply = nullptr;
		int32 width = 0;
		if (sd_bus_get_property(bus, service, BPrivate::StatusNotifierItem::kPath,
		                        BPrivate::StatusNotifierItem::kInterface, "IconPixmap", nullptr,
		                        &reply, "a(iiay)") >= 0 &&
		    sd_bus_message_enter_container(reply, 'a', "(iiay)") > 0 &&
		    sd_bus_message_enter_container(reply, 'r', "iiay") > 0)
			sd_bus_message_read(reply, "i", &width);
		sd_bus_message_unref(reply);
		return width;
	}

	BPrivate::BusLoop mLoop;
	sd_bus_slot* mSlot = nullptr;
	sd_bus_slot* mToolTipSlot = nullptr;
	std::mutex mLock;
	std::vector<std::string> mRegistered;
	std::vector<int32> mIconWidths;
	int32 mToolTips = 0;
};

#endif // CALIDRA_TESTS_FAKE_WATCHER_H
