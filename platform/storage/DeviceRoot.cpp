/*
 * Swaps a leading "/dev" for a replacement directory that holds for the whole process; setter and
 * resolver share one string under one mutex.
 */
#include "DeviceRoot.h"

#include <mutex>
#include <string_view>

namespace {

constexpr std::string_view kDevicePrefix = "/dev";

std::mutex sRootLock;
std::string sRoot;

bool names_device(std::string_view path)
{
	if (path.substr(0, kDevicePrefix.size()) != kDevicePrefix)
		return false;
	// The character after the prefix decides: "/dev" and "/dev/null" match, "/device" does not.
	return path.size() == kDevicePrefix.size() || path[kDevicePrefix.size()] == '/';
}

} // namespace

namespace BPrivate {

void set_device_root(const char* dir)
{
	std::lock_guard<std::mutex> lock(sRootLock);
	sRoot = dir != nullptr ? dir : "";
	// With trailing slashes cut, a root of "/tmp/d/" turns "/dev/misc" into "/tmp/d/misc".
	while (sRoot.size() > 1 && sRoot.back() == '/')
		sRoot.pop_back();
}

std::string resolve_device_path(const char* path, bool* isDevicePath)
{
	std::string_view given = path != nullptr ? path : "";
	bool isDevice = names_device(given);
	if (isDevicePath != nullptr)
		*isDevicePath = isDevice;
	if (!isDevice)
		return std::string(given);

	std::lock_guard<std::mutex> lock(sRootLock);
	if (sRoot.empty())
		return std::string(given);
	return sRoot + std::string(given.substr(kDevicePrefix.size()));
}

} // namespace BPrivate
