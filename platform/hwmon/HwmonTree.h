// The channels of a hwmon tree (/sys/class/hwmon, or a copy of its shape
// for tests): every temp*_input and fan*_input of every hwmonN, whether the
// driver put its attributes in hwmonN/ or in hwmonN/device/.
#ifndef _HWMON_TREE_H
#define _HWMON_TREE_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AttributeReader.h"
#include "HwmonChannel.h"

namespace BPrivate {

constexpr const char* kDefaultHwmonRoot = "/sys/class/hwmon";

// In the order of the chips' numbers, then temperatures before fans, each by
// index. A missing or unreadable root has no channels. The names and labels
// are read as every attribute is (AttributeReader), with `deadline`: a chip
// whose name does not answer is not a chip, a label that does not answer is
// none.
std::vector<HwmonChannel>
scan_hwmon_tree(const std::string& root,
                std::chrono::milliseconds deadline = AttributeReader::kDefaultDeadline);

// What a channel's chip, label and type say of where it sits; for a tree's
// channels and for another machine's alike.
SensorPlace place_of(const HwmonChannel& channel);
// A driver's critical point in °C, or nothing for a placeholder below any
// real limit.
std::optional<double> critical_point(double celsius);
// A label the chip gives to more than one channel of a kind names none of
// them: those channels, from `first` on (one chip's), are known by type and
// index instead.
void replace_repeated_labels(std::vector<HwmonChannel>& channels, size_t first);

} // namespace BPrivate

#endif // _HWMON_TREE_H
