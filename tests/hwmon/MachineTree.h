// A machine's hwmon tree in short, as the fixtures in machines/ keep it
// (machines/README), read into the chips a FakeSysfs lays out.
//
//	FakeSysfs sys;
//	sys.Add(read_machine_tree(directory + "/tree"));
#ifndef MACHINE_TREE_H
#define MACHINE_TREE_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FakeHwmon.h"

inline constexpr char kChipLinePrefix[] = "hwmon";
inline constexpr char kRuntimeStatusAttribute[] = "power/runtime_status";

// The chips of the tree at `path`; a line before the first chip, or a chip
// line without its device and name, is skipped.
inline std::vector<FakeChip> read_machine_tree(const std::string& path)
{
	std::ifstream file(path);
	std::vector<FakeChip> chips;
	std::string line;
	while (std::getline(file, line)) {
		const size_t space = line.find(' ');
		if (line.empty() || space == std::string::npos)
			continue;
		const std::string first = line.substr(0, space);
		const std::string rest = line.substr(space + 1);
		if (first.starts_with(kChipLinePrefix) && rest.find(' ') != std::string::npos) {
			std::istringstream parts(first.substr(sizeof(kChipLinePrefix) - 1) + " " + rest);
			FakeChip chip{};
			parts >> chip.number >> chip.device >> chip.name;
			if (!parts.fail())
				chips.push_back(chip);
			continue;
		}
		if (chips.empty())
			continue;
		if (first == kRuntimeStatusAttribute)
			chips.back().runtimeStatus = rest;
		else
			chips.back().attributes.emplace_back(first, rest);
	}
	return chips;
}

#endif // MACHINE_TREE_H
