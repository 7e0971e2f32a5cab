// Real ports only where it is safe: refused while a kernel driver owns the
// chip, with a fake /sys and /proc, or while no known chip answers (the chip's
// identification is ChipIdentityTest's).
#include <Board.h>
#include <KernelChipOwner.h>
#include <SimulatedChip.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"

namespace {

using BPrivate::Board;
using BPrivate::BoardEnvironment;
using BPrivate::ChipModel;
using BPrivate::kernel_chip_owner;
using BPrivate::make_board;
using BPrivate::SimulatedChip;
using BPrivate::SystemRoots;

class RealPortSafetyTest : public ClockFixture
{
protected:
	// The fake /proc lies inside the fake /sys tree, so one FakeSysfs serves both roots and files
	// for it are added under proc/.
	SystemRoots Roots() const { return {sys.Root(), sys.Root() + "/proc"}; }

	FakeSysfs sys;
};

TEST_F(RealPortSafetyTest, AKernelDriverOwnsTheChip)
{
	// A platform device counts by the decimal address at the end of its name: 656 is 0x290, while
	// 2624 is 0xA40 and so a chip elsewhere. In ioports the nested it87 line decides, not the pnp
	// line around it, which alone means no owner. With zeroed ranges the driver's name is enough.
	const struct
	{
		const char* file;
		const char* text;
		const char* owner;
	} cases[] = {
	    {"module/nct6775/refcnt", "0", "the kernel module nct6775 is loaded (ROOT/module/nct6775)"},
	    {"module/f71882fg/refcnt", "0",
	     "the kernel module f71882fg is loaded (ROOT/module/f71882fg)"},
	    {"bus/platform/devices/w83627hf.656/uevent", "",
	     "the platform device w83627hf.656 sits at 0x290 (ROOT/bus/platform/devices/w83627hf.656)"},
	    {"proc/ioports",
	     "0000-0cf7 : PCI Bus 0000:00\n  0290-0297 : pnp 00:02\n    0295-0296 : "
	     "it87\n",
	     "the kernel driver it87 claims I/O ports 0x290-0x297 (ROOT/proc/ioports)"},
	    // Without privileges the kernel shows every range as zeros.
	    {"proc/ioports", "0000-0000 : PCI Bus 0000:00\n  0000-0000 : w83781d\n",
	     "the kernel driver w83781d claims I/O ports 0x290-0x297 (ROOT/proc/ioports)"},
	    // Nothing owns the chip.
	    {"module/snd_hda_intel/refcnt", "3", ""},
	    {"bus/platform/devices/serial8250/uevent", "", ""},
	    {"bus/platform/devices/it87.2624/uevent", "", ""},
	    {"proc/ioports", "0290-0297 : pnp 00:02\n0378-037a : parport0\n", ""},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.file);
		// Each case gets its own tree; in a shared one the drivers of earlier cases would still be
		// found.
		FakeSysfs machine;
		machine.AddFile(testCase.file, testCase.text);
		std::string owner = kernel_chip_owner({machine.Root(), machine.Root() + "/proc"});
		// The tree's path is not known in advance, so it is replaced by ROOT before the
		// comparison.
		if (const size_t at = owner.find(machine.Root()); at != std::string::npos)
			owner.replace(at, machine.Root().size(), "ROOT");
		EXPECT_EQ(owner, testCase.owner);
	}
}

TEST_F(RealPortSafetyTest, RefusedBesideAKernelDriverUnlessForced)
{
	sys.AddFile("module/it87/refcnt", "1");
	BoardEnvironment environment;
	environment.roots = Roots();
	// The path does not exist, so even the forced call below cannot reach a port.
	environment.portDevice = sys.Root() + "/no-port-device";
	std::string error;
	Board board = make_board("ports", environment, error);
	EXPECT_EQ(board.device, nullptr);
	EXPECT_EQ(error, "not using the real ports: the kernel module it87 is loaded (" + sys.Root() +
	                     "/module/it87). Its driver already gives these readings, and --board "
	                     "hwmon shows them (--force-ports uses the ports anyway)");

	// Forced, the driver is a warning and the port device is opened.
	environment.forcePorts = true;
	// error still holds the refusal from the first call, so its new text also shows that the
	// driver no longer stops the board.
	board = make_board("ports", environment, error);
	EXPECT_EQ(board.device, nullptr);
	// rfind with position 0 matches at the start only, which leaves open what follows the path.
	EXPECT_EQ(error.rfind("cannot open " + sys.Root() + "/no-port-device", 0), 0u) << error;
}

// What /proc says reaches the terminal escaped.
TEST_F(RealPortSafetyTest, TheDriversNameIsPrintedEscaped)
{
	// The bytes 0x1b and 0x07 around the text would set a terminal's title if printed raw.
	sys.AddFile("proc/ioports", "0290-0297 : it87\x1b]2;owned\x07\n");
	BoardEnvironment environment;
	environment.roots = Roots();
	std::string error;
	EXPECT_EQ(make_board("ports", environment, error).device, nullptr);
	EXPECT_EQ(error.find_first_of("\x1b\x07"), std::string::npos) << error;
	EXPECT_NE(error.find("it87\\x1b]2;owned\\x07"), std::string::npos) << error;
}

// A port device where every byte reads 0xFF, as an empty bus answers.
TEST_F(RealPortSafetyTest, NoChipAnsweringIsRefusedUnlessForced)
{
	const std::string ports = sys.Root() + "/port";
	// The offset in the file is the port number, so 0x300 bytes reach past 0x295 and 0x296. The
	// temporary stream is closed at the end of the statement, so the data is in the file before
	// make_board reads it.
	std::ofstream(ports) << std::string(0x300, '\xFF');
	BoardEnvironment environment;
	environment.roots = Roots();
	environment.portDevice = ports;
	std::string error;
	EXPECT_EQ(make_board("ports", environment, error).device, nullptr);
	EXPECT_EQ(error, "not using the real ports: no chip (every register reads 0xFF) at "
	                 "0x295/0x296 (--force-ports uses them anyway)");

	environment.forcePorts = true;
	const Board board = make_board("ports", environment, error);
	EXPECT_NE(board.device, nullptr);
	// The refusal left in error by the call before must be cleared, as the same finding is now a
	// notice.
	EXPECT_EQ(error, "");
	EXPECT_EQ(board.notices, (std::vector<std::string>{
	                             "warning: real ports: no chip (every register reads 0xFF) at "
	                             "0x295/0x296; using them anyway (--force-ports)"}));
}

// One environment is used three times while the tree grows: no sensors, then a chip that fills no
// slot, then a laptop's chips. Each make_board looks at the tree anew.
TEST_F(RealPortSafetyTest, AutoChoosesTheMachinesSensorsWhenItHasAny)
{
	BoardEnvironment environment;
	environment.hwmonRoot = sys.HwmonRoot();
	std::string error;
	Board board = make_board("auto", environment, error);
	EXPECT_EQ(board.hwmon, nullptr);
	ASSERT_NE(std::dynamic_pointer_cast<SimulatedChip>(board.device), nullptr);
	EXPECT_EQ(board.notices, (std::vector<std::string>{"no hwmon sensors in " + sys.HwmonRoot() +
	                                                   ": a simulated w83697hf with drifting "
	                                                   "readings"}));

	// A chip no slot takes its channels from is still this machine: its
	// slots read as unconnected inputs, never as drifting ones.
	sys.Add({.number = 7,
	         .device = "platform/applesmc.768",
	         .name = "applesmc",
	         .attributes = {{"temp1_input", "40000"}}});
	board = make_board("auto", environment, error);
	// A set hwmon tells the machine's own sensors from the drifting simulation; the device is a
	// SimulatedChip in both.
	ASSERT_NE(board.hwmon, nullptr);
	auto chip = std::dynamic_pointer_cast<SimulatedChip>(board.device);
	ASSERT_NE(chip, nullptr);
	// Register 0x27 is temp0 of the w83697hf, and 127 is the +127 °C of an open input.
	EXPECT_EQ(chip->RegisterValue(0, 0x27), 127);
	EXPECT_EQ(board.notices,
	          (std::vector<std::string>{"no sensor of " + sys.HwmonRoot() +
	                                    " fills a slot: every slot reads as unconnected"}));

	sys.Add(laptop());
	board = make_board("auto", environment, error);
	ASSERT_NE(board.hwmon, nullptr);
	chip = std::dynamic_pointer_cast<SimulatedChip>(board.device);
	ASSERT_NE(chip, nullptr);
	EXPECT_EQ(chip->RegisterValue(0, 0x27), 52);
	EXPECT_EQ(board.notices, (std::vector<std::string>{
	                             "this machine's sensors: temp0 = coretemp \"Package id 0\", "
	                             "temp1 = acpitz temp1, fan0 = thinkpad fan1"}));
}

TEST_F(RealPortSafetyTest, HwmonTakesAModelAndPins)
{
	sys.Add(intel_desktop());
	BoardEnvironment environment;
	environment.hwmonRoot = sys.HwmonRoot();
	std::string error;
	// After the colon come the model and then pins of the form slot=chip/channel, separated by
	// commas.
	const Board board =
	    make_board("hwmon:lm87,temp1=nvme/Composite,fan1=nct6798/fan3", environment, error);
	ASSERT_EQ(error, "");
	const auto chip = std::dynamic_pointer_cast<SimulatedChip>(board.device);
	ASSERT_NE(chip, nullptr);
	EXPECT_EQ(chip->Model(), ChipModel::LM87);
	// The LM87 has temp1 at 0x26, so 39 °C here depends on both the model and the pin.
	EXPECT_EQ(chip->RegisterValue(0, 0x26), 39);
	EXPECT_EQ(board.hwmon->FanRpm(1), 650);
}

} // namespace
