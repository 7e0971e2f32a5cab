// What showing windows on a desktop costs a host at start: loading the SDL
// backend's module (once per process, so measured once), and opening and
// closing SDL on the display $DISPLAY names (skipped without one).
#include <DisplayBackend.h>
#include <DisplayServer.h>
#include <SdlBackendModule.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using BPrivate::DisplayBackend;
using BPrivate::DisplayServer;
using BPrivate::SdlBackendModule;

namespace {

// Runs first, in a process that has not loaded the module yet.
void BM_LoadSdlModule(benchmark::State& state)
{
	for (auto _ : state) {
		std::string error;
		if (SdlBackendModule::Default().Load(&error) != B_OK)
			state.SkipWithError(error.c_str());
	}
}
BENCHMARK(BM_LoadSdlModule)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseDesktop(benchmark::State& state)
{
	const char* display = getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0') {
		state.SkipWithError("no $DISPLAY to open");
		return;
	}
	std::string error;
	if (SdlBackendModule::Default().Load(&error) != B_OK) {
		state.SkipWithError(error.c_str());
		return;
	}
	DisplayServer server;
	for (auto _ : state) {
		std::unique_ptr<DisplayBackend> backend =
		    SdlBackendModule::Default().CreateBackend(server, 1, &error);
		if (!backend) {
			state.SkipWithError(error.c_str());
			break;
		}
	}
}
BENCHMARK(BM_OpenAndCloseDesktop)->Unit(benchmark::kMillisecond);

} // namespace
