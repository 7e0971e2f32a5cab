// The settings message through the codec, and the settings file loaded and
// saved, in a scratch settings directory.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <Message.h>

#include "Prefs.h"

#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

namespace {

class ScratchSettings
{
public:
	ScratchSettings()
	{
		// One save gives the file every later load reads.
		Prefs prefs;
	}

	std::string FileBytes() const
	{
		std::ifstream in(mScratch / "Calidra", std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	ScratchDirectory mScratch{"calidra-prefs-bench"};
	ScopedEnvironment mConfig{"XDG_CONFIG_HOME", mScratch.Path().c_str()};
};

void BM_SettingsMessageFlattenUnflatten(benchmark::State& state)
{
	ScratchSettings scratch;
	std::string bytes = scratch.FileBytes();
	BMessage settings;
	if (settings.Unflatten(bytes.data()) != B_OK) {
		state.SkipWithError("the saved settings do not unflatten");
		return;
	}
	ssize_t size = settings.FlattenedSize();
	std::string buffer(size, '\0');

	for (auto _ : state) {
		settings.Flatten(buffer.data(), size);
		BMessage copy;
		benchmark::DoNotOptimize(copy.Unflatten(buffer.data()));
	}
	state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_SettingsMessageFlattenUnflatten);

void BM_PrefsLoad(benchmark::State& state)
{
	ScratchSettings scratch;
	for (auto _ : state) {
		auto prefs = std::make_unique<Prefs>();
		benchmark::DoNotOptimize(prefs->sensorType);
		state.PauseTiming();
		prefs.reset();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_PrefsLoad)->UseRealTime();

// Dominated by flushing the file to the disk before the rename.
void BM_PrefsSave(benchmark::State& state)
{
	ScratchSettings scratch;
	for (auto _ : state) {
		state.PauseTiming();
		auto prefs = std::make_unique<Prefs>();
		state.ResumeTiming();
		prefs.reset();
	}
}
BENCHMARK(BM_PrefsSave)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
