// Platform-private: turns the (device, inode) of an entry_ref's directory back
// into that directory's path (see BEntry.h for the approach).
#ifndef _REF_DIRECTORY_H
#define _REF_DIRECTORY_H

#include <string>

#include <SupportDefs.h>

namespace BPrivate {

// Records that the directory at path has this device and inode.
void remember_directory(int32 device, int64 node, const std::string& path);

// The path of the directory, or B_ENTRY_NOT_FOUND when none can be found.
status_t find_directory_path(int32 device, int64 node, std::string* path);

// The ref identity of the directory at path (which must exist).
status_t directory_identity(const std::string& path, int32* device, int64* node);

} // namespace BPrivate

#endif // _REF_DIRECTORY_H
