// The external driver reads "/dev/misc/Via686", here a plain file under a
// temporary device root.
#include <SensorExternalVia82C686.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <ClockFixture.h>
#include <ScopedDeviceRoot.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

namespace {

constexpr char kNotFoundLine[] = "SensorFile not found, or error during initialization.\n";
constexpr char kOkLine[] = "SensorFile is OK\n";

class SensorExtVia82C686Test : public ClockFixture
{
protected:
	void SetUp() override { std::filesystem::create_directories(mRoot / "misc"); }

	void Publish(const std::string& text)
	{
		std::ofstream(mRoot / "misc/Via686", std::ios::binary | std::ios::trunc) << text;
	}

	// Constructs the driver, which reads once, and keeps what it printed.
	std::unique_ptr<SensorExtVia82C686> Construct(std::string& printed)
	{
		testing::internal::CaptureStdout();
		auto sensor = std::make_unique<SensorExtVia82C686>();
		printed = testing::internal::GetCapturedStdout();
		return sensor;
	}

	static std::string UpdatePrinting(Sensor& sensor)
	{
		testing::internal::CaptureStdout();
		sensor.Update();
		return testing::internal::GetCapturedStdout();
	}

	static void ExpectReadings(const Sensor& sensor, const float (&temperatures)[3],
	                           const int32 (&fans)[3])
	{
		for (uint32 i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(sensor.Temperature(i), temperatures[i]);
			EXPECT_EQ(sensor.FanSpeed(i), fans[i]);
		}
	}

	ScratchDirectory mRoot{"calidra-via686"};
	ScopedDeviceRoot mDevices{mRoot.Path()};
};

TEST_F(SensorExtVia82C686Test, ReadsThePublishedTextAtEveryUpdate)
{
	Publish("CPU temperature: 47.5 deg\nCPU fan: 4560 rpm\n");
	std::string printed;
	auto sensor = Construct(printed);
	EXPECT_EQ(printed, kOkLine);
	ExpectReadings(*sensor, {47.5f, 0, 0}, {0, 4560, 0});

	Publish("Mainboard temperature: 31.5 deg\nCPU temperature: 52 deg\nPower fan: 2100 rpm\n");
	EXPECT_EQ(UpdatePrinting(*sensor), kOkLine);
	ExpectReadings(*sensor, {52, 31.5f, 0}, {0, 0, 2100});
}

TEST_F(SensorExtVia82C686Test, UnreadableNumberKeepsThePreviousValueAndReadsZeroAtFirst)
{
	Publish("CPU temperature: 40 deg\nMainboard temperature: n/a\n");
	std::string printed;
	auto sensor = Construct(printed);
	EXPECT_EQ(sensor->Temperature(1), 0.0f);

	Publish("CPU temperature: 40 deg\nMainboard temperature: 33.5 deg\n");
	sensor->Update();
	Publish("CPU temperature: 41 deg\nMainboard temperature: n/a\n");
	sensor->Update();
	EXPECT_EQ(sensor->Temperature(0), 41.0f);
	EXPECT_EQ(sensor->Temperature(1), 33.5f);
}

// Only the first 256 bytes are read: a label there is found, even as the
// text's last bytes, and one behind them is missing.
TEST_F(SensorExtVia82C686Test, ReadsTheFirst256BytesOnly)
{
	struct
	{
		size_t padding;
		int32 fan;
	} const cases[] = {
	    {256 - 13, 4560}, // "CPU fan: 4560" ends at byte 256
	    {256 - 12, 456},
	    {256 - 8, 0}, // the label's colon is byte 257
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.padding);
		Publish(std::string(testCase.padding, '.') + "CPU fan: 4560 rpm\n");
		std::string printed;
		auto sensor = Construct(printed);
		EXPECT_EQ(sensor->FanSpeed(1), testCase.fan);
	}
}

TEST_F(SensorExtVia82C686Test, MissingFileReportsAtEveryUpdateAndReadsZero)
{
	std::string printed;
	auto sensor = Construct(printed);
	EXPECT_EQ(printed, kNotFoundLine);
	ExpectReadings(*sensor, {0, 0, 0}, {0, 0, 0});
	EXPECT_EQ(sensor->TemperatureCount(), 3u);
	EXPECT_EQ(sensor->FanCount(), 3u);

	// Opened once: a file published later is not seen by this driver.
	Publish("CPU temperature: 47.5 deg\n");
	EXPECT_EQ(UpdatePrinting(*sensor), kNotFoundLine);
	EXPECT_EQ(sensor->Temperature(0), 0.0f);

	auto reselected = Construct(printed);
	EXPECT_EQ(printed, kOkLine);
	EXPECT_EQ(reselected->Temperature(0), 47.5f);
}

} // namespace
