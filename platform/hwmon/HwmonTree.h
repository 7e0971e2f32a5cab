// The channels of a hwmon tree (/sys/class/hwmon, or a copy of its shape
// for tests): every temp*_input and fan*_input of every hwmonN, whether the
// driver put its attributes in hwmonN/ or in hwmonN/device/.
#ifndef _HWMON_TREE_H
#define _HWMON_TREE_H

#include <string>
#include <vector>

#include "HwmonChannel.h"

namespace BPrivate {

constexpr const char* kDefaultHwmonRoot = "/sys/class/hwmon";

// In the order of the chips' numbers, then temperatures before fans, each by
// index. A missing or unreadable root has no channels.
std::vector<HwmonChannel> scan_hwmon_tree(const std::string& root);

} // namespace BPrivate

#endif // _HWMON_TREE_H
