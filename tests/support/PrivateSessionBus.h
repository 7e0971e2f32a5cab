// A session bus of the test's own: dbus-daemon listening on a socket in a
// scratch directory, stopped by its PID when the object goes. Ready() says
// whether it came up; a client connection of the test's own is at hand.
#ifndef CALIDRA_TESTS_PRIVATE_SESSION_BUS_H
#define CALIDRA_TESTS_PRIVATE_SESSION_BUS_H

#include <ChildProcess.h>
#include <ScratchDirectory.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <systemd/sd-bus.h>

class PrivateSessionBus
{
public:
	static constexpr auto kPatience = std::chrono::seconds(20);

	// environment is the daemon's, which the services it starts inherit
	// (a panel's settings daemon needs the display and the config home).
	explicit PrivateSessionBus(
	    const std::vector<std::string>& environment = ChildProcess::EnvironmentWith({}))
	    : mScratch("calidra-bus")
	{
		mAddress = "unix:path=" + mScratch.Path() + "/bus";
		mDaemon.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
		               "--address=" + mAddress},
		              environment, mScratch.Path() + "/log", ChildProcess::OutputMode::kTruncate);
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (mClient == nullptr && mDaemon.Poll() == std::nullopt &&
		       std::chrono::steady_clock::now() < giveUp) {
			mClient = Connect();
			if (mClient == nullptr)
				std::this_thread::sleep_for(std::chrono::milliseconds(20));
		}
	}

	~PrivateSessionBus()
	{
		sd_bus_flush_close_unref(mClient);
		mDaemon.Stop();
	}

	bool Ready() const { return mClient != nullptr; }
	// Kills the daemon, as a session that crashes: the connections close
	// with no word of the names they lose.
	void Kill()
	{
		mClient = sd_bus_flush_close_unref(mClient);
		mDaemon.Stop(SIGKILL);
	}
	const std::string& Address() const { return mAddress; }
	// The test's own connection; used from the test's thread only.
	sd_bus* Client() const { return mClient; }

	// A new connection to the bus, null when it cannot be had.
	sd_bus* Connect() const
	{
		sd_bus* bus = nullptr;
		if (sd_bus_new(&bus) < 0)
			return nullptr;
		if (sd_bus_set_address(bus, mAddress.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
		    sd_bus_start(bus) < 0) {
			sd_bus_unref(bus);
			return nullptr;
		}
		return bus;
	}

private:
	ScratchDirectory mScratch;
	std::string mAddress;
	ChildProcess mDaemon;
	sd_bus* mClient = nullptr;
};

#endif // CALIDRA_TESTS_PRIVATE_SESSION_BUS_H
