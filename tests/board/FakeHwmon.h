// Small copies of the shape of /sys for tests and benchmarks: hwmonN links in class/hwmon
// to chip directories under devices/, as the kernel lays them out, with the
// attributes as text files, and the machines the tests run on.
//
//	FakeSysfs sys;
//	sys.Add(intel_desktop());
//	std::vector<HwmonChannel> channels = scan_hwmon_tree(sys.HwmonRoot());
#ifndef FAKE_HWMON_H
#define FAKE_HWMON_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <ScratchDirectory.h>

struct FakeChip
{
	int number;
	// Below devices/; "hwmon/hwmonN" is added for platform and PCI devices,
	// "hwmonN" alone below a class device (grouped = false).
	std::string device;
	std::string name;
	std::vector<std::pair<std::string, std::string>> attributes = {};
	bool grouped = true;
	// Attributes (and the name) on the device instead of in hwmonN.
	bool onDevice = false;
	// The device's runtime power state; "" for none.
	std::string runtimeStatus = {};
	// Attributes that are FIFOs: a read blocks until someone writes. The
	// name may be one.
	std::vector<std::string> fifos = {};
	// Attributes that are links to other files ("/dev/zero").
	std::vector<std::pair<std::string, std::string>> links = {};
};

class FakeSysfs
{
public:
	FakeSysfs() : mScratch("sysfs") { std::filesystem::create_directories(HwmonRoot()); }

	const std::string& Root() const { return mScratch.Path(); }
	std::string HwmonRoot() const { return Root() + "/class/hwmon"; }

	FakeSysfs& Add(const std::vector<FakeChip>& chips)
	{
		for (const FakeChip& chip : chips)
			Add(chip);
		return *this;
	}

	FakeSysfs& Add(const FakeChip& chip)
	{
		namespace fs = std::filesystem;
		const fs::path device = fs::path(Root()) / "devices" / chip.device;
		const std::string hwmon = "hwmon" + std::to_string(chip.number);
		const fs::path directory = chip.grouped ? device / "hwmon" / hwmon : device / hwmon;
		fs::create_directories(directory);
		fs::create_symlink(fs::relative(device, directory), directory / "device");
		fs::create_symlink(fs::relative(directory, HwmonRoot()), fs::path(HwmonRoot()) / hwmon);
		const fs::path attributes = chip.onDevice ? device : directory;
		for (const std::string& name : chip.fifos)
			mkfifo((attributes / name).c_str(), 0600);
		for (const auto& [name, target] : chip.links)
			fs::create_symlink(target, attributes / name);
		if (!fs::exists(attributes / "name"))
			Write(attributes / "name", chip.name);
		for (const auto& [name, value] : chip.attributes)
			Write(attributes / name, value);
		if (!chip.runtimeStatus.empty()) {
			fs::create_directories(device / "power");
			Write(device / "power" / "runtime_status", chip.runtimeStatus);
		}
		return *this;
	}

	// The chip's hwmonN as the class directory links it.
	std::string ChipPath(int number) const
	{
		return HwmonRoot() + "/hwmon" + std::to_string(number);
	}

	// Rewrites an attribute of a chip whose attributes are in hwmonN.
	void SetAttribute(int number, const std::string& name, const std::string& value)
	{
		Write(ChipPath(number) + "/" + name, value);
	}

	// Answers a read that blocks on a FIFO attribute of a chip whose
	// attributes are in hwmonN; false when no read was waiting.
	bool AnswerFifo(int number, const std::string& name, const std::string& value)
	{
		const int fifo = open((ChipPath(number) + "/" + name).c_str(), O_WRONLY | O_NONBLOCK);
		if (fifo < 0)
			return false;
		const std::string line = value + "\n";
		const bool written =
		    write(fifo, line.data(), line.size()) == static_cast<ssize_t>(line.size());
		close(fifo);
		return written;
	}

	// The chip goes, as an unplugged or unbound device does.
	void Remove(int number)
	{
		namespace fs = std::filesystem;
		const fs::path link = ChipPath(number);
		std::error_code ignored;
		fs::remove_all(fs::canonical(link, ignored), ignored);
		fs::remove(link, ignored);
	}

	// Any other file below the top: module/nct6775, bus/platform/devices/...
	void AddFile(const std::string& path, const std::string& text = "")
	{
		const std::filesystem::path full = std::filesystem::path(Root()) / path;
		std::filesystem::create_directories(full.parent_path());
		Write(full, text);
	}

	static void Write(const std::filesystem::path& path, const std::string& text)
	{
		std::ofstream(path) << text << "\n";
	}

private:
	ScratchDirectory mScratch;
};

// coretemp + nct6798 + nvme, as an Intel desktop has them.
inline std::vector<FakeChip> intel_desktop(int coretemp = 2, int nct = 3, int nvme = 1)
{
	return {
	    {.number = coretemp,
	     .device = "platform/coretemp.0",
	     .name = "coretemp",
	     .attributes = {{"temp1_input", "45000"},
	                    {"temp1_label", "Package id 0"},
	                    {"temp2_input", "43000"},
	                    {"temp2_label", "Core 0"},
	                    {"temp3_input", "44000"},
	                    {"temp3_label", "Core 1"}},
	     .runtimeStatus = "unsupported"},
	    {.number = nct,
	     .device = "platform/nct6775.656",
	     .name = "nct6798",
	     .attributes = {{"temp1_input", "34000"},
	                    {"temp1_label", "SYSTIN"},
	                    {"temp2_input", "40500"},
	                    {"temp2_label", "CPUTIN"},
	                    {"temp3_input", "31500"},
	                    {"temp3_label", "AUXTIN0"},
	                    {"temp7_input", "0"},
	                    {"temp7_label", "PCH_CHIP_TEMP"},
	                    {"fan1_input", "850"},
	                    {"fan2_input", "1200"},
	                    {"fan3_input", "650"}}},
	    {.number = nvme,
	     .device = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0",
	     .name = "nvme",
	     .attributes = {{"temp1_input", "38850"},
	                    {"temp1_label", "Composite"},
	                    {"temp2_input", "36850"},
	                    {"temp2_label", "Sensor 1"}},
	     .grouped = false,
	     .runtimeStatus = "active"},
	};
}

// k10temp with Tctl and Tdie, an it8688 with two open inputs that keeps its
// attributes on the device, and a graphics card that is asleep: reading its
// temperature would block on the FIFO.
inline std::vector<FakeChip> amd_desktop()
{
	return {
	    {.number = 1,
	     .device = "pci0000:00/0000:00:18.3",
	     .name = "k10temp",
	     .attributes = {{"temp1_input", "61500"},
	                    {"temp1_label", "Tctl"},
	                    {"temp2_input", "51500"},
	                    {"temp2_label", "Tdie"}}},
	    {.number = 2,
	     .device = "platform/it87.2624",
	     .name = "it8688",
	     .attributes = {{"temp1_input", "36000"},
	                    {"temp2_input", "-55000"},
	                    {"temp3_input", "127000"},
	                    {"fan1_input", "1500"},
	                    {"fan2_input", "900"}},
	     .onDevice = true},
	    {.number = 3,
	     .device = "pci0000:00/0000:00:03.1/0000:0a:00.0",
	     .name = "amdgpu",
	     .attributes = {{"temp1_label", "edge"}},
	     .runtimeStatus = "suspended",
	     .fifos = {"temp1_input"}},
	};
}

// coretemp, the ACPI thermal zone and the embedded controller's fan.
inline std::vector<FakeChip> laptop()
{
	return {
	    {.number = 0,
	     .device = "virtual/thermal/thermal_zone0",
	     .name = "acpitz",
	     .attributes = {{"temp1_input", "48000"}},
	     .grouped = false},
	    {.number = 3,
	     .device = "platform/coretemp.0",
	     .name = "coretemp",
	     .attributes = {{"temp1_input", "52000"},
	                    {"temp1_label", "Package id 0"},
	                    {"temp2_input", "50000"},
	                    {"temp2_label", "Core 0"}}},
	    {.number = 5,
	     .device = "platform/thinkpad_hwmon",
	     .name = "thinkpad",
	     .attributes = {{"fan1_input", "2900"}}},
	};
}

#endif // FAKE_HWMON_H
