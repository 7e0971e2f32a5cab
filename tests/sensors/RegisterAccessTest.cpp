// The register layer every chip driver goes through: port traffic, the busy
// wait and its time-out, the access spacing, bit operations and banks.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <AbsentBus.h>
#include <ClockFixture.h>
#include <OS.h>
#include <PortDevice.h>
#include <PortRecorder.h>
#include <PortTraffic.h>
#include <ScopedPortDevice.h>
#include <SimulatedChip.h>
#include <gtest/gtest.h>

#include "SensorProbe.h"

namespace {

using BPrivate::AbsentBus;
using BPrivate::ChipModel;
using BPrivate::PortDevice;
using BPrivate::PortRecorder;
using BPrivate::SimulatedChip;
using BPrivate::VirtualClock;

using namespace port_traffic;

constexpr uint16 kIndex = 0x295;
constexpr uint16 kData = 0x296;
constexpr char kTimeoutLine[] = "Calidra: chip access timed out.\n";

// A W83782D behind a recorder, and a probe to reach it with.
class RegisterAccessTest : public ClockFixture
{
protected:
	// Compares what passed the bus since the last Clear(), in order. Tests set and check registers
	// on mChip directly, which bypasses the recorder and so adds nothing to the traffic.
	testing::AssertionResult TrafficIs(const std::vector<ExpectedAccess>& expected) const
	{
		return traffic_is(mRecorder->Accesses(), expected);
	}

	// The order of these members matters: the recorder wraps the chip and mBus installs the
	// recorder, so each needs the one before it. Destruction runs backwards, so mBus goes before
	// the devices it refers to.
	std::shared_ptr<SimulatedChip> mChip = std::make_shared<SimulatedChip>(ChipModel::W83782D);
	std::shared_ptr<PortRecorder> mRecorder = std::make_shared<PortRecorder>(mChip);
	ScopedPortDevice mBus{mRecorder};
	SensorProbe mSensor;
};

TEST_F(RegisterAccessTest, ReadAndWriteTrafficWithAndWithoutArbitration)
{
	mChip->SetRegisterValue(0, 0x2B, 0x5A);

	mSensor.SetBusArbitration(false);
	EXPECT_EQ(mSensor.ISA_SensorPort_read(0x2B), 0x5A);
	mSensor.ISA_SensorPort_write(0x2B, 0x3C);
	EXPECT_TRUE(TrafficIs({W(kIndex, 0x2B), R(kData, 0x5A), W(kIndex, 0x2B), W(kData, 0x3C)}));
	EXPECT_EQ(mChip->RegisterValue(0, 0x2B), 0x3C);

	mRecorder->Clear();
	// With arbitration every access first polls the index port. The idle chip is ready at the
	// first poll, so the read and the write gain one R(kIndex) each.
	mSensor.SetBusArbitration(true);
	EXPECT_EQ(mSensor.ISA_SensorPort_read(0x2B), 0x3C);
	mSensor.ISA_SensorPort_write(0x2B, 0x11);
	EXPECT_TRUE(TrafficIs(
	    {R(kIndex), W(kIndex, 0x2B), R(kData, 0x3C), R(kIndex), W(kIndex, 0x2B), W(kData, 0x11)}));
}

TEST_F(RegisterAccessTest, BusyForeverTimesOutAfterElevenPolls)
{
	mChip->SetRegisterValue(0, 0x2B, 0x5A);
	mChip->SetBusyForever(true);
	const bigtime_t start = clock().Now();

	testing::internal::CaptureStdout();
	const uint8 value = mSensor.ISA_SensorPort_read(0x2B);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), kTimeoutLine);

	// A read that timed out returns 0, not the 0x5A the register holds, so a caller can't tell it
	// from a real zero.
	EXPECT_EQ(value, 0);
	// Polls only: the register number is never written once the wait has failed.
	EXPECT_TRUE(TrafficIs(std::vector<ExpectedAccess>(11, R(kIndex))));
	// Each poll that finds the chip busy is followed by a snooze of 1000 µs, the eleventh too, so
	// giving up costs 11 * 1000 = 11000 µs of virtual time.
	const std::vector<VirtualClock::Snooze> snoozes = clock().Snoozes();
	ASSERT_EQ(snoozes.size(), 11u);
	for (const VirtualClock::Snooze& snooze : snoozes)
		EXPECT_EQ(snooze.Duration(), 1000);
	EXPECT_EQ(clock().Now() - start, 11000);
}

TEST_F(RegisterAccessTest, BusyTwiceThenReadySucceedsQuietly)
{
	mChip->SetRegisterValue(0, 0x2B, 0x5A);
	mChip->SetBusyReads(2);

	testing::internal::CaptureStdout();
	EXPECT_EQ(mSensor.ISA_SensorPort_read(0x2B), 0x5A);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	// Two busy polls and a third that finds the chip ready; only then do the register number and
	// the data go over the bus.
	EXPECT_TRUE(TrafficIs({R(kIndex), R(kIndex), R(kIndex), W(kIndex, 0x2B), R(kData, 0x5A)}));
	int32 busySnoozes = 0;
	// Counts only snoozes as long as the poll's, so one of another length would not disturb the
	// result. The comparison adds 1 or 0.
	for (const VirtualClock::Snooze& snooze : clock().Snoozes())
		busySnoozes += snooze.Duration() == 1000;
	EXPECT_EQ(busySnoozes, 2);
}

// Each abandoned access prints once and leaves the chip untouched.
TEST_F(RegisterAccessTest, TimeOutOfEveryKindOfAccess)
{
	struct
	{
		const char* name;
		std::function<void(SensorProbe&)> access;
		// How many port accesses the call gives up on. Changing a bit is a read and then a write,
		// and the write is still tried after the read has failed, so those cases wait and print
		// twice.
		int32 timeOuts;
	} const cases[] = {
	    {"write", [](SensorProbe& s) { s.ISA_SensorPort_write(0x2B, 1); }, 1},
	    {"bank select", [](SensorProbe& s) { s.W83xxxBankSelect(1, true); }, 1},
	    {"set bit", [](SensorProbe& s) { s.ISA_SensorPort_setbit(0x2B, 0); }, 2},
	    {"clear bit", [](SensorProbe& s) { s.ISA_SensorPort_clearbit(0x2B, 1); }, 2},
	    {"get bit", [](SensorProbe& s) { EXPECT_FALSE(s.ISA_SensorPort_getbit(0x2B, 1)); }, 1},
	};
	// 0x5A has bit 1 set, so the false expected from "get bit" comes from the 0 of the abandoned
	// read and not from the register.
	mChip->SetRegisterValue(0, 0x2B, 0x5A);
	mChip->SetBusyForever(true);
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		mRecorder->Clear();
		testing::internal::CaptureStdout();
		testCase.access(mSensor);
		std::string expected;
		for (int32 i = 0; i < testCase.timeOuts; i++)
			expected += kTimeoutLine;
		EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
		// Eleven polls for each time-out and no other traffic: 11 for a plain write, 22 for
		// setting or clearing a bit.
		EXPECT_TRUE(TrafficIs(std::vector<ExpectedAccess>(11 * testCase.timeOuts, R(kIndex))));
	}
	EXPECT_EQ(mChip->RegisterValue(0, 0x2B), 0x5A);
}

// An empty bus reads 0xFF everywhere, so the busy bit never clears; without
// arbitration the 0xFF is taken as the register's value.
TEST_F(RegisterAccessTest, NoChipAtThePorts)
{
	// Takes the place of the fixture's recorder on the bus until the end of the test. As the later
	// object it is destroyed before mBus, so the two are undone in reverse order.
	const ScopedPortDevice absent(std::make_shared<AbsentBus>());
	testing::internal::CaptureStdout();
	EXPECT_EQ(mSensor.ISA_SensorPort_read(0x27), 0);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), kTimeoutLine);

	mSensor.SetBusArbitration(false);
	EXPECT_EQ(mSensor.ISA_SensorPort_read(0x27), 0xFF);
}

TEST_F(RegisterAccessTest, BitOperations)
{
	struct
	{
		const char* name;
		std::function<void(SensorProbe&)> access;
		// All cases start from 0x41, which has bits 0 and 6 set: setting bit 2 gives 0x45,
		// clearing bit 0 gives 0x40. Bit 8 lies outside the byte; get and set then leave the ports
		// alone, while clear still reads the register and writes the same 0x41 back.
		std::vector<ExpectedAccess> traffic;
		uint8 after;
	} const cases[] = {
	    {"set bit 2",
	     [](SensorProbe& s) { s.ISA_SensorPort_setbit(0x2B, 2); },
	     {W(kIndex, 0x2B), R(kData, 0x41), W(kIndex, 0x2B), W(kData, 0x45)},
	     0x45},
	    {"clear bit 0",
	     [](SensorProbe& s) { s.ISA_SensorPort_clearbit(0x2B, 0); },
	     {W(kIndex, 0x2B), R(kData, 0x41), W(kIndex, 0x2B), W(kData, 0x40)},
	     0x40},
	    {"get bit 6",
	     [](SensorProbe& s) { EXPECT_TRUE(s.ISA_SensorPort_getbit(0x2B, 6)); },
	     {W(kIndex, 0x2B), R(kData, 0x41)},
	     0x41},
	    {"get bit 1",
	     [](SensorProbe& s) { EXPECT_FALSE(s.ISA_SensorPort_getbit(0x2B, 1)); },
	     {W(kIndex, 0x2B), R(kData, 0x41)},
	     0x41},
	    {"get bit 8",
	     [](SensorProbe& s) { EXPECT_FALSE(s.ISA_SensorPort_getbit(0x2B, 8)); },
	     {},
	     0x41},
	    {"set bit 8", [](SensorProbe& s) { s.ISA_SensorPort_setbit(0x2B, 8); }, {}, 0x41},
	    {"clear bit 8 writes back",
	     [](SensorProbe& s) { s.ISA_SensorPort_clearbit(0x2B, 8); },
	     {W(kIndex, 0x2B), R(kData, 0x41), W(kIndex, 0x2B), W(kData, 0x41)},
	     0x41},
	};
	mSensor.SetBusArbitration(false);
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// Earlier cases leave 0x45 or 0x40 behind, so the register is put back each time. This
		// must go through mChip, not the sensor, to stay out of the traffic.
		mChip->SetRegisterValue(0, 0x2B, 0x41);
		mRecorder->Clear();
		testCase.access(mSensor);
		EXPECT_TRUE(TrafficIs(testCase.traffic));
		EXPECT_EQ(mChip->RegisterValue(0, 0x2B), testCase.after);
	}
}

TEST_F(RegisterAccessTest, BankSelectWritesMaskedBankAndHighFlag)
{
	struct
	{
		uint8 bank;
		bool highFlag;
		// The low three bits of the bank, plus 0x80 for the high flag: 9 becomes 0x01, and 0x0F
		// with the flag becomes 0x87.
		uint8 value;
	} const cases[] = {
	    {2, true, 0x82}, {1, true, 0x81}, {0, false, 0x00}, {9, false, 0x01}, {0x0F, true, 0x87},
	};
	mSensor.SetBusArbitration(false);
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message() << int(testCase.bank) << " " << testCase.highFlag);
		mRecorder->Clear();
		mSensor.W83xxxBankSelect(testCase.bank, testCase.highFlag);
		EXPECT_TRUE(TrafficIs({W(kIndex, 0x4E), W(kData, testCase.value)}));
	}
}

// Notes the clock at every port access, so spacing shows on the virtual clock.
class ClockedDevice : public PortDevice
{
public:
	struct Access
	{
		bool write;
		uint16 port;
		bigtime_t when;
	};

	explicit ClockedDevice(std::shared_ptr<PortDevice> inner) : mInner(std::move(inner)) {}

	uint8 ReadPort(uint16 port) override
	{
		// The time is taken before the access is passed on, so it marks when the driver reached
		// the port.
		mAccesses.push_back({false, port, system_time()});
		return mInner->ReadPort(port);
	}

	void WritePort(uint16 port, uint8 value) override
	{
		mAccesses.push_back({true, port, system_time()});
		mInner->WritePort(port, value);
	}

	std::vector<Access> mAccesses;

private:
	std::shared_ptr<PortDevice> mInner;
};

TEST_F(RegisterAccessTest, AccessDelaySpacesReadsAndTheirDataAccess)
{
	// Wraps the chip itself and not mRecorder, so the recorder sees none of this test's traffic.
	auto clocked = std::make_shared<ClockedDevice>(mChip);
	const ScopedPortDevice bus(clocked);
	mSensor.SetBusArbitration(false);
	mSensor.SetAccessDelay(5000);
	const bigtime_t start = clock().Now();

	mSensor.ISA_SensorPort_read(0x27);
	mSensor.ISA_SensorPort_write(0x2B, 1); // writes neither wait nor count as reads
	mSensor.ISA_SensorPort_read(0x28);

	std::vector<bigtime_t> times;
	for (const ClockedDevice::Access& access : clocked->mAccesses)
		times.push_back(access.when - start);
	// index, data of the first read; the write; index, data of the second read
	EXPECT_EQ(times, (std::vector<bigtime_t>{0, 5000, 5000, 5000, 5000, 10000}));
}

// A delay set after a read still spaces the next read from that read's start.
TEST_F(RegisterAccessTest, NextReadWaitsForTheDelayBeforeItStarts)
{
	auto clocked = std::make_shared<ClockedDevice>(mChip);
	const ScopedPortDevice bus(clocked);
	mSensor.SetBusArbitration(false);
	const bigtime_t start = clock().Now();

	mSensor.ISA_SensorPort_read(0x27);
	mSensor.SetAccessDelay(5000);
	mSensor.ISA_SensorPort_read(0x28);

	std::vector<bigtime_t> times;
	for (const ClockedDevice::Access& access : clocked->mAccesses)
		times.push_back(access.when - start);
	// The first read ran with no delay, both accesses at 0. The second waits until 5000 to start
	// and another 5000 for its data.
	EXPECT_EQ(times, (std::vector<bigtime_t>{0, 0, 5000, 10000}));
}

} // namespace
