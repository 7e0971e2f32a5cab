// Another machine's sensors through the whole program, against the real
// programs a fleet runs: Debian's node_exporter over a fake hwmon tree, and
// Debian's Prometheus scraping it every second. The tray, the popup and the
// VIA file show what the local path shows on the same tree; the far side
// going away makes the channels unavailable and its return brings them
// back; a far side that never answers holds up no tick.
#include <Board.h>
#include <Popup.h>
#include <SensorFilePublisher.h>

#include <DeskbarExecutable.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"
#include "FleetProcess.h"
#include "ItemFixture.h"
#include "ScopedDeviceRoot.h"
#include "TinyHttpServer.h"

namespace {

using BPrivate::Board;
using BPrivate::BoardEnvironment;
using BPrivate::make_board;
using testing::HasSubstr;

const BPoint kAwayFromItem(512, 384);
constexpr auto kPatience = std::chrono::seconds(60);

enum class Source { kNodeExporter, kPrometheus };

const char* source_name(Source source)
{
	return source == Source::kNodeExporter ? "NodeExporter" : "Prometheus";
}

std::string read_file(const std::string& path)
{
	std::ifstream file(path);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

// What the program shows of a board.
struct Shown
{
	std::vector<uint8> tray;
	std::vector<std::vector<std::string>> rows;
	std::string viaFile;
};

class RemoteBoardFixture : public ItemFixture
{
protected:
	void TearDown() override
	{
		StopHost();
		StopBoard();
		ItemFixture::TearDown();
	}

	// The board at the ports and the VIA file published from it, its
	// notices kept.
	void UseBoard(const std::string& option,
	              std::chrono::milliseconds deadline = BPrivate::RemoteSource::kDefaultDeadline)
	{
		BoardEnvironment environment;
		environment.hwmonRoot = sys.HwmonRoot();
		environment.requestDeadline = deadline;
		environment.remoteNotice = [this](const std::string& line) {
			std::lock_guard guard(mNoticeLock);
			mNotices.push_back(line);
		};
		std::string error;
		mBoard = make_board(option, environment, error);
		ASSERT_NE(mBoard.device, nullptr) << error;
		mBus.emplace(mBoard.device);
		mDevices.emplace(Directory() + "/dev");
		mPublisher = std::make_unique<BPrivate::SensorFilePublisher>(mBoard.hwmon, ViaPath());
		ASSERT_EQ(mPublisher->PublishNow(), B_OK);
	}

	void StopBoard()
	{
		if (mPublisher != nullptr)
			mPublisher->Stop();
		mPublisher.reset();
		if (mBoard.hwmon != nullptr)
			mBoard.hwmon->Stop();
		mBus.reset();
		mDevices.reset();
		mBoard = {};
	}

	std::string ViaPath() const { return Directory() + "/dev/misc/Via686"; }

	// The tray after a tick, the popup's rows and the VIA file.
	Shown Show()
	{
		Shown shown;
		BPrivate::DisplayServer::Default().MovePointer(kAwayFromItem);
		LoadItem();
		Tick();
		const auto snapshot = ItemSnapshot();
		if (snapshot == nullptr)
			return shown;
		const auto* bits = static_cast<const uint8*>(snapshot->Bits());
		shown.tray.assign(bits, bits + snapshot->BitsLength());
		MoveOntoItem();
		if (KalPopup* popup = Popup())
			shown.rows = PopupRows(popup, 2);
		shown.viaFile = read_file(ViaPath());
		BPrivate::DisplayServer::Default().MovePointer(kAwayFromItem);
		SettlePopups();
		StopHost();
		return shown;
	}

	void WriteDriverSettings()
	{
		BMessage settings;
		settings.AddInt32("SensorType", 0);
		for (int32 position : {3, 3, 1, 1})
			settings.AddInt32("TemperaturePosition", position);
		for (int32 divisor : {3, 3, 4, 3})
			settings.AddInt32("FanDivisor", divisor);
		WriteSettings(settings);
	}

	// Ticks, each followed by a round of the reader, until `done` holds;
	// false when it never does within kPatience.
	template <typename Condition> bool TickUntil(Condition done)
	{
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < giveUp) {
			const uint64 rounds = mBoard.hwmon->Reader().Rounds();
			Tick();
			if (!mBoard.hwmon->Reader().WaitForRounds(rounds + 1))
				return false;
			if (done())
				return true;
			std::this_thread::sleep_for(std::chrono::milliseconds(100));
		}
		return false;
	}

	bool AllUnavailable() const
	{
		for (int32 slot = 0; slot < 4; slot++) {
			if (mBoard.hwmon->Temperature(slot) || mBoard.hwmon->FanRpm(slot))
				return false;
		}
		return true;
	}

	std::vector<std::string> Notices()
	{
		std::lock_guard guard(mNoticeLock);
		return mNotices;
	}

	FakeSysfs sys;
	Board mBoard;

private:
	std::optional<ScopedPortDevice> mBus;
	std::optional<ScopedDeviceRoot> mDevices;
	std::unique_ptr<BPrivate::SensorFilePublisher> mPublisher;
	std::mutex mNoticeLock;
	std::vector<std::string> mNotices;
};

// A far side, the machine it reports on, and the popup's rows (label and
// value) that machine's readings give.
struct FleetCase
{
	Source source;
	const char* machine;
	std::vector<FakeChip> (*chips)();
	std::vector<std::vector<std::string>> rows;
};

void PrintTo(const FleetCase& fleet, std::ostream* out)
{
	*out << source_name(fleet.source) << " of " << fleet.machine;
}

std::string case_name(const testing::TestParamInfo<FleetCase>& info)
{
	return std::string(source_name(info.param.source)) + info.param.machine;
}

const std::vector<std::vector<std::string>> kIntelRows = {{"Temp. 1", "45.0\xC2\xB0"},
                                                          {"Temp. 2", "34.0\xC2\xB0"},
                                                          {"Fan 1", "1.21k"},
                                                          {"Fan 2", "0.85k"},
                                                          {"Fan 3", "0.65k"}};
// The embedded controller's fan alone, at divisor 8: a count of 58; the
// chip's other fans have nothing behind them.
const std::vector<std::vector<std::string>> kLaptopRows = {{"Temp. 1", "52.0\xC2\xB0"},
                                                           {"Temp. 2", "48.0\xC2\xB0"},
                                                           {"Fan 1", "2.91k"},
                                                           {"Fan 2", "0.00k"},
                                                           {"Fan 3", "0.00k"}};

class RemoteItemTest : public RemoteBoardFixture, public testing::WithParamInterface<FleetCase>
{
protected:
	void SetUp() override
	{
		std::string missing = missing_program(kNodeExporter, "prometheus-node-exporter");
		if (missing.empty() && GetParam().source == Source::kPrometheus)
			missing = missing_program(kPrometheus, "prometheus");
		if (!missing.empty()) {
			if (running_in_ci())
				FAIL() << "the fleet test " << missing << ", and CI must run it";
			GTEST_SKIP() << "the fleet test " << missing;
		}
		sys.Add(GetParam().chips());
		ASSERT_TRUE(mExporter.StartNodeExporter(sys.Root(), Directory())) << mExporter.Output();
		if (GetParam().source == Source::kPrometheus) {
			ASSERT_TRUE(mPrometheus.StartPrometheus(mExporter.Address(), Directory()))
			    << mPrometheus.Output();
		}
	}

	void TearDown() override
	{
		RemoteBoardFixture::TearDown();
		mPrometheus.Stop();
		mExporter.Stop();
	}

	std::string RemoteBoard() const
	{
		if (GetParam().source == Source::kNodeExporter)
			return "remote:" + mExporter.Url("/metrics");
		// Ten scrapes' worth: a loaded machine may scrape late, and a first
		// answer with no samples would show nothing.
		return "prometheus:" + mPrometheus.Url() + ",instance=" + mExporter.Address() +
		       ",max-age=10";
	}

	std::string SourceName() const
	{
		if (GetParam().source == Source::kNodeExporter)
			return mExporter.Url("/metrics");
		return "instance " + mExporter.Address() + " of " + mPrometheus.Url();
	}

	// The tray, the popup and the VIA file of the remote board are those of
	// the local path on the same tree.
	void ExpectWhatTheLocalPathShows()
	{
		WriteDriverSettings();
		UseBoard("hwmon");
		const std::string localSlots = mBoard.hwmon->Describe();
		const Shown local = Show();
		StopBoard();

		UseBoard(RemoteBoard());
		ASSERT_EQ(mBoard.notices.size(), 1u);
		EXPECT_EQ(mBoard.notices[0], "sensors of " + SourceName() + ": " + localSlots);
		const Shown remote = Show();
		EXPECT_FALSE(remote.tray.empty());
		EXPECT_TRUE(remote.tray == local.tray) << "the tray's pixels differ";
		EXPECT_EQ(remote.rows, local.rows);
		EXPECT_EQ(remote.viaFile, local.viaFile);
		EXPECT_EQ(remote.rows, GetParam().rows);
		EXPECT_EQ(Notices(), std::vector<std::string>());
	}

	FleetProcess mExporter;
	FleetProcess mPrometheus;
};

TEST_P(RemoteItemTest, TheTrayThePopupAndTheViaFileShowWhatTheLocalPathShows)
{
	ExpectWhatTheLocalPathShows();
}

TEST_P(RemoteItemTest, TheChannelsGoWithTheExporterAndComeBackWithIt)
{
	UseBoard(RemoteBoard());
	LoadItem();
	Tick();
	ASSERT_EQ(mBoard.hwmon->Temperature(0), 45.0f);

	mExporter.Stop();
	EXPECT_TRUE(TickUntil([&] { return AllUnavailable(); }));
	ASSERT_TRUE(mExporter.StartNodeExporter(sys.Root(), Directory())) << mExporter.Output();
	EXPECT_TRUE(TickUntil([&] { return mBoard.hwmon->Temperature(0) == 45.0f; }));
	EXPECT_EQ(mBoard.hwmon->FanRpm(0), 1200);

	const std::vector<std::string> notices = Notices();
	ASSERT_EQ(notices.size(), 2u) << testing::PrintToString(notices);
	EXPECT_THAT(notices[0], HasSubstr("sensors of " + SourceName() + " unavailable: "));
	EXPECT_EQ(notices[1], "sensors of " + SourceName() + " are back");
}

TEST_P(RemoteItemTest, ListSensorsShowsTheBoardsChannels)
{
	const std::string board = RemoteBoard();
	std::string output;
	ASSERT_TRUE(ChildProcess::Run({kDeskbarExecutable, "--list-sensors", "--board", board},
	                              ChildProcess::EnvironmentWith({}), &output))
	    << output;
	// By the chip's device, then as the local list orders a chip's channels.
	EXPECT_EQ(output, "Sensors in " + SourceName() + "; pin a slot to a channel with --board " +
	                      board +
	                      ",temp0=ID,fan0=ID\n"
	                      "SLOT   READING      ID\n"
	                      "temp3  38.9 °C      nvme/Composite@nvme_nvme0\n"
	                      "-      36.9 °C      nvme/Sensor 1@nvme_nvme0\n"
	                      "temp0  45.0 °C      coretemp/Package id 0@platform_coretemp_0\n"
	                      "-      43.0 °C      coretemp/Core 0@platform_coretemp_0\n"
	                      "-      44.0 °C      coretemp/Core 1@platform_coretemp_0\n"
	                      "temp1  34.0 °C      nct6798/SYSTIN@platform_nct6775_656\n"
	                      "-      40.5 °C      nct6798/CPUTIN@platform_nct6775_656\n"
	                      "temp2  31.5 °C      nct6798/AUXTIN0@platform_nct6775_656\n"
	                      "-      dropped      nct6798/PCH_CHIP_TEMP@platform_nct6775_656 (at or "
	                      "below 0 °C inside the machine)\n"
	                      "fan1   850 RPM      nct6798/fan1@platform_nct6775_656\n"
	                      "fan0   1200 RPM     nct6798/fan2@platform_nct6775_656\n"
	                      "fan2   650 RPM      nct6798/fan3@platform_nct6775_656\n");
	if (GetParam().source != Source::kPrometheus)
		return;
	ASSERT_TRUE(ChildProcess::Run(
	    {kDeskbarExecutable, "--list-sensors", "--board", "prometheus:" + mPrometheus.Url()},
	    ChildProcess::EnvironmentWith({}), &output))
	    << output;
	EXPECT_EQ(output, "Instances of " + mPrometheus.Url() +
	                      " with hwmon series; choose one with --board prometheus:" +
	                      mPrometheus.Url() + ",instance=NAME\n" + mExporter.Address() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Fleet, RemoteItemTest,
                         testing::Values(FleetCase{Source::kNodeExporter, "Intel",
                                                   [] { return intel_desktop(); }, kIntelRows},
                                         FleetCase{Source::kPrometheus, "Intel",
                                                   [] { return intel_desktop(); }, kIntelRows}),
                         case_name);

// Another machine's chips: an unlabelled thermal zone below a class device,
// and a fan of its own chip.
class RemoteMachineTest : public RemoteItemTest
{
};

TEST_P(RemoteMachineTest, TheTrayThePopupAndTheViaFileShowWhatTheLocalPathShows)
{
	ExpectWhatTheLocalPathShows();
}

INSTANTIATE_TEST_SUITE_P(
    Fleet, RemoteMachineTest,
    testing::Values(FleetCase{Source::kNodeExporter, "Laptop", laptop, kLaptopRows},
                    FleetCase{Source::kPrometheus, "Laptop", laptop, kLaptopRows}),
    case_name);

class SilentFarSideTest : public RemoteBoardFixture
{
protected:
	void TearDown() override
	{
		// Its held connection goes first, so the reader's fetch ends.
		mServer.reset();
		RemoteBoardFixture::TearDown();
	}

	std::optional<TinyHttpServer> mServer;
};

// The far side answers the board's first two fetches, then accepts and
// never answers. The ticks go on while that fetch is held, and once the
// last readings are three periods old the tray no longer shows them.
TEST_F(SilentFarSideTest, AServerThatNeverAnswersDelaysNoTick)
{
	mServer.emplace([](const TinyHttpServer::Request& request) {
		if (request.number >= 2)
			return TinyHttpServer::Reply::Never();
		return TinyHttpServer::Reply::Ok(
		    "node_hwmon_chip_names{chip=\"platform_coretemp_0\",chip_name=\"coretemp\"} 1\n"
		    "node_hwmon_sensor_label{chip=\"platform_coretemp_0\",label=\"Package id 0\","
		    "sensor=\"temp1\"} 1\n"
		    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 45\n");
	});
	// Longer than the whole test could take.
	UseBoard("remote:" + mServer->Url(), std::chrono::minutes(10));
	LoadItem();
	EXPECT_EQ(mBoard.hwmon->Temperature(0), 45.0f);
	Tick();
	ASSERT_TRUE(mServer->WaitForRequests(3));
	const uint64 rounds = mBoard.hwmon->Reader().Rounds();

	Tick(3);
	EXPECT_EQ(mBoard.hwmon->Reader().Rounds(), rounds) << "the held fetch has ended";
	EXPECT_EQ(mServer->Heads().size(), 3u);
	EXPECT_EQ(mBoard.hwmon->Temperature(0), std::nullopt);
}

// The far side is down while the board starts, as a NAS still booting is:
// once it answers, its channels fill the slots, and the host says so.
TEST_F(SilentFarSideTest, AMachineDownAtTheStartIsShownOnceItAnswers)
{
	std::atomic<bool> up = false;
	mServer.emplace([&](const TinyHttpServer::Request&) {
		if (!up)
			return TinyHttpServer::Reply::Status("503 Service Unavailable", "");
		return TinyHttpServer::Reply::Ok(
		    "node_hwmon_chip_names{chip=\"platform_coretemp_0\",chip_name=\"coretemp\"} 1\n"
		    "node_hwmon_sensor_label{chip=\"platform_coretemp_0\",label=\"Package id 0\","
		    "sensor=\"temp1\"} 1\n"
		    "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp1\"} 45\n");
	});
	UseBoard("remote:" + mServer->Url());
	EXPECT_EQ(mBoard.notices, std::vector<std::string>{"no sensor of " + mServer->Url() +
	                                                   " fills a slot: every slot reads as "
	                                                   "unconnected"});
	LoadItem();
	Tick();
	EXPECT_EQ(mBoard.hwmon->Temperature(0), std::nullopt);

	up = true;
	EXPECT_TRUE(TickUntil([&] { return mBoard.hwmon->Temperature(0) == 45.0f; }));
	EXPECT_EQ(Notices(),
	          (std::vector<std::string>{"sensors of " + mServer->Url() + " unavailable: HTTP 503",
	                                    "sensors of " + mServer->Url() +
	                                        ": temp0 = coretemp \"Package id 0\""}));
}

} // namespace
