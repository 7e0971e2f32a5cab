// One update cycle of the tray item as the Deskbar runs it: the tick through
// the chip read, the digits composed off screen and the copy into the tray,
// on a simulated W83697HF and the real clock (the virtual one keeps a log of
// every wait, which would count as the cycle's); and adding the item to a
// running tray, as a start-up does. The display server's headless screen
// counts what reaches it: a cycle whose readings did not change sends it
// nothing. Heap allocations are counted
// by this executable's operator new, which the item module and the kits use
// as well (the array forms go through it), in the benchmark's thread only:
// the item's own ticks still arrive every 1.5 s in the tray's thread.
#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <Message.h>
#include <PortDevice.h>
#include <SimulatedChip.h>
#include <View.h>
#include <Window.h>
#include <benchmark/benchmark.h>

#include <ScopedEnvironment.h>
#include <ScopedPortDevice.h>
#include <ScratchDirectory.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using BPrivate::ChipModel;
using BPrivate::SimulatedChip;

thread_local bool sCounting = false;
thread_local uint64 sAllocations = 0;
std::atomic<uint64> sPresents = 0;

} // namespace

void* operator new(std::size_t size)
{
	if (sCounting)
		sAllocations++;
	if (void* block = std::malloc(size == 0 ? 1 : size))
		return block;
	throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
	std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
	std::free(block);
}

namespace {

constexpr uint32 kMsgPulse = 'puls';
constexpr char kItemName[] = "Calidra";

class CountingBackend : public BPrivate::HeadlessBackend
{
public:
	void Present(const std::vector<BPrivate::SceneWindow>& scene, BRect changed) override
	{
		sPresents++;
		HeadlessBackend::Present(scene, changed);
	}
};

// The item in a headless tray, with its settings in a directory of its own.
class LoadedItem
{
public:
	LoadedItem()
	{
		mChip->PinTemperature(0, 45);
		mChip->PinTemperature(1, 45.5f);

		(void)BPrivate::DisplayServer::Default().SetBackend(std::make_unique<CountingBackend>());
		BPrivate::DeskbarHostOptions options;
		options.rememberItems = false;
		if (mHost.Start(options) == B_OK && mHost.AddItem(CALIDRA_EXECUTABLE) == B_OK)
			mView = mHost.ItemView(kItemName);
		BPrivate::wait_for_looper_idle(mHost.TrayWindow());
	}

	~LoadedItem() { mHost.Stop(); }

	BView* View() const { return mView; }
	BPrivate::DeskbarHost& Host() { return mHost; }
	BWindow* Tray() const { return mHost.TrayWindow(); }

private:
	std::shared_ptr<SimulatedChip> mChip = std::make_shared<SimulatedChip>(ChipModel::W83697HF);
	ScopedPortDevice mBus{mChip};
	ScratchDirectory mSettings{"bench"};
	ScopedEnvironment mConfig{"XDG_CONFIG_HOME", mSettings.Path().c_str()};
	BPrivate::DeskbarHost mHost;
	BView* mView = nullptr;
};

// The tick as the tray window's loop hands it over, with the window locked;
// `shown` also sends the tray's pixels to the display server, as the window
// does at the end of every message.
void RunCycles(benchmark::State& state, bool shown)
{
	LoadedItem item;
	if (item.View() == nullptr) {
		state.SkipWithError("the item did not load");
		return;
	}
	BMessage tick(kMsgPulse);
	BWindow* tray = item.Tray();
	// The first cycle after the layout also has the Deskbar arrange its tray.
	tray->Lock();
	item.View()->MessageReceived(&tick);
	tray->Unlock();

	BPrivate::wait_for_looper_idle(tray);
	sAllocations = 0;
	sPresents = 0;
	sCounting = true;
	for (auto _ : state) {
		tray->Lock();
		item.View()->MessageReceived(&tick);
		if (shown)
			item.View()->Flush();
		tray->Unlock();
	}
	sCounting = false;
	state.counters["allocations"] =
	    benchmark::Counter(static_cast<double>(sAllocations), benchmark::Counter::kAvgIterations);
	// The readings are pinned: the screen must hear of none of these cycles.
	state.counters["presents"] = benchmark::Counter(static_cast<double>(sPresents.load()),
	                                                benchmark::Counter::kAvgIterations);
}

void BM_UpdateCycle(benchmark::State& state)
{
	RunCycles(state, false);
}
BENCHMARK(BM_UpdateCycle);

void BM_UpdateCycleShown(benchmark::State& state)
{
	RunCycles(state, true);
}
BENCHMARK(BM_UpdateCycleShown);

// Start-up in the host: the item's module loaded, its view instantiated with
// its settings and driver, laid out in the tray and its first frame drawn;
// then removed again for the next round.
void BM_AddItemToTray(benchmark::State& state)
{
	LoadedItem item;
	if (item.View() == nullptr) {
		state.SkipWithError("the item did not load");
		return;
	}
	BPrivate::DeskbarHost& host = item.Host();
	for (auto _ : state) {
		state.PauseTiming();
		(void)host.RemoveItem(kItemName);
		BPrivate::wait_for_looper_idle(item.Tray());
		state.ResumeTiming();
		if (host.AddItem(CALIDRA_EXECUTABLE) != B_OK) {
			state.SkipWithError("the item did not load again");
			return;
		}
		BPrivate::wait_for_looper_idle(item.Tray());
	}
}
BENCHMARK(BM_AddItemToTray)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
