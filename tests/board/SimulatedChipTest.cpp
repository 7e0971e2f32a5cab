// The simulated chips at register level, through the ports as a driver
// reaches them.
#include <SimulatedChip.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <ClockFixture.h>
#include <OS.h>
#include <PortDevice.h>
#include <ScopedPortDevice.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::chip_model_name;
using BPrivate::ChipModel;
using BPrivate::SimulatedChip;

constexpr uint16 kIndexPort = 0x295;
constexpr uint16 kDataPort = 0x296;
constexpr uint8 kBankSelect = 0x4E;

// A register takes two port accesses: the index port first picks it, then the data port carries
// the value. On a Winbond chip 0x50 to 0x5F come from the bank selected last.
uint8 read_register(SimulatedChip& chip, uint8 reg)
{
	chip.WritePort(kIndexPort, reg);
	return chip.ReadPort(kDataPort);
}

void write_register(SimulatedChip& chip, uint8 reg, uint8 value)
{
	chip.WritePort(kIndexPort, reg);
	chip.WritePort(kDataPort, value);
}

std::string model_name(ChipModel model)
{
	return chip_model_name(model);
}

class SimulatedChipTest : public ClockFixture
{
};

// A step of a register conversation: write a register, or expect a value.
struct Step
{
	enum Kind { kWrite, kExpect } kind;
	uint8 reg;
	uint8 value;
};

// Steps run in order on one chip, so a write to 0x4E decides what the expectations after it see.
void run_steps(SimulatedChip& chip, const std::vector<Step>& steps)
{
	for (const Step& step : steps) {
		if (step.kind == Step::kWrite) {
			write_register(chip, step.reg, step.value);
			continue;
		}
		EXPECT_EQ(read_register(chip, step.reg), step.value)
		    << "register 0x" << std::hex << int(step.reg);
	}
}

// What detection looks at: the vendor ID following the high-byte bit, chip
// IDs in bank 0, the configuration's bit 7 clear, the serial address.
TEST_F(SimulatedChipTest, IdentifiesAsTheRealPart)
{
	using enum Step::Kind;
	// Bit 7 of 0x4E picks the byte of the vendor ID 0x5CA3 that 0x4F shows: 0x5C when set, 0xA3
	// when clear. The W83781D starts with it set and the W83697HF with it clear, so they begin
	// with different bytes. On the W83782D bank 1 has 0x00 at 0x58, and writing 0x80 goes back to
	// bank 0 and the ID 0x30.
	const struct
	{
		ChipModel model;
		std::vector<Step> steps;
	} cases[] = {
	    {ChipModel::W83781D,
	     {{kExpect, 0x4E, 0x80},
	      {kExpect, 0x4F, 0x5C},
	      {kWrite, 0x4E, 0x00},
	      {kExpect, 0x4F, 0xA3},
	      {kExpect, 0x58, 0x10},
	      {kExpect, 0x40, 0x08},
	      {kExpect, 0x48, 0x2D}}},
	    {ChipModel::W83782D,
	     {{kExpect, 0x4F, 0x5C},
	      {kExpect, 0x58, 0x30},
	      {kWrite, 0x4E, 0x01},
	      {kExpect, 0x58, 0x00},
	      {kWrite, 0x4E, 0x80},
	      {kExpect, 0x58, 0x30}}},
	    {ChipModel::W83697HF,
	     {{kExpect, 0x4E, 0x00},
	      {kExpect, 0x4F, 0xA3},
	      {kWrite, 0x4E, 0x80},
	      {kExpect, 0x4F, 0x5C},
	      {kExpect, 0x58, 0x60},
	      {kExpect, 0x47, 0x5F},
	      {kExpect, 0x5D, 0x05}}},
	    {ChipModel::LM78,
	     {{kExpect, 0x49, 0x00},
	      {kExpect, 0x4F, 0x00},
	      {kExpect, 0x58, 0x00},
	      {kExpect, 0x40, 0x08},
	      {kExpect, 0x48, 0x2D},
	      {kExpect, 0x47, 0x50}}},
	    {ChipModel::LM87, {{kExpect, 0x3E, 0x02}, {kExpect, 0x3F, 0x04}, {kExpect, 0x40, 0x08}}},
	    {ChipModel::IT8705F,
	     {{kExpect, 0x00, 0x11},
	      {kExpect, 0x58, 0x90},
	      {kExpect, 0x48, 0x2D},
	      {kExpect, 0x52, 0x7F},
	      {kExpect, 0x0B, 0x09}}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(model_name(testCase.model));
		SimulatedChip chip(testCase.model);
		// Checked before any step, because an index write can set the busy bit and leaves its
		// index in this port.
		EXPECT_EQ(chip.ReadPort(kIndexPort), 0x00) << "not busy at reset";
		run_steps(chip, testCase.steps);
		// The window's unused ports float alike.
		for (uint16 port : {0x291, 0x292, 0x293, 0x297})
			EXPECT_EQ(chip.ReadPort(port), 0xFF) << "port 0x" << std::hex << port;
	}
}

TEST_F(SimulatedChipTest, WinbondBanksOnlyCover0x50To0x5F)
{
	SimulatedChip chip(ChipModel::W83782D);
	// All three banks are written before any is read, or a register that ignores banks could not
	// show it. 0x53 keeps 0x10, 0x14 and 0x15 apart, while 0x2B ends at 0x25 from the last turn.
	for (uint8 bank : {0, 4, 5}) {
		write_register(chip, kBankSelect, bank);
		write_register(chip, 0x53, 0x10 + bank);
		write_register(chip, 0x2B, 0x20 + bank);
	}
	for (uint8 bank : {0, 4, 5}) {
		SCOPED_TRACE(bank);
		write_register(chip, kBankSelect, bank | 0x80);
		EXPECT_EQ(read_register(chip, 0x53), 0x10 + bank);
		EXPECT_EQ(read_register(chip, 0x2B), 0x25) << "unbanked: the last write wins";
		EXPECT_EQ(chip.RegisterValue(bank, 0x53), 0x10 + bank);
	}
}

TEST_F(SimulatedChipTest, ChipsWithoutBanksTreat0x4EAsAPlainRegister)
{
	for (ChipModel model : {ChipModel::LM78, ChipModel::LM87, ChipModel::IT8705F}) {
		SCOPED_TRACE(model_name(model));
		SimulatedChip chip(model);
		write_register(chip, 0x53, 0x12);
		// On a banked chip this would select bank 2 and hide the 0x12 in register 0x53.
		write_register(chip, kBankSelect, 0x82);
		EXPECT_EQ(read_register(chip, 0x53), 0x12);
		EXPECT_EQ(read_register(chip, kBankSelect), 0x82);
		EXPECT_EQ(chip.RegisterValue(2, 0x53), 0x12) << "bank ignored";
	}
}

// The index is seven bits: 0x80-0xFF reach 0x00-0x7F, and the address port
// reads back the seven bits.
TEST_F(SimulatedChipTest, IndexAliasesAboveSevenBits)
{
	SimulatedChip chip(ChipModel::W83697HF);
	chip.PinTemperature(0, 41);
	// 0xA7 without its top bit is 0x27, the first temperature, and 0xC7 below is 0x47 in the same
	// way.
	chip.WritePort(kIndexPort, 0xA7);
	EXPECT_EQ(chip.ReadPort(kIndexPort), 0x27);
	EXPECT_EQ(chip.ReadPort(kDataPort), 41);

	write_register(chip, 0xC7, 0x12);
	EXPECT_EQ(chip.RegisterValue(0, 0x47), 0x12);
	EXPECT_EQ(read_register(chip, 0x47), 0x12);
}

// Pins read back exactly where the encoding carries the value: whole
// degrees in two's complement, or half degrees on the banked sensors.
TEST_F(SimulatedChipTest, TemperatureEncodings)
{
	// Negative degrees are two's complement: -5 is 256 - 5 = 0xFB, and 200 is held at the highest
	// value, 0x7F. On the banked sensors the second byte's bit 7 adds half a degree, so -0.5 is
	// 0xFF and 0x80, that is -1 + 0.5. Sensors with a whole-degree byte lose the fraction: 45.4
	// gives 0x2D, or 45.
	const struct
	{
		ChipModel model;
		int32 index;
		float celsius;
		uint8 bank, reg;
		uint8 msb;
		int lsb; // -1: no half-degree byte
	} cases[] = {
	    {ChipModel::W83697HF, 0, 41, 0, 0x27, 0x29, -1},
	    {ChipModel::W83697HF, 0, -5, 0, 0x27, 0xFB, -1},
	    {ChipModel::W83697HF, 0, 45.4f, 0, 0x27, 0x2D, -1},
	    {ChipModel::W83781D, 0, 200, 0, 0x27, 0x7F, -1},
	    {ChipModel::W83781D, 0, -128, 0, 0x27, 0x80, -1},
	    {ChipModel::W83697HF, 1, 45.5f, 1, 0x50, 0x2D, 0x80},
	    {ChipModel::W83697HF, 1, 50, 1, 0x50, 0x32, 0x00},
	    {ChipModel::W83781D, 1, 0.5f, 1, 0x50, 0x00, 0x80},
	    {ChipModel::W83781D, 1, -0.5f, 1, 0x50, 0xFF, 0x80},
	    {ChipModel::W83782D, 2, -55, 2, 0x50, 0xC9, 0x00},
	    {ChipModel::W83782D, 2, 38.5f, 2, 0x50, 0x26, 0x80},
	    {ChipModel::LM78, 0, 30, 0, 0x27, 0x1E, -1},
	    {ChipModel::LM87, 1, 55, 0, 0x26, 0x37, -1},
	    {ChipModel::IT8705F, 0, 70, 0, 0x29, 0x46, -1},
	    {ChipModel::IT8705F, 2, -20, 0, 0x2B, 0xEC, -1},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message() << model_name(testCase.model) << " temperature "
		                                << testCase.index << " at " << testCase.celsius);
		SimulatedChip chip(testCase.model);
		chip.PinTemperature(testCase.index, testCase.celsius);
		// Registers of bank 0 need no selection on a fresh chip, and on chips without banks the
		// write would change a plain register.
		if (testCase.bank != 0)
			write_register(chip, kBankSelect, 0x80 | testCase.bank);
		EXPECT_EQ(read_register(chip, testCase.reg), testCase.msb);
		if (testCase.lsb >= 0) {
			EXPECT_EQ(read_register(chip, testCase.reg + 1), testCase.lsb);
			// Bank 0 holds something else at the same address.
			write_register(chip, kBankSelect, 0x00);
			EXPECT_EQ(chip.RegisterValue(0, testCase.reg), 0);
		}
	}
}

// The divisor fields are written back as stored, and the count of a pinned
// fan follows the divisor they give: 1350000 / (rpm * divisor), truncated,
// 255 once the counter overflows.
TEST_F(SimulatedChipTest, FanCountsFollowTheDivisorFields)
{
	struct Write
	{
		uint8 reg, value;
	};
	// The two-bit fields hold a power of two, so 0x4F in 0x47 gives fan 0 code 0 and a count of
	// 450, which overflows to 255. Bit 5 of 0x5D makes that code 4, a divisor of 16, and 1350000 /
	// 48000 gives 28. At divide by 1, 5294 RPM gives just over 255 and 5295 just under, cut to
	// 254. A stopped fan reads 255 as well.
	const struct
	{
		const char* name;
		ChipModel model;
		std::vector<Write> writes;
		int32 fan, rpm;
		uint8 countReg, count;
	} cases[] = {
	    {"power-on divide by 2", ChipModel::W83697HF, {}, 0, 3000, 0x28, 225},
	    {"divide by 1 overflows", ChipModel::W83697HF, {{0x47, 0x4F}}, 0, 3000, 0x28, 255},
	    {"0x5D bit 5 adds 4 to the code",
	     ChipModel::W83697HF,
	     {{0x47, 0x4F}, {0x5D, 0x25}},
	     0,
	     3000,
	     0x28,
	     28},
	    {"counts 255.0 overflow", ChipModel::W83697HF, {{0x47, 0x1F}}, 1, 5294, 0x29, 255},
	    {"counts 254.9 do not", ChipModel::W83697HF, {{0x47, 0x1F}}, 1, 5295, 0x29, 254},
	    {"stopped fan", ChipModel::W83697HF, {{0x47, 0xFF}, {0x5D, 0xE5}}, 1, 0, 0x29, 255},
	    {"W83782D fan 2 divide by 8", ChipModel::W83782D, {{0x4B, 0xC4}}, 2, 1500, 0x2A, 112},
	    {"W83782D fan 2 divide by 128",
	     ChipModel::W83782D,
	     {{0x4B, 0xC4}, {0x5D, 0x80}},
	     2,
	     1500,
	     0x2A,
	     7},
	    {"W83781D has no third bit",
	     ChipModel::W83781D,
	     {{0x4B, 0x84}, {0x5D, 0x80}},
	     2,
	     1500,
	     0x2A,
	     225},
	    {"LM78 fan 1 divide by 8", ChipModel::LM78, {{0x47, 0xC0}}, 1, 4500, 0x29, 37},
	    {"LM78 fan 2 fixed at 2", ChipModel::LM78, {{0x47, 0xF0}}, 2, 4500, 0x2A, 150},
	    {"LM87 fan 1 divide by 4", ChipModel::LM87, {{0x47, 0x90}}, 1, 2000, 0x29, 168},
	    {"IT8705F fan 0 divide by 32", ChipModel::IT8705F, {{0x0B, 0x0D}}, 0, 5000, 0x0D, 8},
	    {"IT8705F fan 1 divide by 128", ChipModel::IT8705F, {{0x0B, 0x38}}, 1, 2000, 0x0E, 5},
	    {"IT8705F fan 2 bit 6 divides by 8", ChipModel::IT8705F, {{0x0B, 0x40}}, 2, 3000, 0x0F, 56},
	    {"IT8705F fan 2 power-on divide by 2", ChipModel::IT8705F, {}, 2, 3000, 0x0F, 225},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		SimulatedChip chip(testCase.model);
		// Pinned before the divisors change, so the count has to be worked out again from the RPM
		// and not kept from the pin.
		chip.PinFanRpm(testCase.fan, testCase.rpm);
		for (const Write& write : testCase.writes) {
			write_register(chip, write.reg, write.value);
			EXPECT_EQ(read_register(chip, write.reg), write.value) << "written back";
		}
		EXPECT_EQ(read_register(chip, testCase.countReg), testCase.count);
	}
}

TEST_F(SimulatedChipTest, BusyBitFaults)
{
	SimulatedChip chip(ChipModel::W83697HF);
	// The index reads back with the busy flag in bit 7: 0x27 shows as 0xA7.
	chip.WritePort(kIndexPort, 0x27);
	// Each read of the index port uses up one busy answer, so the fourth is clear.
	chip.SetBusyReads(3);
	std::vector<int> reads;
	for (int i = 0; i < 5; i++)
		reads.push_back(chip.ReadPort(kIndexPort));
	EXPECT_EQ(reads, (std::vector<int>{0xA7, 0xA7, 0xA7, 0x27, 0x27}));

	chip.SetBusyForever(true);
	for (int i = 0; i < 50; i++)
		ASSERT_EQ(chip.ReadPort(kIndexPort), 0xA7) << "read " << i;
	chip.SetBusyForever(false);
	EXPECT_EQ(chip.ReadPort(kIndexPort), 0x27);
}

// The ISA parts show busy between an index write and the next data access,
// as their probes check; the others keep the bit clear.
TEST_F(SimulatedChipTest, BusyAfterAnIndexWriteOnTheIsaParts)
{
	const struct
	{
		ChipModel model;
		uint8 afterIndex;
	} cases[] = {
	    {ChipModel::W83781D, 0xC0},  {ChipModel::W83782D, 0xC0}, {ChipModel::LM78, 0xC0},
	    {ChipModel::W83697HF, 0x40}, {ChipModel::LM87, 0x40},    {ChipModel::IT8705F, 0x40},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(model_name(testCase.model));
		SimulatedChip chip(testCase.model);
		chip.WritePort(kIndexPort, 0x40);
		EXPECT_EQ(chip.ReadPort(kIndexPort), testCase.afterIndex);
		EXPECT_EQ(chip.ReadPort(kIndexPort), testCase.afterIndex) << "reading it keeps it";
		// Either kind of data access ends the busy state; the read is tried here and the write
		// below. The 0x01 written there has bit 7 clear, so it does not reset the chip.
		chip.ReadPort(kDataPort);
		EXPECT_EQ(chip.ReadPort(kIndexPort), 0x40);
		chip.WritePort(kIndexPort, 0x40);
		chip.WritePort(kDataPort, 0x01);
		EXPECT_EQ(chip.ReadPort(kIndexPort), 0x40);
	}
}

// Writing 1 to the configuration's bit 7 restores the power-on values.
TEST_F(SimulatedChipTest, InitializationBitResets)
{
	SimulatedChip chip(ChipModel::W83782D);
	write_register(chip, 0x47, 0xF0);
	// Leaves bank 1 selected to show that the reset puts the bank back too. Register 0x40 lies
	// outside the banked range and is reached all the same.
	write_register(chip, kBankSelect, 0x01);
	write_register(chip, 0x40, 0x81);
	// The 0x81 is not kept: the power-on value 0x08 replaces it, with bit 7 clear again.
	EXPECT_EQ(read_register(chip, 0x40), 0x08);
	EXPECT_EQ(read_register(chip, 0x47), 0x50);
	EXPECT_EQ(read_register(chip, kBankSelect), 0x80);
}

// A measurement register set by hand keeps its value while the clock runs;
// a pin takes the reading back.
TEST_F(SimulatedChipTest, RegistersSetByHandHoldTheirReading)
{
	SimulatedChip chip(ChipModel::W83782D, 3);
	chip.PinTemperature(1, 30);
	chip.SetRegisterValue(1, 0x51, 0x80);
	chip.SetRegisterValue(0, 0x28, 0x64);
	chip.SetRegisterValue(0, 0x27, 0xC8);
	// One hour in microseconds, long enough for a drifting reading to move.
	clock().Advance(3600LL * 1000000);
	EXPECT_EQ(chip.RegisterValue(1, 0x50), 30) << "the other byte kept";
	EXPECT_EQ(chip.RegisterValue(1, 0x51), 0x80);
	EXPECT_EQ(chip.RegisterValue(0, 0x28), 0x64);
	EXPECT_EQ(chip.RegisterValue(0, 0x27), 0xC8);

	chip.PinTemperature(0, 33);
	EXPECT_EQ(chip.RegisterValue(0, 0x27), 33);
}

struct Reading
{
	float cpu;
	float board;
	int32 fanRpm[3];
};

// The W83697HF's readings as a driver would decode them, at divide by 2.
Reading read_w83697hf(SimulatedChip& chip)
{
	Reading reading;
	reading.board = static_cast<int8>(read_register(chip, 0x27));
	write_register(chip, kBankSelect, 0x81);
	reading.cpu = static_cast<int8>(read_register(chip, 0x50));
	reading.cpu += (read_register(chip, 0x51) & 0x80) != 0 ? 0.5f : 0;
	write_register(chip, kBankSelect, 0x00);
	for (int fan = 0; fan < 3; fan++) {
		const uint8 count = read_register(chip, 0x28 + fan);
		// The decoding assumes divide by 2 for all three fans, which the caller must have set: a
		// count of 225 is 1350000 / 450 = 3000 RPM.
		reading.fanRpm[fan] = count == 255 ? 0 : 1350000 / (count * 2);
	}
	return reading;
}

TEST_F(SimulatedChipTest, ReadingsDriftWithinPlausibleRanges)
{
	constexpr bigtime_t kTick = 1500000;
	// Two hours in steps of 1.5 seconds, which is 4800 ticks. The LL makes the product 64 bits
	// wide, as 7200000000 does not fit a 32-bit int.
	constexpr int kTicks = 2 * 3600 * 1000000LL / kTick;
	SimulatedChip chip(ChipModel::W83697HF, 11);
	// Sets the fields of fans 0 and 1, and the next line that of fan 2, to code 1, the divide by 2
	// that read_w83697hf counts on.
	write_register(chip, 0x47, 0x5F);
	write_register(chip, 0x4B, 0x44);

	Reading low = read_w83697hf(chip);
	Reading high = low;
	Reading previous = low;
	for (int tick = 0; tick < kTicks; tick++) {
		clock().Advance(kTick);
		const Reading now = read_w83697hf(chip);
		ASSERT_LE(std::abs(now.cpu - previous.cpu), 1.0f) << "tick " << tick;
		ASSERT_LE(std::abs(now.board - previous.board), 1.0f) << "tick " << tick;
		low.cpu = std::min(low.cpu, now.cpu);
		high.cpu = std::max(high.cpu, now.cpu);
		low.board = std::min(low.board, now.board);
		high.board = std::max(high.board, now.board);
		for (int fan = 0; fan < 3; fan++) {
			low.fanRpm[fan] = std::min(low.fanRpm[fan], now.fanRpm[fan]);
			high.fanRpm[fan] = std::max(high.fanRpm[fan], now.fanRpm[fan]);
		}
		previous = now;
	}
	EXPECT_GE(low.cpu, 40);
	EXPECT_LE(high.cpu, 55);
	EXPECT_GE(low.board, 30);
	EXPECT_LE(high.board, 40);
	// The limits above would also pass for a frozen reading; the spread shows that it moves.
	EXPECT_GE(high.cpu - low.cpu, 5) << "the CPU warms and cools";
	EXPECT_GE(high.board - low.board, 3);
	for (int fan = 0; fan < 3; fan++) {
		SCOPED_TRACE(fan);
		EXPECT_GE(low.fanRpm[fan], 2000);
		EXPECT_LE(high.fanRpm[fan], 5000);
		EXPECT_GT(high.fanRpm[fan], low.fanRpm[fan]);
	}
}

// The readings depend on the seed and the clock alone, not on how often or
// in which order the chip is read.
TEST_F(SimulatedChipTest, ReadingsAreDeterministicForASeedAndTheClock)
{
	constexpr uint8 kMeasured[] = {0x27, 0x28, 0x29, 0x2A};
	// chip and twin share a seed but not a history: chip is read at each step, twin just at every
	// fiftieth.
	SimulatedChip chip(ChipModel::W83782D, 5);
	SimulatedChip twin(ChipModel::W83782D, 5);
	SimulatedChip other(ChipModel::W83782D, 6);
	int differences = 0;
	for (int step = 0; step < 200; step++) {
		clock().Advance(7500000);
		for (uint8 reg : kMeasured)
			read_register(chip, reg);
		if (step % 50 != 49)
			continue;
		for (uint8 bank : {0, 1, 2}) {
			for (uint8 reg : {0x27, 0x28, 0x29, 0x2A, 0x50, 0x51}) {
				const uint8 value = chip.RegisterValue(bank, reg);
				EXPECT_EQ(twin.RegisterValue(bank, reg), value) << "step " << step;
				// Single registers may agree at some step even with another seed, so one
				// difference in the whole run is enough.
				differences += other.RegisterValue(bank, reg) != value;
			}
		}
	}
	EXPECT_GT(differences, 0) << "another seed drifts differently";
}

// The host pins readings from its own thread while the tray's thread reads
// the ports.
TEST_F(SimulatedChipTest, PinsWhileAnotherThreadReadsThePorts)
{
	auto chip = std::make_shared<SimulatedChip>(ChipModel::LM78);
	{
		// Routes the global port calls to this chip while it is in scope. The thread must be
		// joined before the scope ends, or its calls would no longer reach the chip.
		const ScopedPortDevice bus(chip);
		// The values read are ignored, because the pins and busy counts change under the reader.
		// What counts is that both threads finish and the last pin stands.
		std::thread reader([] {
			for (int i = 0; i < 2000; i++) {
				write_isa_io(0, reinterpret_cast<void*>(kIndexPort), 1, 0x27);
				read_isa_io(0, reinterpret_cast<void*>(kDataPort), 1);
			}
		});
		for (int i = 0; i < 2000; i++) {
			chip->PinTemperature(0, 20 + i % 10);
			chip->SetBusyReads(i % 3);
			chip->RegisterValue(0, 0x27);
		}
		reader.join();
	}
	// The last turn has i = 1999 and pins 20 + 9 = 29, and a pinned reading does not drift.
	EXPECT_EQ(chip->RegisterValue(0, 0x27), 29);
}

} // namespace
