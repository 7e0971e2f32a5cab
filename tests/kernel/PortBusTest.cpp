/*
 * Checks the ISA port calls against a fake device on the bus: a call of one, two or four bytes
 * becomes single-byte accesses to consecutive ports, lowest byte first. The device's log shows
 * which accesses reached it and in what order, or that a rejected call never did. The fixture
 * installs a fresh device for each test.
 */
#include <OS.h>
#include <PortDevice.h>

#include <map>
#include <thread>
#include <vector>

#include <ScopedPortDevice.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::install_port_device;
using BPrivate::installed_port_device;
using BPrivate::PortDevice;

// Answers each port with a byte of its own and logs every access.
class RegisterDevice : public PortDevice
{
public:
	struct Access
	{
		bool write;
		uint16 port;
		uint8 value;

		bool operator==(const Access&) const = default;
	};

	// A port without a value reads as 0. Asking count() first keeps the read from adding an entry
	// to the map.
	uint8 ReadPort(uint16 port) override
	{
		const uint8 value = mPorts.count(port) != 0 ? mPorts[port] : 0;
		mLog.push_back({false, port, value});
		return value;
	}

	void WritePort(uint16 port, uint8 value) override
	{
		mPorts[port] = value;
		mLog.push_back({true, port, value});
	}

	std::map<uint16, uint8> mPorts;
	std::vector<Access> mLog;
};

// Takes more than 16 bits so that a test can pass 0x10000, one past the highest port.
void* port(uintptr_t number)
{
	return reinterpret_cast<void*>(number);
}

class PortBusTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		mDevice->mPorts = {{0x295, 0x12}, {0x296, 0x34}, {0x297, 0x56}, {0x298, 0x78}};
	}

	std::shared_ptr<RegisterDevice> mDevice = std::make_shared<RegisterDevice>();
	// Declared after mDevice, which must exist by the time the bus is given it.
	ScopedPortDevice mBus{mDevice};
};

TEST_F(PortBusTest, ReadsConsecutivePortsLowByteFirst)
{
	using Access = RegisterDevice::Access;
	const struct
	{
		int32 size;
		int32 expected;
		std::vector<Access> log;
	} cases[] = {
	    {1, 0x12, {{false, 0x295, 0x12}}},
	    {2, 0x3412, {{false, 0x295, 0x12}, {false, 0x296, 0x34}}},
	    {4,
	     0x78563412,
	     {{false, 0x295, 0x12}, {false, 0x296, 0x34}, {false, 0x297, 0x56}, {false, 0x298, 0x78}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.size);
		mDevice->mLog.clear();
		EXPECT_EQ(read_isa_io(0, port(0x295), c.size), c.expected);
		EXPECT_EQ(mDevice->mLog, c.log);
	}
}

TEST_F(PortBusTest, WritesConsecutivePortsLowByteFirst)
{
	using Access = RegisterDevice::Access;
	// Only as many bytes as the size asks for go out: 0x1AB with size 1 writes 0xAB and drops the
	// rest.
	const struct
	{
		int32 size;
		int32 value;
		std::vector<Access> log;
	} cases[] = {
	    {1, 0x1AB, {{true, 0x296, 0xAB}}},
	    {2, 0xBEEF, {{true, 0x296, 0xEF}, {true, 0x297, 0xBE}}},
	    {4,
	     static_cast<int32>(0xCAFE0102),
	     {{true, 0x296, 0x02}, {true, 0x297, 0x01}, {true, 0x298, 0xFE}, {true, 0x299, 0xCA}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.size);
		mDevice->mLog.clear();
		EXPECT_EQ(write_isa_io(0, port(0x296), c.size, c.value), B_OK);
		EXPECT_EQ(mDevice->mLog, c.log);
	}
}

TEST_F(PortBusTest, RejectsBadSizesAndPortsWithoutTouchingTheDevice)
{
	// The last two cases start on a valid port but run past the end: two bytes from 0xFFFF would
	// need port 0x10000.
	const struct
	{
		uintptr_t port;
		int32 size;
	} cases[] = {{0x295, 0},   {0x295, 3},  {0x295, 8}, {0x295, -1},
	             {0x10000, 1}, {0xFFFF, 2}, {0xFFFE, 4}};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.port << " size " << c.size);
		EXPECT_EQ(read_isa_io(0, port(c.port), c.size), B_BAD_VALUE);
		EXPECT_EQ(write_isa_io(0, port(c.port), c.size, 0), B_BAD_VALUE);
	}
	EXPECT_TRUE(mDevice->mLog.empty());
	// The highest port is still good for one byte. This read reaches the device and is logged, so
	// it has to follow the check for an empty log.
	EXPECT_EQ(read_isa_io(0, port(0xFFFF), 1), 0);
}

TEST_F(PortBusTest, AnEmptyBusReadsAllOnesAndIgnoresWrites)
{
	EXPECT_EQ(install_port_device(nullptr), mDevice);
	EXPECT_EQ(installed_port_device(), nullptr);
	EXPECT_EQ(read_isa_io(0, port(0x295), 1), 0xFF);
	EXPECT_EQ(read_isa_io(0, port(0x295), 2), 0xFFFF);
	EXPECT_EQ(write_isa_io(0, port(0x295), 1, 0x4E), B_OK);

	// Installing returns the device that was there before, here none.
	EXPECT_EQ(install_port_device(mDevice), nullptr);
	EXPECT_EQ(installed_port_device(), mDevice);
	EXPECT_TRUE(mDevice->mLog.empty());
}

// The device keeps no lock of its own: the bus must hand it one access at a
// time (ThreadSanitizer sees any overlap).
TEST_F(PortBusTest, SerialisesAccessesFromSeveralThreads)
{
	constexpr int kAccessesPerThread = 500;
	auto hammer = [] {
		for (int i = 0; i < kAccessesPerThread; i++) {
			write_isa_io(0, port(0x295), 1, i);
			read_isa_io(0, port(0x296), 1);
		}
	};
	std::thread first(hammer);
	std::thread second(hammer);
	first.join();
	second.join();
	// Two threads make 500 passes each, with one write and one read per pass: 2000 accesses. The
	// log is looked at only after both joins.
	EXPECT_EQ(mDevice->mLog.size(), 4u * kAccessesPerThread);
}

} // namespace
