// The National Semiconductor and ITE drivers: plain register fields, no banks.
#include <SensorIT8705F.h>
#include <SensorLM78.h>
#include <SensorLM87.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "RecordedChipFixture.h"

namespace {

using BPrivate::ChipModel;

// Keeps a driver together with the chip model it expects, so a table row cannot pair one with the
// wrong simulation.
struct Driver
{
	const char* name;
	ChipModel model;
	std::function<std::unique_ptr<Sensor>()> create;
};

const Driver kLM78 = {"LM78", ChipModel::LM78, [] { return std::make_unique<SensorLM78>(); }};
const Driver kLM87 = {"LM87", ChipModel::LM87, [] { return std::make_unique<SensorLM87>(); }};
const Driver kIT8705F = {"IT8705F", ChipModel::IT8705F,
                         [] { return std::make_unique<SensorIT8705F>(); }};

class LmItTest : public RecordedChipFixture
{
protected:
	// The order is fixed: SetBank0() writes to the chip that Install() creates, and the driver
	// reads its registers while being constructed, so values set later would not show until an
	// Update().
	std::unique_ptr<Sensor> Create(const Driver& driver, const Registers& registers)
	{
		Install(driver.model);
		SetBank0(registers);
		return driver.create();
	}
};

TEST_F(LmItTest, ReadingsFromTheRegisters)
{
	struct
	{
		const Driver& driver;
		// Register 0x47 holds fan 0's code in bits 4 and 5 and fan 1's in bits 6 and 7: 0xA0 gives
		// 2 and 2. The IT8705F uses three bits each from bit 0 of 0x0B: 0x1A gives 2 and 3.
		Registers registers;
		std::vector<float> temperatures;
		std::vector<int32> divisors;
		// Speed is 1350000 / (count << code), cut to a whole number: count 20 with code 3 gives
		// 1350000 / 160 = 8437. Count 255 reads as 0 rpm and count 0 as 99999.
		std::vector<int32> fans;
	} const cases[] = {
	    {kLM78,
	     {{0x27, 200}, {0x47, 0xA0}, {0x28, 75}, {0x29, 255}, {0x2A, 150}},
	     {200},
	     {2, 2, 1},
	     {4500, 0, 4500}},
	    {kLM87,
	     {{0x27, 40}, {0x26, 55}, {0x47, 0x50}, {0x28, 150}, {0x29, 0}},
	     {40, 55},
	     {1, 1},
	     {4500, 99999}},
	    {kIT8705F,
	     {{0x29, 70}, {0x2A, 27}, {0x2B, 0x80}, {0x0B, 0x1A}, {0x0D, 100}, {0x0E, 20}, {0x0F, 199}},
	     {70, 27, 128},
	     {2, 3, 1},
	     {3375, 8437, 3391}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.driver.name);
		// No Update() follows, so the readings below come from the constructor alone.
		std::unique_ptr<Sensor> sensor = Create(testCase.driver, testCase.registers);
		ASSERT_EQ(sensor->TemperatureCount(), testCase.temperatures.size());
		ASSERT_EQ(sensor->FanCount(), testCase.fans.size());
		for (uint32 i = 0; i < testCase.temperatures.size(); i++)
			EXPECT_EQ(sensor->Temperature(i), testCase.temperatures[i]) << "temperature " << i;
		for (uint32 fan = 0; fan < testCase.fans.size(); fan++) {
			EXPECT_EQ(sensor->FanDivisor(fan), testCase.divisors[fan]) << "fan " << fan;
			EXPECT_EQ(sensor->FanSpeed(fan), testCase.fans[fan]) << "fan " << fan;
		}
		// The first index past the last fan yields -1 instead of a speed.
		EXPECT_EQ(sensor->FanSpeed(sensor->FanCount()), -1);
	}
}

// The constructors read once and write nothing; the divisor register is read
// once per fan.
TEST_F(LmItTest, ConstructionReadsTheChipOnce)
{
	struct
	{
		const Driver& driver;
		const char* traffic;
	} const cases[] = {
	    {kLM78, "r27 r47 r47 r28 r29 r2a"},
	    {kLM87, "r27 r26 r47 r47 r28 r29"},
	    {kIT8705F, "r29 r2a r2b rb rb rd re rf"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.driver.name);
		// No registers are set: the sequence of accesses is compared, not the readings.
		std::unique_ptr<Sensor> sensor = Create(testCase.driver, {});
		EXPECT_EQ(Traffic(), testCase.traffic);
	}
}

// The code goes into the fan's own field; other bits stay, and the next
// update reports what the chip then holds. Fans without a field are left alone.
TEST_F(LmItTest, SetFanDivisorWritesTheFansField)
{
	struct
	{
		const Driver& driver;
		uint32 fan;
		uint8 code;
		uint8 reg;
		uint8 before;
		// The code is cut to the field's width: 5 in two bits becomes 1, so 0xA5 turns into 0x65
		// just as with code 1.
		uint8 after;
		// What FanDivisor() returns afterwards; -1 marks a fan the chip does not have, such as fan
		// 2 of the LM87.
		int32 divisor;
	} const cases[] = {
	    {kLM78, 0, 3, 0x47, 0xA5, 0xB5, 3},    {kLM78, 1, 1, 0x47, 0xA5, 0x65, 1},
	    {kLM78, 1, 5, 0x47, 0xA5, 0x65, 1},    {kLM78, 2, 3, 0x47, 0xA5, 0xA5, 1},
	    {kLM87, 1, 0, 0x47, 0xF0, 0x30, 0},    {kLM87, 2, 3, 0x47, 0xF0, 0xF0, -1},
	    {kIT8705F, 0, 7, 0x0B, 0x1A, 0x1F, 7}, {kIT8705F, 1, 5, 0x0B, 0x5A, 0x6A, 5},
	    {kIT8705F, 2, 3, 0x0B, 0x5A, 0x5A, 1},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message() << testCase.driver.name << " fan " << testCase.fan
		                                << " code " << int(testCase.code));
		std::unique_ptr<Sensor> sensor = Create(testCase.driver, {{testCase.reg, testCase.before}});
		mRecorder->Clear();

		sensor->SetFanDivisor(testCase.fan, testCase.code);
		EXPECT_EQ(mChip->RegisterValue(0, testCase.reg), testCase.after);
		if (!sensor->IsFanDivisorSettable(testCase.fan)) {
			// An unchanged register could also come from writing the same value back; the empty
			// trace shows that the ports were not touched at all.
			EXPECT_EQ(Traffic(), "");
		}

		sensor->Update();
		EXPECT_EQ(sensor->FanDivisor(testCase.fan), testCase.divisor);
	}
}

} // namespace
