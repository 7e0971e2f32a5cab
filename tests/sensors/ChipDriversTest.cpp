// Every chip driver against its simulated chip, and what each driver tells
// the menu and the display about itself.
#include <SensorExternalVia82C686.h>
#include <SensorIT8705F.h>
#include <SensorLM78.h>
#include <SensorLM87.h>
#include <SensorW83697HF.h>
#include <SensorW83781D.h>
#include <SensorW83782D.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <PortDevice.h>
#include <PortRecorder.h>
#include <ScopedDeviceRoot.h>
#include <ScopedPortDevice.h>
#include <SimulatedChip.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "RegisterTrace.h"

namespace {

using BPrivate::ChipModel;
using BPrivate::installed_port_device;
using BPrivate::PortDevice;
using BPrivate::PortRecorder;
using BPrivate::SimulatedChip;

using Factory = std::function<std::unique_ptr<Sensor>()>;

// Wraps construction in a callable, so the static case table holds recipes, not drivers: a driver
// is built only when a test calls the factory, after that test has put its simulated chip on the
// bus.
template <typename Driver> Factory Make()
{
	return [] { return std::make_unique<Driver>(); };
}

// The lengths of temperatures and fans are expectations too: they must equal the driver's
// TemperatureCount() and FanCount().
struct ChipCase
{
	const char* name;
	ChipModel model;
	Factory create;
	std::vector<float> temperatures; // pinned on the chip, read back by the driver
	std::vector<int32> fans;
	// The complete trace of one Update(), compared as text, so an extra, missing or reordered
	// register access fails the case.
	const char* updateTraffic;
};

// Fan speeds that a divisor of 2 measures exactly (counts 150, 225, 250).
const ChipCase kChipCases[] = {
    {"W83781D",
     ChipModel::W83781D,
     Make<SensorW83781D>(),
     {41, 36.5f, 29.5f},
     {4500, 3000, 2700},
     "r27 b81 r50 r51 b82 r50 r51 b0 r47 b0 r47 b0 r4b r28 r29 r2a"},
    {"W83782D",
     ChipModel::W83782D,
     Make<SensorW83782D>(),
     {41, 36.5f, 29.5f},
     {4500, 3000, 2700},
     "r27 b81 r50 r51 b82 r50 r51 b0 r47 b0 r5d b0 r47 b0 r5d b0 r4b b0 r5d r28 r29 r2a"},
    {"W83697HF",
     ChipModel::W83697HF,
     Make<SensorW83697HF>(),
     {41, 36.5f},
     {4500, 3000, 2700},
     "r27 b81 r50 r51 b0 r47 b0 r5d b0 r47 b0 r5d b0 r4b b0 r5d r28 r29 r2a"},
    {"LM78",
     ChipModel::LM78,
     Make<SensorLM78>(),
     {41},
     {4500, 3000, 2700},
     "r27 r47 r47 r28 r29 r2a"},
    {"LM87",
     ChipModel::LM87,
     Make<SensorLM87>(),
     {41, 52},
     {4500, 3000},
     "r27 r26 r47 r47 r28 r29"},
    {"IT8705F",
     ChipModel::IT8705F,
     Make<SensorIT8705F>(),
     {41, 52, 33},
     {4500, 3000, 2700},
     "r29 r2a r2b rb rb rd re rf"},
};

// Members are built in declaration order: the recorder needs the chip, and the bus needs the
// recorder. Destruction runs in reverse, so the recorder leaves the bus first.
class ChipDriverTest : public ClockFixture, public testing::WithParamInterface<ChipCase>
{
protected:
	std::shared_ptr<SimulatedChip> mChip = std::make_shared<SimulatedChip>(GetParam().model, 7);
	std::shared_ptr<PortRecorder> mRecorder = std::make_shared<PortRecorder>(mChip);
	ScopedPortDevice mBus{mRecorder};
};

TEST_P(ChipDriverTest, ReportsWhatTheChipHolds)
{
	const ChipCase& testCase = GetParam();
	for (uint32 i = 0; i < testCase.temperatures.size(); i++)
		mChip->PinTemperature(i, testCase.temperatures[i]);
	for (uint32 fan = 0; fan < testCase.fans.size(); fan++)
		mChip->PinFanRpm(fan, testCase.fans[fan]);

	// Built after the pinning, so anything the constructor reads from the chip is already in
	// place.
	std::unique_ptr<Sensor> sensor = testCase.create();
	for (uint32 fan = 0; fan < sensor->FanCount(); fan++) {
		// A fan with a fixed divisor is skipped, yet its code is still checked below: the LM78's
		// third fan must report 1 by itself.
		if (sensor->IsFanDivisorSettable(fan))
			sensor->SetFanDivisor(fan, 1);
	}
	// Drops the traffic of construction and divisor setting, leaving just Update() in the trace.
	mRecorder->Clear();
	sensor->Update();

	EXPECT_EQ(register_trace(mRecorder->Accesses()), testCase.updateTraffic);
	// Fatal, because the loops below index the driver by the table's lengths.
	ASSERT_EQ(sensor->TemperatureCount(), testCase.temperatures.size());
	ASSERT_EQ(sensor->FanCount(), testCase.fans.size());
	// Exact comparison works because the pinned values are whole or half degrees, which a float
	// holds without rounding.
	for (uint32 i = 0; i < testCase.temperatures.size(); i++)
		EXPECT_EQ(sensor->Temperature(i), testCase.temperatures[i]) << "temperature " << i;
	for (uint32 fan = 0; fan < testCase.fans.size(); fan++) {
		EXPECT_EQ(sensor->FanDivisor(fan), 1) << "fan " << fan;
		// With divisor 2, a count of 150 gives 1350000 / (150 * 2) = 4500 RPM, with no remainder
		// to lose.
		EXPECT_EQ(sensor->FanSpeed(fan), testCase.fans[fan]) << "fan " << fan;
	}
}

// The name becomes the test's suffix, so it must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Chips, ChipDriverTest, testing::ValuesIn(kChipCases),
                         [](const testing::TestParamInfo<ChipCase>& info) {
	                         return std::string(info.param.name);
                         });

// precisions has one entry per temperature; settable and maxCodes have one per fan and must be
// equally long, since only the length of settable is checked.
struct Description
{
	Factory create;
	tSensorType type;
	const char* name;
	std::vector<int32> precisions;
	std::vector<bool> settable;
	std::vector<int32> maxCodes;
};

TEST(SensorDescriptions, EveryDriverDescribesItself)
{
	// Includes the Via82C686 driver, which has no row in kChipCases.
	const Description descriptions[] = {
	    {Make<SensorW83697HF>(),
	     ST_W83697HF,
	     "Winbond W83697HF",
	     {0, 1},
	     {true, true, true},
	     {7, 7, 7}},
	    {Make<SensorW83782D>(),
	     ST_W83782D,
	     "Winbond W83782D",
	     {0, 1, 1},
	     {true, true, true},
	     {7, 7, 7}},
	    {Make<SensorLM78>(),
	     ST_LM78,
	     "National Semiconductor LM78",
	     {0},
	     {true, true, false},
	     {3, 3, 1}},
	    {Make<SensorLM87>(), ST_LM87, "National Semiconductor LM87", {0, 0}, {true, true}, {3, 3}},
	    {Make<SensorExtVia82C686>(),
	     ST_ExtVia82C686,
	     "External Via82C686",
	     {1, 1, 1},
	     {false, false, false},
	     {0, 0, 0}},
	    {Make<SensorIT8705F>(),
	     ST_IT8705F,
	     "ITE IT8705F",
	     {0, 0, 0},
	     {true, true, false},
	     {7, 7, 1}},
	    {Make<SensorW83781D>(),
	     ST_W83781D,
	     "Winbond W83781D",
	     {0, 1, 1},
	     {true, true, true},
	     {3, 3, 3}},
	};
	ScopedVirtualClock clock;
	// One W83697HF serves all the drivers in turn, so what is checked here must not depend on the
	// matching chip answering.
	const ScopedPortDevice bus(std::make_shared<SimulatedChip>(ChipModel::W83697HF));
	const ScopedDeviceRoot devices("/nonexistent-calidra-device-root");
	for (const Description& description : descriptions) {
		SCOPED_TRACE(description.name);
		// Swallows what construction prints. The capture must end before the next round, as
		// googletest allows one stdout capture at a time.
		testing::internal::CaptureStdout();
		std::unique_ptr<Sensor> sensor = description.create();
		testing::internal::GetCapturedStdout();

		EXPECT_EQ(sensor->SensorType(), description.type);
		EXPECT_STREQ(sensor->SensorName(), description.name);
		ASSERT_EQ(sensor->TemperatureCount(), description.precisions.size());
		for (uint32 i = 0; i < sensor->TemperatureCount(); i++)
			EXPECT_EQ(sensor->TemperaturePrecision(i), description.precisions[i]) << i;
		ASSERT_EQ(sensor->FanCount(), description.settable.size());
		for (uint32 fan = 0; fan < sensor->FanCount(); fan++) {
			EXPECT_EQ(sensor->IsFanDivisorSettable(fan), description.settable[fan]) << fan;
			EXPECT_EQ(sensor->FanDivisorMax(fan), description.maxCodes[fan]) << fan;
		}
		// The settings of a freshly built driver, before anything changes them.
		EXPECT_TRUE(sensor->BusArbitration());
		EXPECT_FALSE(sensor->PrintDebug());
		EXPECT_EQ(sensor->AccessDelay(), 0u);
	}
}

// The description test above ends early on a failed assertion; the chip it
// installs and the device root it sets must not outlive it.
TEST(ChipDriverScopeTest, AFailedAssertionStillRestoresTheBusAndTheDeviceRoot)
{
	// Static because EXPECT_FATAL_FAILURE runs its statement inside another function, which cannot
	// reach this test's ordinary locals.
	static std::shared_ptr<PortDevice> sBusBefore;
	static std::string sRootBefore;
	sBusBefore = installed_port_device();
	sRootBefore = BPrivate::resolve_device_path("/dev/port");
	// The inner assertion fails on purpose: the new chip differs from the saved device. ASSERT_EQ
	// then returns early, and the scoped objects must restore both settings on that path.
	EXPECT_FATAL_FAILURE(
	    {
		    const ScopedPortDevice bus(std::make_shared<SimulatedChip>(ChipModel::W83697HF));
		    const ScopedDeviceRoot devices("/nonexistent-calidra-device-root");
		    ASSERT_EQ(installed_port_device(), sBusBefore) << "the chip is on the bus";
	    },
	    "the chip is on the bus");
	EXPECT_EQ(installed_port_device(), sBusBefore);
	EXPECT_EQ(BPrivate::resolve_device_path("/dev/port"), sRootBefore);
}

} // namespace
