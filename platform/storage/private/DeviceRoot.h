// The file-system root of device paths. The program names its devices by
// absolute paths under "/dev"; tests and users without root privileges point
// those paths at a directory of their own, where plain files stand in for the
// devices.
#ifndef _DEVICE_ROOT_H
#define _DEVICE_ROOT_H

#include <string>

namespace BPrivate {

// From now on "/dev" and every path beginning "/dev/" resolve under dir:
// "/dev/misc/Via686" becomes dir + "/misc/Via686". Null (or empty) restores the
// real "/dev". Affects paths opened afterwards; thread-safe.
void set_device_root(const char* dir);

// The path the storage kit opens for path. isDevicePath, when given, tells
// whether path named "/dev" or something below it.
std::string resolve_device_path(const char* path, bool* isDevicePath = nullptr);

} // namespace BPrivate

#endif // _DEVICE_ROOT_H
