// What one register access costs on the simulated chips, bare and recorded,
// what reading a board option costs, what one look at a machine's hwmon
// tree costs: finding its channels, one round of reading them beside the
// floor of opening, reading and closing the same files, a round of the
// reading thread, and the tick; and
// what another machine's round costs: parsing a whole node_exporter answer,
// and fetching one over loopback into channel values.
#include <memory>
#include <string>
#include <vector>

#include <Board.h>
#include <Clock.h>
#include <ExpositionText.h>
#include <HwmonReader.h>
#include <HwmonSeries.h>
#include <HwmonTree.h>
#include <PortRecorder.h>
#include <RemoteSensors.h>
#include <SimulatedChip.h>
#include <benchmark/benchmark.h>

#include "FakeHwmon.h"
#include "TinyHttpServer.h"

namespace {

using BPrivate::ChipModel;
using BPrivate::HwmonReader;
using BPrivate::make_board_device;
using BPrivate::PortDevice;
using BPrivate::PortRecorder;
using BPrivate::scan_hwmon_tree;
using BPrivate::SimulatedChip;

constexpr uint16 kIndexPort = 0x295;
constexpr uint16 kDataPort = 0x296;
constexpr size_t kRecorderLimit = 1 << 16;

uint8 read_register(PortDevice& device, uint8 reg)
{
	device.WritePort(kIndexPort, reg);
	return device.ReadPort(kDataPort);
}

// A plain register, then a drifting banked temperature and a fan count.
void BM_RegisterRead(benchmark::State& state, uint8 bank, uint8 reg)
{
	SimulatedChip chip(ChipModel::W83782D, 3);
	chip.WritePort(kIndexPort, 0x4E);
	chip.WritePort(kDataPort, bank);
	for (auto _ : state)
		benchmark::DoNotOptimize(read_register(chip, reg));
}
BENCHMARK_CAPTURE(BM_RegisterRead, divisors, 0, 0x47);
BENCHMARK_CAPTURE(BM_RegisterRead, banked_temperature, 1, 0x50);
BENCHMARK_CAPTURE(BM_RegisterRead, fan_count, 0, 0x28);

void BM_RecordedRegisterRead(benchmark::State& state)
{
	PortRecorder recorder(std::make_shared<SimulatedChip>(ChipModel::W83697HF));
	for (auto _ : state) {
		benchmark::DoNotOptimize(read_register(recorder, 0x27));
		if (recorder.Accesses().size() >= kRecorderLimit)
			recorder.Clear();
	}
}
BENCHMARK(BM_RecordedRegisterRead);

void BM_MakeBoardDevice(benchmark::State& state)
{
	const std::string board = "sim:w83782d,temp0=41,temp1=45.5,fan0=4500,fan2=2700,seed=9";
	std::string error;
	for (auto _ : state)
		benchmark::DoNotOptimize(make_board_device(board, error));
}
BENCHMARK(BM_MakeBoardDevice);

// The Intel desktop: coretemp, nct6798 and nvme, 12 channels.
void BM_HwmonTreeScan(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(intel_desktop());
	for (auto _ : state)
		benchmark::DoNotOptimize(scan_hwmon_tree(sys.HwmonRoot()));
}
BENCHMARK(BM_HwmonTreeScan)->Unit(benchmark::kMicrosecond);

// Every attribute through the reader's helper thread, with its deadline.
// The drive's sensor is read at most once a minute, so the rounds after the
// first keep its reading, as they do in use.
void BM_HwmonReaderRound(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(intel_desktop());
	HwmonReader reader(scan_hwmon_tree(sys.HwmonRoot()));
	for (auto _ : state)
		reader.ReadAll();
	state.counters["channels"] = static_cast<double>(reader.Channels().size());
}
BENCHMARK(BM_HwmonReaderRound)->Unit(benchmark::kMicrosecond);

// A board chip with `count` temperatures, as a tree to read in rounds.
FakeChip wide_chip(int32 count)
{
	FakeChip chip{.number = 0, .device = "platform/nct6775.656", .name = "nct6798"};
	for (int32 i = 1; i <= count; i++)
		chip.attributes.emplace_back("temp" + std::to_string(i) + "_input",
		                             std::to_string(30000 + i * 100));
	return chip;
}

// One round of the reader over every channel of the tree, against the
// floor: a plain loop that opens, reads and closes the same files.
void BM_HwmonRoundOfChannels(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(wide_chip(static_cast<int32>(state.range(0))));
	HwmonReader reader(scan_hwmon_tree(sys.HwmonRoot()));
	for (auto _ : state)
		reader.ReadAll();
	state.counters["per_channel_us"] =
	    benchmark::Counter(static_cast<double>(state.iterations() * reader.Channels().size()),
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HwmonRoundOfChannels)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One round of the reading thread over every channel of the tree, as the
// host's rounds go: the worker woken by the (virtual) clock reads the round
// on its own thread, judges and keeps it. Each iteration also pays the two
// hand-offs between the benchmark's thread and the worker's.
void BM_HwmonThreadRoundOfChannels(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(wide_chip(static_cast<int32>(state.range(0))));
	BPrivate::VirtualClock clock;
	BPrivate::Clock* const previous = BPrivate::set_process_clock(&clock);
	{
		HwmonReader reader(scan_hwmon_tree(sys.HwmonRoot()));
		reader.Start();
		uint64 rounds = 1;
		reader.WaitForRounds(rounds);
		for (auto _ : state) {
			clock.Advance(HwmonReader::kPeriod);
			reader.WaitForRounds(++rounds);
		}
		reader.Stop();
		state.counters["per_channel_us"] =
		    benchmark::Counter(static_cast<double>(state.iterations() * reader.Channels().size()),
		                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	}
	BPrivate::set_process_clock(previous);
}
BENCHMARK(BM_HwmonThreadRoundOfChannels)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_OpenReadCloseFloor(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(wide_chip(static_cast<int32>(state.range(0))));
	std::vector<std::string> paths;
	for (const BPrivate::HwmonChannel& channel : scan_hwmon_tree(sys.HwmonRoot()))
		paths.push_back(channel.inputPath);
	char buffer[64];
	for (auto _ : state) {
		for (const std::string& path : paths) {
			const int file = open(path.c_str(), O_RDONLY);
			benchmark::DoNotOptimize(read(file, buffer, sizeof(buffer)));
			close(file);
		}
	}
	state.counters["per_channel_us"] =
	    benchmark::Counter(static_cast<double>(state.iterations() * paths.size()),
	                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpenReadCloseFloor)
    ->Arg(10)
    ->Arg(50)
    ->Arg(200)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The tick on the hwmon board: a W83697HF driver's register reads of the
// three temperatures and three fans, on a chip that follows the Intel
// desktop's readings.
void BM_HwmonBoardTick(benchmark::State& state)
{
	FakeSysfs sys;
	sys.Add(intel_desktop());
	std::string error;
	BPrivate::BoardEnvironment environment;
	environment.hwmonRoot = sys.HwmonRoot();
	BPrivate::Board board = BPrivate::make_board("hwmon", environment, error);
	constexpr uint8 kTickRegisters[] = {0x27, 0x28, 0x29, 0x2A, 0x47};
	for (auto _ : state) {
		for (uint8 reg : kTickRegisters)
			benchmark::DoNotOptimize(read_register(*board.device, reg));
		board.device->WritePort(kIndexPort, 0x4E);
		board.device->WritePort(kDataPort, 1);
		benchmark::DoNotOptimize(read_register(*board.device, 0x50));
		benchmark::DoNotOptimize(read_register(*board.device, 0x51));
		board.device->WritePort(kIndexPort, 0x4E);
		board.device->WritePort(kDataPort, 0);
	}
	board.hwmon->Stop();
}
BENCHMARK(BM_HwmonBoardTick)->Unit(benchmark::kMicrosecond);

// A node_exporter with its default collectors answers some 2000 samples;
// 12 of them are hwmon readings.
std::string node_exporter_answer()
{
	constexpr int kOtherSamples = 2000;
	std::string text =
	    "# HELP node_hwmon_chip_names Annotation metric for human-readable chip names\n"
	    "# TYPE node_hwmon_chip_names gauge\n"
	    "node_hwmon_chip_names{chip=\"platform_coretemp_0\",chip_name=\"coretemp\"} 1\n"
	    "node_hwmon_chip_names{chip=\"platform_nct6775_656\",chip_name=\"nct6798\"} 1\n"
	    "node_hwmon_sensor_label{chip=\"platform_coretemp_0\",label=\"Package id 0\","
	    "sensor=\"temp1\"} 1\n";
	for (int i = 1; i <= 8; i++)
		text += "node_hwmon_temp_celsius{chip=\"platform_coretemp_0\",sensor=\"temp" +
		        std::to_string(i) + "\"} 4" + std::to_string(i) + ".5\n";
	for (int i = 1; i <= 4; i++)
		text += "node_hwmon_fan_rpm{chip=\"platform_nct6775_656\",sensor=\"fan" +
		        std::to_string(i) + "\"} 1" + std::to_string(i) + "00\n";
	for (int i = 0; i < kOtherSamples; i++) {
		if (i % 10 == 0)
			text += "# HELP node_other_" + std::to_string(i) + " Something else.\n";
		text += "node_network_receive_bytes_total{device=\"eth" + std::to_string(i) +
		        "\"} 1.234567e+09\n";
	}
	return text;
}

void BM_ExpositionParse(benchmark::State& state)
{
	const std::string text = node_exporter_answer();
	std::vector<BPrivate::MetricSample> samples;
	std::string error;
	for (auto _ : state) {
		benchmark::DoNotOptimize(BPrivate::parse_exposition_text(text, samples, error));
		benchmark::DoNotOptimize(BPrivate::hwmon_values_of(samples));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpositionParse)->Unit(benchmark::kMicrosecond);

// One round's fetch from a server on 127.0.0.1, on a kept connection.
void BM_RemoteRound(benchmark::State& state)
{
	const std::string text = node_exporter_answer();
	TinyHttpServer server(
	    [&](const TinyHttpServer::Request&) { return TinyHttpServer::Reply::Ok(text); });
	BPrivate::RemoteSource source;
	source.url = server.Url();
	BPrivate::RemoteSensors sensors(source, [](const std::string&) {});
	for (auto _ : state)
		benchmark::DoNotOptimize(sensors.Fetch());
}
BENCHMARK(BM_RemoteRound)->Unit(benchmark::kMicrosecond);

} // namespace
