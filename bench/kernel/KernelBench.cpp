/*
 * Times a semaphore taken and given back, a one-byte ISA port read answered by a device that does
 * no work, and a reading of the system clock, each alone in its loop.
 */
#include <OS.h>
#include <PortDevice.h>

#include <benchmark/benchmark.h>

#include <ScopedPortDevice.h>

namespace {

using BPrivate::PortDevice;

void BM_AcquireReleaseUncontended(benchmark::State& state)
{
	// A count of 1 lets each acquire succeed at once, and the release restores it for the next
	// iteration.
	const sem_id sem = create_sem(1, "bench");
	for (auto _ : state) {
		benchmark::DoNotOptimize(acquire_sem(sem));
		benchmark::DoNotOptimize(release_sem(sem));
	}
	delete_sem(sem);
}
BENCHMARK(BM_AcquireReleaseUncontended);

// Does the least a device can, so the figure is the bus's own cost.
class ConstantDevice : public PortDevice
{
public:
	uint8 ReadPort(uint16) override { return 0x5A; }
	void WritePort(uint16, uint8) override {}
};

void BM_ReadIsaIo(benchmark::State& state)
{
	ScopedPortDevice bus(std::make_shared<ConstantDevice>());
	void* const dataPort = reinterpret_cast<void*>(0x296);
	for (auto _ : state)
		benchmark::DoNotOptimize(read_isa_io(0, dataPort, 1));
}
BENCHMARK(BM_ReadIsaIo);

void BM_SystemTime(benchmark::State& state)
{
	for (auto _ : state)
		benchmark::DoNotOptimize(system_time());
}
BENCHMARK(BM_SystemTime);

} // namespace
