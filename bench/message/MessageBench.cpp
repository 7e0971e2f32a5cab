// Flattening and unflattening a message shaped like the settings file: six
// single values, five four-entry temperature arrays, four four-entry fan
// arrays and three colours.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <DataIO.h>
#include <Message.h>

namespace {

struct Colour
{
	uint8 red, green, blue, alpha;
};

BMessage settings_message()
{
	const char* const temperatureLabels[] = {"Temp. 1", "Temp. 2", "Temp. 3", "Temp. 4"};
	const char* const fanLabels[] = {"Fan 1", "Fan 2", "Fan 3", "Fan 4"};
	const int32 warn[] = {39, 50, 50, 50};
	const int32 danger[] = {41, 60, 60, 60};
	const int32 temperaturePosition[] = {0, 0, 1, 1};

	BMessage message(0);
	message.AddInt32("SensorType", 0);
	message.AddBool("DeskbarLocationOverride", false);
	message.AddInt32("DeskbarLocation", 3);
	message.AddBool("BusArbitration", false);
	message.AddBool("PrintDebugMessages", false);
	message.AddInt32("MinMaxAutoResetTime", 0);
	for (int i = 0; i < 4; i++) {
		message.AddString("TemperatureLabel", temperatureLabels[i]);
		message.AddInt32("TemperaturePosition", temperaturePosition[i]);
		message.AddInt32("TempWarnLevel", warn[i]);
		message.AddInt32("TempDangerLevel", danger[i]);
		message.AddBool("TempShowExtPrecision", true);
	}
	for (int i = 0; i < 4; i++) {
		message.AddString("FanLabel", fanLabels[i]);
		message.AddInt32("FanPosition", 1);
		message.AddInt32("FanDivisor", 2);
		message.AddDouble("FanDisplayModifier", 1.0);
	}
	const Colour normal = {0, 0, 230, 0};
	const Colour warnColour = {250, 250, 0, 0};
	const Colour dangerColour = {250, 0, 0, 0};
	message.AddData("ColorNormal", B_RGB_COLOR_TYPE, &normal, sizeof(normal), true, 1);
	message.AddData("ColorWarn", B_RGB_COLOR_TYPE, &warnColour, sizeof(warnColour), true, 1);
	message.AddData("ColorDanger", B_RGB_COLOR_TYPE, &dangerColour, sizeof(dangerColour), true, 1);
	return message;
}

void BM_FlattenSettings(benchmark::State& state)
{
	const BMessage message = settings_message();
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	for (auto _ : state) {
		benchmark::DoNotOptimize(message.Flatten(buffer.data(), buffer.size()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_FlattenSettings);

void BM_UnflattenSettings(benchmark::State& state)
{
	const BMessage message = settings_message();
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	message.Flatten(buffer.data(), buffer.size());
	for (auto _ : state) {
		BMemoryIO stream(buffer.data(), buffer.size());
		BMessage copy;
		benchmark::DoNotOptimize(copy.Unflatten(&stream));
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_UnflattenSettings);

// What one save and the next load cost together, as the settings file sees
// them: built, flattened into a stream, read back.
void BM_SettingsSaveAndLoad(benchmark::State& state)
{
	for (auto _ : state) {
		const BMessage message = settings_message();
		BMallocIO stream;
		message.Flatten(&stream);
		stream.Seek(0, SEEK_SET);
		BMessage copy;
		benchmark::DoNotOptimize(copy.Unflatten(&stream));
	}
}
BENCHMARK(BM_SettingsSaveAndLoad);

// A file of many fields, each of its own name, as a hostile settings file
// holds them: reading it must cost the same for every field, however many
// came before.
void BM_UnflattenManyFields(benchmark::State& state)
{
	const int64_t fieldCount = state.range(0);
	BMessage message(0);
	for (int64_t i = 0; i < fieldCount; i++)
		message.AddInt32(("unknown" + std::to_string(i)).c_str(), static_cast<int32>(i));
	std::vector<char> buffer(static_cast<size_t>(message.FlattenedSize()));
	message.Flatten(buffer.data(), buffer.size());
	for (auto _ : state) {
		BMemoryIO stream(buffer.data(), buffer.size());
		BMessage copy;
		benchmark::DoNotOptimize(copy.Unflatten(&stream));
	}
	state.SetItemsProcessed(state.iterations() * fieldCount);
	state.SetComplexityN(fieldCount);
}
BENCHMARK(BM_UnflattenManyFields)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
