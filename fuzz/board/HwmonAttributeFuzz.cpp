// Feeds arbitrary attribute text to a chip of a hwmon tree: the input is
// the text of its name, label, two samples of its temperature and of its
// fan, its critical point and its type, one a line. Whatever the tree
// says, every reading the filters let through is one its sensor can mean,
// and every identity reads back from its text and prints without a
// control character.
#include <HwmonBoard.h>
#include <HwmonTree.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using BPrivate::HwmonBoard;
using BPrivate::HwmonChannel;
using BPrivate::HwmonIdentity;
using BPrivate::PlausibilityFilter;
using BPrivate::scan_hwmon_tree;
using BPrivate::SensorKind;
using BPrivate::SensorPlace;
using BPrivate::SensorReading;

namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kDeadline{1000};

enum Field { kName, kLabel, kTemperature, kFan, kCritical, kType, kSecondTemperature, kSecondFan };
constexpr int kFields = 8;

struct ScratchTree
{
	// Gone with the fuzzer's exit.
	~ScratchTree() { fs::remove_all(root); }

	fs::path root;
	// The tree's class/hwmon, and its one chip's directory.
	fs::path hwmonRoot;
	fs::path chip;
};

// Made once: a scratch /sys with hwmon0 below its device.
const ScratchTree& scratch_tree()
{
	static const ScratchTree tree = [] {
		char pattern[] = "/tmp/hwmon-fuzz-XXXXXX";
		const char* top = mkdtemp(pattern);
		if (top == nullptr)
			std::abort();
		const fs::path root(top);
		ScratchTree made{root, root / "class/hwmon", root / "devices/platform/fuzz.0/hwmon/hwmon0"};
		fs::create_directories(made.chip);
		fs::create_directories(made.hwmonRoot);
		fs::create_symlink("../../devices/platform/fuzz.0/hwmon/hwmon0", made.hwmonRoot / "hwmon0");
		return made;
	}();
	return tree;
}

void write(const std::string& name, const std::string& text)
{
	std::ofstream(scratch_tree().chip / name, std::ios::trunc) << text;
}

bool has_control(const std::string& text)
{
	for (unsigned char c : text) {
		if (c < 0x20 || c == 0x7f)
			return true;
	}
	return false;
}

void check_reading(const HwmonChannel& channel, const SensorReading& reading)
{
	if (!reading.value)
		return;
	const double value = *reading.value;
	if (channel.kind == SensorKind::kFan) {
		if (value < 0 || value > PlausibilityFilter::kFastestFan)
			std::abort();
		return;
	}
	const SensorPlace place = channel.limits.place;
	if (value <= PlausibilityFilter::kColdest)
		std::abort();
	if (place != SensorPlace::kAmbient && value <= PlausibilityFilter::kColdestInside)
		std::abort();
	const double hottest = place == SensorPlace::kDie ? PlausibilityFilter::kHottestDie
	                       : channel.limits.critical  ? *channel.limits.critical
	                                                  : PlausibilityFilter::kHottestBoard;
	if (value > hottest)
		std::abort();
}

void check_identity(const HwmonChannel& channel)
{
	const std::string text = channel.identity.Text();
	if (has_control(text) || has_control(channel.ShortName()))
		std::abort();
	const std::optional<HwmonIdentity> again = HwmonIdentity::Parse(text);
	if (!again || !(*again == channel.identity))
		std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
	std::vector<std::string> fields(kFields);
	for (std::string& field : fields)
		std::getline(input, field);
	write("name", fields[kName]);
	write("temp1_label", fields[kLabel]);
	write("temp1_input", fields[kTemperature]);
	write("temp1_crit", fields[kCritical]);
	write("temp1_type", fields[kType]);
	write("fan1_input", fields[kFan]);

	HwmonBoard board(scan_hwmon_tree(scratch_tree().hwmonRoot), {}, kDeadline);
	write("temp1_input", fields[kSecondTemperature]);
	write("fan1_input", fields[kSecondFan]);
	board.Reader().ReadAll();
	const std::vector<HwmonChannel>& channels = board.Reader().Channels();
	for (size_t i = 0; i < channels.size(); i++) {
		check_identity(channels[i]);
		check_reading(channels[i], board.Reader().Reading(i));
	}
	if (has_control(board.Describe()))
		std::abort();
	return 0;
}
