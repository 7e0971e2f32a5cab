// A StatusNotifierWatcher of the test's own, on a bus of the test's own,
// as a panel runs one: it takes the well-known name when it appears, keeps
// the services that registered, and lets the name go when it vanishes.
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
		EXPECT_EQ(mLoop.Start(), B_OK);
	}

	~FakeWatcher()
	{
		mLoop.Perform([this](sd_bus*) { mSlot = sd_bus_slot_unref(mSlot); });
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

private:
	static int Register(sd_bus_message* call, void* self, sd_bus_error*)
	{
		const char* service = nullptr;
		const int result = sd_bus_message_read(call, "s", &service);
		if (result < 0)
			return result;
		FakeWatcher* watcher = static_cast<FakeWatcher*>(self);
		{
			std::lock_guard guard(watcher->mLock);
			watcher->mRegistered.push_back(service);
		}
		return sd_bus_reply_method_return(call, "");
	}

	BPrivate::BusLoop mLoop;
	sd_bus_slot* mSlot = nullptr;
	std::mutex mLock;
	std::vector<std::string> mRegistered;
};

#endif // CALIDRA_TESTS_FAKE_WATCHER_H
