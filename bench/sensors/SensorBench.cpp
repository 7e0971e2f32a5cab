// Cost of the drivers' work per display refresh, on simulated chips that
// answer at once.
#include <memory>

#include <PortDevice.h>
#include <SimulatedChip.h>
#include <benchmark/benchmark.h>

#include <SensorIT8705F.h>
#include <SensorLM78.h>
#include <SensorLM87.h>
#include <SensorW83697HF.h>
#include <SensorW83781D.h>
#include <SensorW83782D.h>

#include <ScopedPortDevice.h>

namespace {

using BPrivate::ChipModel;
using BPrivate::SimulatedChip;

// Gives every driver the same creation signature, so an instantiation can be passed as the plain
// function pointer BM_Update takes.
template <typename Driver> std::unique_ptr<Sensor> Make()
{
	return std::make_unique<Driver>();
}

void BM_Update(benchmark::State& state, ChipModel model, std::unique_ptr<Sensor> (*create)())
{
	ScopedPortDevice chip(std::make_shared<SimulatedChip>(model));
	// The driver is built after the simulated chip is installed and, since locals are destroyed in
	// reverse order, is gone before the chip's scope ends.
	std::unique_ptr<Sensor> driver = create();
	for (auto _ : state) {
		driver->Update();
		benchmark::DoNotOptimize(driver->Temperature(0));
	}
}

// Chip model and driver are separate arguments that the compiler does not match, so each line must
// pair them itself.
BENCHMARK_CAPTURE(BM_Update, W83781D, ChipModel::W83781D, Make<SensorW83781D>);
BENCHMARK_CAPTURE(BM_Update, W83782D, ChipModel::W83782D, Make<SensorW83782D>);
BENCHMARK_CAPTURE(BM_Update, W83697HF, ChipModel::W83697HF, Make<SensorW83697HF>);
BENCHMARK_CAPTURE(BM_Update, LM78, ChipModel::LM78, Make<SensorLM78>);
BENCHMARK_CAPTURE(BM_Update, LM87, ChipModel::LM87, Make<SensorLM87>);
BENCHMARK_CAPTURE(BM_Update, IT8705F, ChipModel::IT8705F, Make<SensorIT8705F>);

// Exposes the register layer, which only drivers may call.
class RegisterReader : public SensorLM78
{
public:
	using Sensor::ISA_SensorPort_read;
};

void BM_RegisterRead(benchmark::State& state)
{
	ScopedPortDevice chip(std::make_shared<SimulatedChip>(ChipModel::LM78));
	RegisterReader reader;
	// Argument 0 passes false and 1 passes true, set before the loop so that only the register
	// read is timed.
	reader.SetBusArbitration(state.range(0) != 0);
	for (auto _ : state)
		benchmark::DoNotOptimize(reader.ISA_SensorPort_read(0x27));
}

BENCHMARK(BM_RegisterRead)->ArgName("arbitration")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
