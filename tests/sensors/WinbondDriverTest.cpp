// The Winbond drivers and the two divisor layouts they share.
#include <SensorW83697HF.h>
#include <SensorW83781D.h>
#include <SensorW83782D.h>

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "RecordedChipFixture.h"
#include "SensorProbe.h"

namespace {

using BPrivate::ChipModel;
using BPrivate::PortAccess;

// Runs the Winbond drivers, and the shared divisor members through SensorProbe, against a
// simulated chip. Install chooses the chip model and comes before a driver is created, because
// creating one can already access the chip. SetBank0 then seeds registers, a call changes them,
// and the test compares the chip's registers, the recorded traffic or the printed text. The low
// three bits of this register hold the selected bank.
constexpr uint8 kBankSelect = 0x4E;

using WinbondTest = RecordedChipFixture;

// Two-bit layout: 0x47 bits 5-4 and 7-6 for fans 0 and 1, 0x4B bits 7-6 for fan 2.
TEST_F(WinbondTest, TwoBitLayoutReplacesOnlyTheFansField)
{
	struct
	{
		uint32 fan;
		// Only the low two bits are stored, so code 6 (binary 110) gives the same registers as
		// code 2.
		uint8 code;
		uint8 reg47, reg4B;
		// For fan 1 and code 2, 0x3F gains 2 << 6 and becomes 0xBF. For fan 0 and code 0, 0xFF
		// loses bits 5-4 and becomes 0xCF. Fan 3 has no field, so both registers stay and it reads
		// back as 0.
		uint8 after47, after4B;
		uint8 readBack;
	} const cases[] = {
	    {1, 2, 0x3F, 0x44, 0xBF, 0x44, 2}, {1, 6, 0x3F, 0x44, 0xBF, 0x44, 2},
	    {0, 3, 0x50, 0x44, 0x70, 0x44, 3}, {0, 0, 0xFF, 0x44, 0xCF, 0x44, 0},
	    {2, 1, 0x50, 0xC4, 0x50, 0x44, 1}, {3, 3, 0x50, 0x44, 0x50, 0x44, 0},
	};
	Install(ChipModel::W83781D);
	SensorProbe sensor;
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message()
		             << "fan " << testCase.fan << " code " << int(testCase.code));
		SetBank0({{0x47, testCase.reg47}, {0x4B, testCase.reg4B}});
		// Leaves the chip in another bank on purpose: the divisor write has to select bank 0
		// itself to reach the seeded registers.
		sensor.W83xxxBankSelect(2, true);

		sensor.SetW83781FanDivisor(testCase.fan, testCase.code);
		EXPECT_EQ(mChip->RegisterValue(0, 0x47), testCase.after47);
		EXPECT_EQ(mChip->RegisterValue(0, 0x4B), testCase.after4B);
		EXPECT_EQ(mChip->RegisterValue(0, kBankSelect) & 0x07, 0);
		EXPECT_EQ(sensor.GetW83781FanDivisor(testCase.fan), testCase.readBack);
	}
}

TEST_F(WinbondTest, FansBeyondTheThirdNeedNoChipAccess)
{
	Install(ChipModel::W83782D);
	SensorProbe sensor;
	SensorW83781D w83781d;
	SensorW83782D w83782d;
	// Creating the drivers causes traffic of its own, which must not count against the calls
	// below.
	mRecorder->Clear();

	w83781d.SetFanDivisor(3, 1);
	w83782d.SetFanDivisor(3, 1);
	EXPECT_EQ(sensor.GetW83697FanDivisor(3), 0);
	EXPECT_EQ(Traffic(), "");

	// The two-bit read still selects bank 0 first.
	EXPECT_EQ(sensor.GetW83781FanDivisor(3), 0);
	EXPECT_EQ(Traffic(), "b0");
}

// Three-bit layout through the drivers: bit 2 of the code lives in 0x5D
// (bits 5, 6, 7 for fans 0, 1, 2), the rest in the two-bit fields.
TEST_F(WinbondTest, ThreeBitLayoutThroughTheDrivers)
{
	struct
	{
		const char* name;
		ChipModel model;
		// A function rather than a finished driver, so that each driver is created only after the
		// loop has installed its model.
		std::function<std::unique_ptr<Sensor>()> create;
		uint32 fan;
		uint8 code;
		uint8 reg47, reg4B, reg5D;
		// Code 6 is binary 110: the low bits 10 turn 0x47 from 0x50 into 0x60, and the high bit
		// sets bit 5 of 0x5D, giving 0x20. Code 9 keeps only its low three bits, which make 1, so
		// bit 6 of 0x5D is cleared and 0x45 becomes 0x05.
		uint8 after47, after4B, after5D;
		int32 divisor;
	} const cases[] = {
	    {"W83782D fan 0 code 6", ChipModel::W83782D,
	     [] { return std::make_unique<SensorW83782D>(); }, 0, 6, 0x50, 0x44, 0x00, 0x60, 0x44, 0x20,
	     6},
	    {"W83782D fan 2 code 5", ChipModel::W83782D,
	     [] { return std::make_unique<SensorW83782D>(); }, 2, 5, 0x50, 0x04, 0x00, 0x50, 0x44, 0x80,
	     5},
	    {"W83697HF fan 1 code 9", ChipModel::W83697HF,
	     [] { return std::make_unique<SensorW83697HF>(); }, 1, 9, 0x90, 0x44, 0x45, 0x50, 0x44,
	     0x05, 1},
	    {"W83697HF fan 0 code 3 keeps other bits of 0x5D", ChipModel::W83697HF,
	     [] { return std::make_unique<SensorW83697HF>(); }, 0, 3, 0x5F, 0x44, 0xE5, 0x7F, 0x44,
	     0xC5, 3},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		Install(testCase.model);
		std::unique_ptr<Sensor> sensor = testCase.create();
		// Seeded after creation because the W83697HF driver writes fan divisors while it is being
		// created and would change these values.
		SetBank0({{0x47, testCase.reg47}, {0x4B, testCase.reg4B}, {0x5D, testCase.reg5D}});

		sensor->SetFanDivisor(testCase.fan, testCase.code);
		EXPECT_EQ(mChip->RegisterValue(0, 0x47), testCase.after47);
		EXPECT_EQ(mChip->RegisterValue(0, 0x4B), testCase.after4B);
		EXPECT_EQ(mChip->RegisterValue(0, 0x5D), testCase.after5D);

		// Reads the registers again, so the divisor checked next is what the chip holds and not
		// the code passed in: 1 for code 9.
		sensor->Update();
		EXPECT_EQ(sensor->FanDivisor(testCase.fan), testCase.divisor);
	}
}

TEST_F(WinbondTest, ThreeBitLayoutDebugLines)
{
	struct
	{
		bool debug;
		uint32 fan;
		uint8 code;
		// The first line shows the code after it is cut to three bits, so 0xFF prints as 7. The
		// second shows 0x47 and 0x5D as they are after the write.
		const char* printed;
	} const cases[] = {
	    {false, 1, 5, ""},
	    {true, 1, 5, "SetW83697FanDivisor (1): 5\n 0x55 0x40\n"},
	    {true, 0, 0xFF, "SetW83697FanDivisor (0): 7\n 0x35 0x20\n"},
	    // No fan 3: the lines still come, with the registers unchanged.
	    {true, 3, 2, "SetW83697FanDivisor (3): 2\n 0x15 0x0\n"},
	};
	Install(ChipModel::W83782D);
	SensorProbe sensor;
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testing::Message()
		             << "fan " << testCase.fan << " code " << int(testCase.code));
		// Each case changes both registers, so they are put back for the next one.
		SetBank0({{0x47, 0x15}, {0x5D, 0x00}});
		sensor.SetPrintDebug(testCase.debug);

		testing::internal::CaptureStdout();
		sensor.SetW83697FanDivisor(testCase.fan, testCase.code);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), testCase.printed);
	}
}

TEST_F(WinbondTest, TemperaturesAreUnsignedWithTheHalfDegreeBit)
{
	struct
	{
		const char* name;
		ChipModel model;
		std::function<std::unique_ptr<Sensor>()> create;
		// Bit 7 of register 0x51 in banks 1 and 2 adds half a degree and the other bits are
		// ignored: 0x80 gives 50.5, 0x7F gives 50.0.
		uint8 half1, half2;
		std::vector<float> temperatures;
	} const cases[] = {
	    {"W83781D",
	     ChipModel::W83781D,
	     [] { return std::make_unique<SensorW83781D>(); },
	     0x80,
	     0x7F,
	     {255.0f, 50.5f, 38.0f}},
	    {"W83782D",
	     ChipModel::W83782D,
	     [] { return std::make_unique<SensorW83782D>(); },
	     0x7F,
	     0x80,
	     {255.0f, 50.0f, 38.5f}},
	    {"W83697HF",
	     ChipModel::W83697HF,
	     [] { return std::make_unique<SensorW83697HF>(); },
	     0x80,
	     0x00,
	     {255.0f, 50.5f}},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		Install(testCase.model);
		// None of the expected readings is 20, so a driver that did not read the registers set
		// below would fail.
		mChip->PinTemperature(0, 20);
		mChip->PinTemperature(1, 20);
		mChip->PinTemperature(2, 20);
		// As a signed byte 255 would read as -1 degree.
		mChip->SetRegisterValue(0, 0x27, 255);
		mChip->SetRegisterValue(1, 0x50, 50);
		mChip->SetRegisterValue(1, 0x51, testCase.half1);
		mChip->SetRegisterValue(2, 0x50, 38);
		mChip->SetRegisterValue(2, 0x51, testCase.half2);

		// No Update is called here: the driver takes its first readings while it is being created.
		std::unique_ptr<Sensor> sensor = testCase.create();
		ASSERT_EQ(sensor->TemperatureCount(), testCase.temperatures.size());
		for (uint32 i = 0; i < sensor->TemperatureCount(); i++)
			EXPECT_EQ(sensor->Temperature(i), testCase.temperatures[i]) << "temperature " << i;
		// Temperatures 1 and 2 come from other banks, so the driver has to switch back afterwards.
		EXPECT_EQ(mChip->RegisterValue(0, kBankSelect) & 0x07, 0) << "left in bank 0";
	}
}

TEST_F(WinbondTest, W83697HFSetsUpFanDivisorsWhenCreated)
{
	Install(ChipModel::W83697HF);
	SetBank0({{0x47, 0x5F}, {0x4B, 0x44}, {0x5D, 0x05}});

	SensorW83697HF sensor;
	// Set-up gives fan 0 code 4 and fan 1 code 2. In 0x47 that makes bits 7-4 binary 1000 and
	// keeps the low four, hence 0x8F, while the high bit of code 4 sets bit 5 of 0x5D. Fan 2 reads
	// 1, as seeded in 0x4B.
	EXPECT_EQ(sensor.FanDivisor(0), 4);
	EXPECT_EQ(sensor.FanDivisor(1), 2);
	EXPECT_EQ(sensor.FanDivisor(2), 1);
	EXPECT_EQ(mChip->RegisterValue(0, 0x47), 0x8F);
	EXPECT_EQ(mChip->RegisterValue(0, 0x5D), 0x25);
	EXPECT_EQ(sensor.TemperatureCount(), 2u);
	EXPECT_EQ(sensor.FanCount(), 3u);
}

// With the chip busy for good, the set-up writes never reach it and every
// access, set-up and first update alike, reports its time-out once.
TEST_F(WinbondTest, W83697HFOnAChipThatNeverAnswers)
{
	Install(ChipModel::W83697HF);
	mChip->SetBusyForever(true);

	testing::internal::CaptureStdout();
	SensorW83697HF sensor;
	const std::string printed = testing::internal::GetCapturedStdout();

	std::string expected;
	for (int32 i = 0; i < 12 + 19; i++)
		expected += "Calidra: chip access timed out.\n";
	EXPECT_EQ(printed, expected);
	// A write here would mean that an access went ahead although the chip was still busy.
	for (const PortAccess& access : mRecorder->Accesses())
		EXPECT_EQ(access.kind, PortAccess::kRead);
	for (uint32 i = 0; i < 2; i++)
		EXPECT_EQ(sensor.Temperature(i), 0.0f);
	for (uint32 fan = 0; fan < 3; fan++) {
		// Readings that time out count as 0, and a fan count of 0 converts to 99999.
		EXPECT_EQ(sensor.FanSpeed(fan), 99999);
		EXPECT_EQ(sensor.FanDivisor(fan), 0);
	}
}

} // namespace
