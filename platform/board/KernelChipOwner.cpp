/*
 * Runs up to three probes under the given roots, cheapest evidence first: module directories, then
 * platform devices, then the ioports table. Each probe returns a finished sentence on a hit and an
 * empty string otherwise, and kernel_chip_owner moves on only while the result is empty. The
 * sentence names the path that was read, so it follows the roots passed in.
 */
#include "KernelChipOwner.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include <SupportDefs.h>

#include "DevPortDevice.h"

namespace BPrivate {

namespace fs = std::filesystem;

namespace {

constexpr uint32 kChipBase = 0x290;
constexpr uint32 kChipEnd = 0x297;

// The kernel's drivers for ISA and Super-I/O monitoring chips.
constexpr std::string_view kChipModules[] = {
    "it87",    "nct6775",  "nct6683", "w83627ehf", "w83627hf", "w83781d", "lm78",    "lm87",
    "f71805f", "f71882fg", "sch5627", "sch5636",   "smsc47m1", "pc87360", "pc87427", "vt1211",
};

// A file that cannot be opened gives an empty string, since inserting its buffer then adds no
// characters.
std::string read_text(const fs::path& path)
{
	std::ifstream file(path);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

std::string loaded_module(const fs::path& modules)
{
	std::error_code error;
	for (std::string_view module : kChipModules) {
		const fs::path path = modules / module;
		// The error_code overload returns false on failure instead of throwing, so the search goes
		// on. With several modules loaded, the first in table order is reported.
		if (fs::exists(path, error))
			return "the kernel module " + std::string(module) + " is loaded (" + path.string() +
			       ")";
	}
	return "";
}

// Platform devices of these drivers are numbered by their base port:
// "it87.656" sits at 0x290.
std::string device_at_chip(const fs::path& devices)
{
	std::error_code error;
	// If the directory cannot be opened, the iterator starts at its end and the loop is skipped.
	for (const fs::directory_entry& entry : fs::directory_iterator(devices, error)) {
		const std::string name = entry.path().filename().string();
		const size_t dot = name.rfind('.');
		if (dot == std::string::npos)
			continue;
		uint32 base = 0;
		const char* end = name.data() + name.size();
		// The suffix is decimal: 656 parses to 0x290. It must be a number to its last character,
		// so "it87.656a" and "it87." are passed over.
		const auto result = std::from_chars(name.data() + dot + 1, end, base);
		if (result.ec != std::errc() || result.ptr != end || base < kChipBase || base > kChipEnd)
			continue;
		char where[16];
		std::snprintf(where, sizeof(where), "0x%x", base);
		return "the platform device " + name + " sits at " + where + " (" + entry.path().string() +
		       ")";
	}
	return "";
}

std::string claimed_ports(const fs::path& ioports)
{
	const std::string claimant = ioports_claimant(read_text(ioports), kChipBase, kChipEnd);
	if (claimant.empty())
		return "";
	return "the kernel driver " + claimant + " claims I/O ports 0x290-0x297 (" + ioports.string() +
	       ")";
}

} // namespace

std::string kernel_chip_owner(const SystemRoots& roots)
{
	const fs::path sys = roots.sys;
	std::string owner = loaded_module(sys / "module");
	if (owner.empty())
		owner = device_at_chip(sys / "bus" / "platform" / "devices");
	if (owner.empty())
		owner = claimed_ports(fs::path(roots.proc) / "ioports");
	return owner;
}

} // namespace BPrivate
