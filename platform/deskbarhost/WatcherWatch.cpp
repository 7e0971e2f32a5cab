/*
 * Turns the bus's NameOwnerChanged signals for one name into a bool handed to the callback. Start
 * opens the loop, adds the match in it and only then lets the loop run; Stop goes the other way
 * round. The callback hears of changes only, as Start does not ask who owns the name now.
 */
#include <WatcherWatch.h>

#include <StatusNotifierItem.h>

#include <cstring>

#include <systemd/sd-bus.h>

namespace BPrivate {

namespace {

constexpr char kOwnerChangedRule[] =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'";

} // namespace

struct WatcherWatch::Calls
{
	static int OwnerChanged(sd_bus_message* signal, void* self, sd_bus_error*)
	{
		const char* name = nullptr;
		const char* oldOwner = nullptr;
		const char* newOwner = nullptr;
		if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0 ||
		    std::strcmp(name, StatusNotifierItem::kWatcherName) != 0)
			return 0;
		WatcherWatch* watch = static_cast<WatcherWatch*>(self);
		// The new owner is empty when the name was given up, so a handover from one watcher to
		// another says true again.
		if (watch->mChanged)
			watch->mChanged(newOwner[0] != '\0');
		return 0;
	}
};

WatcherWatch::WatcherWatch(std::function<void(bool)> changed) : mChanged(std::move(changed))
{
}

WatcherWatch::~WatcherWatch()
{
	Stop();
}

status_t WatcherWatch::Start(const std::string& address, std::string* error)
{
	status_t status = mLoop.Open(address, error);
	if (status != B_OK)
		return status;
	mLoop.Perform([&](sd_bus* bus) {
		if (sd_bus_add_match(bus, &mSlot, kOwnerChangedRule, Calls::OwnerChanged, this) < 0) {
			*error = "cannot follow the watcher on the bus";
			status = B_ERROR;
		}
	});
	if (status == B_OK)
		status = mLoop.Start();
	return status;
}

void WatcherWatch::Stop()
{
	// The unref returns null, so a second Stop, as from the destructor, has no slot left to
	// release.
	mLoop.Perform([this](sd_bus*) { mSlot = sd_bus_slot_unref(mSlot); });
	mLoop.Stop();
}

} // namespace BPrivate
