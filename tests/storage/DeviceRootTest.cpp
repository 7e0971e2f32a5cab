#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <DeviceRoot.h>
#include <File.h>
#include <Node.h>
#include <ScopedDeviceRoot.h>
#include <ScratchDirectory.h>

#include "HostileNodes.h"
#include "WholeFile.h"

namespace {

using BPrivate::set_device_root;

class DeviceRootTest : public testing::Test
{
protected:
	ScratchDirectory mRoot;
	// Members initialise in declaration order, so mRoot has to stay above this path and above the
	// device root that is built from it.
	std::string mSensorFile = mRoot / "misc/Via686";

	ScopedDeviceRoot mDevices{mRoot.Path()};

	void SetUp() override { std::filesystem::create_directory(mRoot / "misc"); }

	static std::string ReadOnce(BFile& file)
	{
		char buffer[256];
		ssize_t count = file.Read(buffer, sizeof(buffer));
		// The sign is checked first, since a negative count passed on as a string length would
		// turn into a huge size.
		return count < 0 ? "error" : std::string(buffer, count);
	}
};

TEST_F(DeviceRootTest, DevicePathsResolveUnderTheRoot)
{
	struct Case
	{
		const char* path;
		std::string resolved;
		bool isDevice;
	};
	const Case cases[] = {
	    {"/dev/misc/Via686", mRoot / "misc/Via686", true},
	    {"/dev", mRoot.Path(), true},
	    {"/devices/x", "/devices/x", false},
	    {"/tmp/dev/x", "/tmp/dev/x", false},
	    {"dev/x", "dev/x", false},
	};
	for (const Case& testCase : cases) {
		SCOPED_TRACE(testCase.path);
		// Starts as the opposite of the expected answer, so a call that never sets the flag fails
		// the test.
		bool isDevice = !testCase.isDevice;
		EXPECT_EQ(BPrivate::resolve_device_path(testCase.path, &isDevice), testCase.resolved);
		EXPECT_EQ(isDevice, testCase.isDevice);
	}

	set_device_root(nullptr);
	EXPECT_EQ(BPrivate::resolve_device_path("/dev/misc/Via686"), "/dev/misc/Via686");
}

TEST_F(DeviceRootTest, NodeAndFileOpenTheStandIn)
{
	EXPECT_EQ(BFile("/dev/misc/Via686", B_READ_ONLY).InitCheck(), B_ENTRY_NOT_FOUND);
	EXPECT_EQ(BNode("/dev/misc/Via686").InitCheck(), B_ENTRY_NOT_FOUND);

	write_whole_file(mSensorFile, "CPU temperature: 47.5 deg\n");
	EXPECT_EQ(BFile("/dev/misc/Via686", B_READ_ONLY).InitCheck(), B_OK);
	EXPECT_EQ(BNode("/dev/misc/Via686").InitCheck(), B_OK);
	EXPECT_EQ(BNode("/dev/misc").InitCheck(), B_OK);
}

TEST_F(DeviceRootTest, EveryReadDeliversTheCurrentTextFromItsStart)
{
	write_whole_file(mSensorFile, "CPU fan: 4560 rpm\n");
	BFile file("/dev/misc/Via686", B_READ_ONLY);
	ASSERT_EQ(file.InitCheck(), B_OK);

	EXPECT_EQ(ReadOnce(file), "CPU fan: 4560 rpm\n");
	// An ordinary file would give 0 here, as the first read already reached the end.
	EXPECT_EQ(ReadOnce(file), "CPU fan: 4560 rpm\n");

	// Rewritten in place, and then replaced by a new file under the same name.
	write_whole_file(mSensorFile, "CPU fan: 4000 rpm\n");
	EXPECT_EQ(ReadOnce(file), "CPU fan: 4000 rpm\n");
	write_whole_file(mRoot / "misc/Via686.new", "Power fan: 3000 rpm\n");
	// The rename puts a different inode under the name. A descriptor kept on the old file would
	// still deliver 4000 rpm, so the new text shows that the name is looked up again.
	std::filesystem::rename(mRoot / "misc/Via686.new", mSensorFile);
	EXPECT_EQ(ReadOnce(file), "Power fan: 3000 rpm\n");

	// Reads are capped by the caller's size, from the start.
	char buffer[3];
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
	EXPECT_EQ(std::string(buffer, 3), "Pow");

	std::filesystem::remove(mSensorFile);
	EXPECT_EQ(file.Read(buffer, sizeof(buffer)), B_ENTRY_NOT_FOUND);

	// A FIFO put in its place gives no text, at once.
	ASSERT_EQ(mkfifo(mSensorFile.c_str(), 0600), 0);
	// Started before the read, which could otherwise block for good.
	FifoWatchdog watchdog(mSensorFile);
	EXPECT_LT(file.Read(buffer, sizeof(buffer)), 0);
	EXPECT_FALSE(watchdog.Finish()) << "the read waited on the FIFO";
}

TEST_F(DeviceRootTest, OrdinaryFilesKeepTheirPosition)
{
	// Only read-only device paths publish: the same file opened by its real
	// name, or for writing, reads on from where it stands.
	write_whole_file(mSensorFile, "abcdef");
	// Two reads of three bytes from "abcdef" give "abc" and then "def"; a file that restarted on
	// each read would give "abc" twice.
	auto readsOn = [](BFile& file) {
		char buffer[3];
		ASSERT_EQ(file.InitCheck(), B_OK);
		EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
		EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 3);
		EXPECT_EQ(std::string(buffer, 3), "def");
	};
	BFile byRealName(mSensorFile.c_str(), B_READ_ONLY);
	readsOn(byRealName);
	BFile forWriting("/dev/misc/Via686", B_READ_WRITE);
	readsOn(forWriting);
}

TEST(DeviceRootRealTest, WithoutARootTheRealDevicesOpen)
{
	set_device_root(nullptr);
	BFile null("/dev/null", B_READ_ONLY);
	ASSERT_EQ(null.InitCheck(), B_OK);
	char buffer[4];
	EXPECT_EQ(null.Read(buffer, sizeof(buffer)), 0);
}

} // namespace
