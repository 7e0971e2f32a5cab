// The recorder's log, the empty bus, and the traffic assertion tests use.
#include <PortRecorder.h>

#include <memory>
#include <string>

#include <AbsentBus.h>
#include <ClockFixture.h>
#include <PortTraffic.h>
#include <SimulatedChip.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::AbsentBus;
using BPrivate::ChipModel;
using BPrivate::PortAccess;
using BPrivate::PortRecorder;
using BPrivate::SimulatedChip;

using namespace port_traffic;

class PortRecorderTest : public ClockFixture
{
};

TEST_F(PortRecorderTest, LogsEveryAccessInOrderWithItsValue)
{
	// Pinning 45.5 degrees gives the reads below a known answer: in bank 1, register 0x50 holds
	// the whole degrees, 45 or 0x2D, and register 0x51 holds 0x80 for the half.
	auto chip = std::make_shared<SimulatedChip>(ChipModel::W83697HF);
	chip->PinTemperature(1, 45.5f);
	PortRecorder recorder(chip);

	recorder.WritePort(0x295, 0x4E);
	// Writing 0x81 to the bank register 0x4E selects bank 1. Without it, 0x50 and 0x51 would be
	// read from bank 0.
	recorder.WritePort(0x296, 0x81);
	// The result is dropped here, yet the log must still hold it: the index port reads back the
	// selected index, 0x4E.
	recorder.ReadPort(0x295);
	recorder.WritePort(0x295, 0x50);
	EXPECT_EQ(recorder.ReadPort(0x296), 0x2D) << "passes the chip's answer on";
	recorder.WritePort(0x295, 0x51);
	recorder.ReadPort(0x296);

	EXPECT_TRUE(traffic_is(recorder.Accesses(),
	                       {W(0x295, 0x4E), W(0x296, 0x81), R(0x295, 0x4E), W(0x295, 0x50),
	                        R(0x296, 0x2D), W(0x295, 0x51), R(0x296, 0x80)}));
	EXPECT_EQ(chip->RegisterValue(0, 0x4E), 0x81) << "writes reach the chip";

	// Clear empties the log without touching the chip, so the next access is logged as entry 0.
	// Port 0x291 is unused on the chip and floats at 0xFF.
	recorder.Clear();
	EXPECT_TRUE(recorder.Accesses().empty());
	recorder.ReadPort(0x291);
	EXPECT_TRUE(traffic_is(recorder.Accesses(), {R(0x291, 0xFF)}));
}

TEST_F(PortRecorderTest, WithNothingToWrapItIsAnEmptyBus)
{
	PortRecorder recorder(nullptr);
	recorder.WritePort(0x295, 0x27);
	EXPECT_EQ(recorder.ReadPort(0x296), 0xFF);
	EXPECT_TRUE(traffic_is(recorder.Accesses(), {W(0x295, 0x27), R(0x296, 0xFF)}));
}

TEST_F(PortRecorderTest, AbsentBusFloatsWhateverIsWritten)
{
	AbsentBus bus;
	// The ports include both ends of the 16-bit range. Writing 0x00 first shows that 0xFF is no
	// echo of the last write.
	for (uint16 port : {0x000, 0x295, 0x296, 0xFFFF}) {
		bus.WritePort(port, 0x00);
		EXPECT_EQ(bus.ReadPort(port), 0xFF) << port;
	}
}

TEST(PortTrafficTest, MismatchNamesTheFirstDifferingAccess)
{
	const std::vector<PortAccess> actual = {{PortAccess::kWrite, 0x295, 0x4E},
	                                        {PortAccess::kWrite, 0x296, 0x81}};

	// Accesses are counted from 0. The first pair matches and the second differs only in its
	// value, so the message names access 1.
	const testing::AssertionResult wrongValue =
	    traffic_is(actual, {W(0x295, 0x4E), W(0x296, 0x82)});
	EXPECT_FALSE(wrongValue);
	EXPECT_EQ(std::string(wrongValue.message()), "port traffic differs at access 1 (marked >>)\n"
	                                             "  expected: W(0x295,0x4e) >>W(0x296,0x82)\n"
	                                             "  actual:   W(0x295,0x4e) >>W(0x296,0x81)");

	// A missing access counts as a difference too. The expected list ends after access 0, so only
	// the actual line has something to mark.
	const testing::AssertionResult tooShort = traffic_is(actual, {W(0x295, 0x4E)});
	EXPECT_FALSE(tooShort);
	EXPECT_EQ(std::string(tooShort.message()), "port traffic differs at access 1 (marked >>)\n"
	                                           "  expected: W(0x295,0x4e)\n"
	                                           "  actual:   W(0x295,0x4e) >>W(0x296,0x81)");

	// R without a value accepts whatever was read, but the kind of access must still agree.
	EXPECT_FALSE(traffic_is(actual, {W(0x295, 0x4E), R(0x296)})) << "a read is no write";
	EXPECT_TRUE(traffic_is({{PortAccess::kRead, 0x295, 0x80}}, {R(0x295)})) << "any value";
}

} // namespace
