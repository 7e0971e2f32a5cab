// Platform-private: the path arithmetic that BPath, BEntry and refs share.
#ifndef _STORAGE_PATHS_H
#define _STORAGE_PATHS_H

#include <string>
#include <string_view>

#include <SupportDefs.h>

namespace BPrivate {

// path made absolute against the working directory and cleaned without
// touching the file system: no ".", "..", doubled or trailing slashes.
// B_BAD_VALUE for an empty path.
status_t absolute_normal_path(std::string_view path, std::string* result);

// True when path is absolute and already in the form absolute_normal_path gives.
bool is_absolute_normal(std::string_view path);

// The directory part and the last component of an absolute normal path.
// "/" is its own parent with the leaf ".".
std::string parent_of(const std::string& path);
std::string leaf_of(const std::string& path);

// parent + "/" + leaf without doubling the slash at the root.
std::string join_path(const std::string& parent, std::string_view leaf);

} // namespace BPrivate

#endif // _STORAGE_PATHS_H
