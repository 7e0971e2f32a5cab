// The real-port device: its failure line, the file offset as the port, and
// the warning about kernel drivers on the chip's ports.
#include <DevPortDevice.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <ScratchDirectory.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::DevPortDevice;
using BPrivate::ioports_claim_warning;

// Construction does not throw on a missing device; the failure is kept for InitCheck() and
// ErrorText(), and the port calls must still be harmless to make.
TEST(DevPortDeviceTest, AMissingDeviceSaysSoInOneLine)
{
	// The listing is given a missing path as well, so the result does not depend on the ioports of
	// the machine running the test.
	DevPortDevice ports("/nonexistent-calidra/port", "/nonexistent-calidra/ioports");
	EXPECT_EQ(ports.InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(ports.ErrorText(), "cannot open /nonexistent-calidra/port: No such file or "
	                             "directory; this kernel offers no port device (CONFIG_DEVPORT)");
	// 0xFF stands for "nothing read", the same value a read past the end of the file gives further
	// down.
	EXPECT_EQ(ports.ReadPort(0x295), 0xFF);
	// Nothing to compare: the write just has to return without a device behind it.
	ports.WritePort(0x295, 0x27);
}

TEST(DevPortDeviceTest, NoPermissionNamesWhatIsMissing)
{
	ScratchDirectory scratch("calidra-devport");
	std::string path = scratch.Write("port", std::string(16, '\0'));
	// Mode 0 refuses the open for an ordinary user, whatever the file holds.
	chmod(path.c_str(), 0);
	// Root opens any file; a read-only sysfs attribute refuses even root.
	if (geteuid() == 0)
		path = "/sys/kernel/notes";
	// F_OK asks just whether the file exists. The effective user is the one checked because it is
	// the one that decides whether an open is allowed.
	if (geteuid() == 0 && access(path.c_str(), F_OK) != 0)
		GTEST_SKIP() << "no file here that root may not write";

	DevPortDevice ports(path);
	EXPECT_EQ(ports.InitCheck(), B_PERMISSION_DENIED);
	// Built from the path, since that differs between root and other users.
	EXPECT_EQ(ports.ErrorText(),
	          "cannot open " + path + ": Permission denied; real ports need root or CAP_SYS_RAWIO");
	EXPECT_EQ(ports.ErrorText().find('\n'), std::string::npos);
}

// Any file stands in for the device: offset n is port n.
TEST(DevPortDeviceTest, TheFileOffsetIsThePort)
{
	ScratchDirectory scratch("calidra-devport");
	// 0x300 bytes cover the two ports used here, 0x295 and 0x296, and leave 0x1000 well past the
	// end.
	std::string bytes(0x300, '\0');
	bytes[0x296] = '\x2D';
	const std::string path = scratch.Write("port", bytes);

	// An empty listing names no driver, so no warning may appear.
	DevPortDevice ports(path, scratch.Write("ioports", ""));
	ASSERT_EQ(ports.InitCheck(), B_OK);
	EXPECT_TRUE(ports.ErrorText().empty());
	EXPECT_TRUE(ports.Warning().empty());
	EXPECT_EQ(ports.ReadPort(0x296), 0x2D);
	ports.WritePort(0x295, 0x27);
	EXPECT_EQ(ports.ReadPort(0x295), 0x27);
	EXPECT_EQ(ports.ReadPort(0x1000), 0xFF) << "nothing read";

	// Reads the file through a second stream while the device is still open: the byte must already
	// have reached offset 0x295, not wait in a buffer until the device closes.
	std::ifstream file(path, std::ios::binary);
	file.seekg(0x295);
	EXPECT_EQ(file.get(), 0x27);
}

TEST(DevPortDeviceTest, WarnsWhenTheIoportsListingHasAKernelDriverThere)
{
	ScratchDirectory scratch("calidra-devport");
	const std::string ioports =
	    scratch.Write("ioports", "0290-0297 : pnp 00:02\n  0295-0296 : w83627hf\n");
	// The port file is empty because the warning comes from the listing, not from anything read
	// from a port.
	DevPortDevice ports(scratch.Write("port", ""), ioports);
	// The message gives the range of the driver's own nested line, 0295-0296, and not the wider
	// PnP range around it.
	EXPECT_EQ(ports.Warning(), "warning: the kernel driver \"w83627hf\" holds I/O ports "
	                           "0x295-0x296; using them from here as well corrupts its readings "
	                           "and ours");
}

// Feeds listing texts straight to the function behind the warning, with no device or file
// involved.
TEST(IoportsClaimTest, OnlyDriversOnTheChipsPortsCount)
{
	// The ports that matter are 0x295 and 0x296. A claim on one of them is enough (0296-0296),
	// while 0290-0294 ends just before them and 0297-029f starts just after. When the addresses
	// read as zeros no overlap can be computed, so the name decides: lm78 warns, keyboard does
	// not.
	const struct
	{
		const char* name;
		const char* listing;
		const char* driver; // nullptr: no warning
	} cases[] = {
	    {"nested under the PnP range", "0290-0297 : pnp 00:02\n  0295-0296 : it87\n", "it87"},
	    {"the whole window", "0290-0297 : w83781d\n  0295-0296 : w83781d\n", "w83781d"},
	    {"any driver overlapping", "0296-0296 : mystery\n", "mystery"},
	    {"PnP declarations only", "0290-0297 : pnp 00:02\n", nullptr},
	    {"beside the chip", "0290-0294 : foo\n0297-029f : bar\n", nullptr},
	    {"addresses hidden, hwmon driver", "0000-0000 : dma1\n  0000-0000 : lm78\n", "lm78"},
	    {"addresses hidden, other drivers", "0000-0000 : dma1\n0000-0000 : keyboard\n", nullptr},
	    {"malformed lines", "garbage\n0295 : w83627hf\n-0296 : x\n\n", nullptr},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		const std::string warning = ioports_claim_warning(testCase.listing);
		// The name is looked for with its quotes, so it must appear as the complete driver name
		// and not as part of a longer word.
		if (testCase.driver == nullptr)
			EXPECT_EQ(warning, "");
		else
			EXPECT_NE(warning.find(std::string("\"") + testCase.driver + "\""), std::string::npos)
			    << warning;
	}
}

} // namespace
