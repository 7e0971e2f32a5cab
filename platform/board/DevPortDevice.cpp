#include "DevPortDevice.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string_view>
#include <unistd.h>

namespace BPrivate {

namespace {

constexpr uint8 kFloatingByte = 0xFF;
constexpr uint32 kChipFirstPort = 0x295;
constexpr uint32 kChipLastPort = 0x296;

// What each failure to open the device means for someone trying to use it.
struct OpenFailure
{
	int error;
	status_t status;
	const char* hint;
};

constexpr OpenFailure kOpenFailures[] = {
    {EACCES, B_PERMISSION_DENIED, "real ports need root or CAP_SYS_RAWIO"},
    {EPERM, B_PERMISSION_DENIED,
     "real ports need root or CAP_SYS_RAWIO, and a kernel that is not locked down"},
    {ENOENT, B_ENTRY_NOT_FOUND, "this kernel offers no port device (CONFIG_DEVPORT)"},
    {ENXIO, B_ENTRY_NOT_FOUND, "this kernel offers no port device (CONFIG_DEVPORT)"},
    {ENODEV, B_ENTRY_NOT_FOUND, "this kernel offers no port device (CONFIG_DEVPORT)"},
};

std::string open_error_text(const std::string& path, int error, status_t& status)
{
	std::string text = "cannot open " + path + ": " + std::strerror(error);
	status = B_IO_ERROR;
	for (const OpenFailure& failure : kOpenFailures) {
		if (failure.error == error) {
			status = failure.status;
			text += std::string("; ") + failure.hint;
			break;
		}
	}
	return text;
}

// The hwmon drivers that sit at the chip's ports; named even when the kernel
// hides the addresses from us.
constexpr std::string_view kPortDrivers[] = {"w83781d", "lm78", "w83627hf", "it87"};
// Plug-and-Play declarations of the board's resources are no driver, nor
// the windows of the buses that hold them ("0000-0cf7 : PCI Bus 0000:00"):
// a device's claim spans a few ports.
constexpr std::string_view kResourceDeclaration = "pnp ";
constexpr uint32 kWidestDeviceClaim = 0x10;

struct IoportsLine
{
	uint32 first;
	uint32 last;
	std::string_view name;
};

bool parse_hex(std::string_view text, uint32& value)
{
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, value, 16);
	return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// "  0295-0296 : w83627hf"
bool parse_ioports_line(std::string_view line, IoportsLine& parsed)
{
	line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
	const size_t dash = line.find('-');
	const size_t colon = line.find(" : ");
	if (dash == std::string_view::npos || colon == std::string_view::npos || dash > colon)
		return false;
	parsed.name = line.substr(colon + 3);
	return parse_hex(line.substr(0, dash), parsed.first) &&
	       parse_hex(line.substr(dash + 1, colon - dash - 1), parsed.last);
}

bool is_port_driver(std::string_view name)
{
	for (std::string_view driver : kPortDrivers) {
		if (name == driver)
			return true;
	}
	return false;
}

bool holds_ports(const IoportsLine& line, uint32 first, uint32 last)
{
	if (line.first == 0 && line.last == 0)
		return is_port_driver(line.name);
	const bool overlaps = line.first <= last && line.last >= first;
	const bool isWindow = line.last - line.first >= kWidestDeviceClaim;
	return overlaps && !isWindow && !line.name.starts_with(kResourceDeclaration);
}

std::string read_text_file(const std::string& path)
{
	std::ifstream file(path);
	std::ostringstream text;
	text << file.rdbuf();
	return text.str();
}

} // namespace

std::string ioports_claimant(const std::string& listing, uint32 first, uint32 last)
{
	std::istringstream lines(listing);
	std::string line;
	while (std::getline(lines, line)) {
		IoportsLine parsed;
		if (parse_ioports_line(line, parsed) && holds_ports(parsed, first, last))
			return std::string(parsed.name);
	}
	return "";
}

std::string ioports_claim_warning(const std::string& listing)
{
	const std::string claimant = ioports_claimant(listing, kChipFirstPort, kChipLastPort);
	if (claimant.empty())
		return "";
	return "warning: the kernel driver \"" + claimant +
	       "\" holds I/O ports 0x295-0x296; using them from here as well corrupts its "
	       "readings and ours";
}

DevPortDevice::DevPortDevice(const std::string& devicePath, const std::string& ioportsPath)
{
	mFD = open(devicePath.c_str(), O_RDWR | O_CLOEXEC);
	if (mFD < 0) {
		mErrorText = open_error_text(devicePath, errno, mStatus);
		return;
	}
	mStatus = B_OK;
	mWarning = ioports_claim_warning(read_text_file(ioportsPath));
}

DevPortDevice::~DevPortDevice()
{
	if (mFD >= 0)
		close(mFD);
}

status_t DevPortDevice::InitCheck() const
{
	return mStatus;
}

const std::string& DevPortDevice::ErrorText() const
{
	return mErrorText;
}

const std::string& DevPortDevice::Warning() const
{
	return mWarning;
}

// The device's file offset is the port: one byte at `port` is one inb/outb.
uint8 DevPortDevice::ReadPort(uint16 port)
{
	uint8 value = kFloatingByte;
	if (mFD < 0 || pread(mFD, &value, 1, port) != 1)
		return kFloatingByte;
	return value;
}

void DevPortDevice::WritePort(uint16 port, uint8 value)
{
	if (mFD < 0)
		return;
	// A port write has no result to give; a lost one shows as the chip
	// keeping its old value.
	const ssize_t written = pwrite(mFD, &value, 1, port);
	(void)written;
}

} // namespace BPrivate
