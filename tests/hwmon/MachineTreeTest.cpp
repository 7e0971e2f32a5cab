// The slot choice on the sensor trees of real machines (machines/): what
// `deskbar --list-sensors` gives each slot is what the machine's table
// expects, and a machine with any channel of its own never gets the
// drifting simulation.
#include <Board.h>

#include <DeskbarExecutable.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"
#include "MachineTree.h"

namespace {

namespace fs = std::filesystem;

// Stands for "fills no slot" in two places: the listing's SLOT column, and a slot for which the
// listing has no row.
constexpr char kNoChannel[] = "-";
constexpr const char* kSlots[] = {"temp0", "temp1", "temp2", "temp3",
                                  "fan0",  "fan1",  "fan2",  "fan3"};

// The command goes through the shell, so both paths are in single quotes and must hold none
// themselves. The configuration directory is the caller's, which keeps the user's own options file
// out of the result.
std::string list_sensors(const std::string& hwmonRoot, const std::string& configHome)
{
	const std::string command = "XDG_CONFIG_HOME='" + configHome + "' '" + kDeskbarExecutable +
	                            "' --list-sensors --hwmon-root '" + hwmonRoot + "' 2>&1";
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return output;
	std::array<char, 512> buffer;
	while (size_t count = fread(buffer.data(), 1, buffer.size(), pipe))
		output.append(buffer.data(), count);
	pclose(pipe);
	return output;
}

// Slot to ID, from the listing's rows: "temp0  45.0 °C      ID (why)".
std::map<std::string, std::string> slots_listed(const std::string& listing)
{
	// The reading's fixed forms tell a row from the other lines: "SLOT   READING      ID" does not
	// match, as READING is none of them.
	static const std::regex row(R"(^(\S+) +(dropped|missing|-?[0-9.]+ °C|[0-9]+ RPM) +(.*)$)");
	std::map<std::string, std::string> slots;
	std::istringstream lines(listing);
	std::string line;
	while (std::getline(lines, line)) {
		std::smatch match;
		if (!std::regex_match(line, match, row) || match[1] == kNoChannel)
			continue;
		const std::string id = match[3];
		// Cuts the reason off: "it8688/temp2@platform/it87.2624 (open input at -55 °C)" leaves the
		// part before " (". With no reason, find() gives npos and the whole ID stays.
		slots[match[1]] = id.substr(0, id.find(" ("));
	}
	return slots;
}

// The expected ID names the device only where it tells two chips apart.
std::string as_expected(const std::string& listed, const std::string& expected)
{
	if (expected.find('@') != std::string::npos)
		return listed;
	return listed.substr(0, listed.find('@'));
}

std::map<std::string, std::string> read_expected(const fs::path& path)
{
	std::map<std::string, std::string> slots;
	std::ifstream file(path);
	std::string slot;
	std::string id;
	// The slot is one word and the ID the rest of the line, spaces included. std::ws skips line
	// ends too, so an empty slot needs its "-": a bare "temp2" would take the next line as its ID.
	while (file >> slot && std::getline(file >> std::ws, id))
		slots[slot] = id;
	return slots;
}

std::vector<fs::path> machines()
{
	std::vector<fs::path> found;
	for (const fs::directory_entry& entry : fs::directory_iterator(CALIDRA_MACHINES_DIRECTORY)) {
		if (entry.is_directory())
			found.push_back(entry.path());
	}
	// A directory is iterated in no set order; sorting keeps the order of failures the same from
	// run to run.
	std::sort(found.begin(), found.end());
	return found;
}

class MachineTreeTest : public ClockFixture
{
};

TEST_F(MachineTreeTest, EachMachineGetsTheSlotsItsTableExpects)
{
	const std::vector<fs::path> all = machines();
	// Without a lower bound, an empty directory would pass with nothing compared.
	EXPECT_GE(all.size(), 15u);
	for (const fs::path& machine : all) {
		SCOPED_TRACE(machine.filename().string());
		ASSERT_TRUE(fs::exists(machine / "SOURCE"));
		FakeSysfs sys;
		sys.Add(read_machine_tree(machine / "tree"));
		const std::string listing = list_sensors(sys.HwmonRoot(), sys.Root() + "/config");
		const std::map<std::string, std::string> listed = slots_listed(listing);
		const std::map<std::string, std::string> expected = read_expected(machine / "expected");
		// A table has to speak of each slot, even an empty one, so a forgotten line fails here and
		// does not count as "no channel".
		ASSERT_EQ(expected.size(), std::size(kSlots));
		for (const char* slot : kSlots) {
			const auto found = listed.find(slot);
			const std::string got =
			    found == listed.end() ? kNoChannel : as_expected(found->second, expected.at(slot));
			EXPECT_EQ(got, expected.at(slot)) << slot << " in\n" << listing;
		}

		// The same tree again, this time through make_board in this process: "auto" has to end in
		// a board that has hwmon readings. The notices are printed if it does not.
		BPrivate::BoardEnvironment environment;
		environment.hwmonRoot = sys.HwmonRoot();
		std::string error;
		const BPrivate::Board board = BPrivate::make_board("auto", environment, error);
		EXPECT_NE(board.hwmon, nullptr) << testing::PrintToString(board.notices);
	}
}

} // namespace
