// Points the device paths ("/dev/...") at a directory for the life of the
// object; the root that was in force comes back afterwards, also when a
// failed assertion ends the test early.
//
//	ScopedDeviceRoot devices(scratch.Path());
#ifndef SCOPED_DEVICE_ROOT_H
#define SCOPED_DEVICE_ROOT_H

#include <string>

#include <DeviceRoot.h>

class ScopedDeviceRoot
{
public:
	explicit ScopedDeviceRoot(const std::string& dir)
	    : mPrevious(BPrivate::resolve_device_path(kRealRoot))
	{
		BPrivate::set_device_root(dir.c_str());
	}

	// The real "/dev" resolves to itself: no root was set.
	~ScopedDeviceRoot()
	{
		BPrivate::set_device_root(mPrevious == kRealRoot ? nullptr : mPrevious.c_str());
	}

	ScopedDeviceRoot(const ScopedDeviceRoot&) = delete;
	ScopedDeviceRoot& operator=(const ScopedDeviceRoot&) = delete;

private:
	static constexpr const char* kRealRoot = "/dev";

	std::string mPrevious;
};

#endif // SCOPED_DEVICE_ROOT_H
