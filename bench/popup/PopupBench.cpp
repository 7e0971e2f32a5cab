// What opening the popup costs, and one update cycle: eight rows of values formatted into
// the table, and the table repainted in the popup's own thread and handed to
// the display server.
#include <Popup.h>

#include <DeskbarHost.h>
#include <Looper.h>

#include <benchmark/benchmark.h>

namespace {

KalPopupLabelData FullLabels()
{
	KalPopupLabelData labels;
	labels.temperatureCount = kPopupMaxRows;
	labels.fanCount = kPopupMaxRows;
	const char* temperatures[] = {"CPU", "Board", "Power", "Disk"};
	const char* fans[] = {"CPU fan", "Case fan", "Power fan", "Chipset fan"};
	for (uint32 i = 0; i < kPopupMaxRows; i++) {
		labels.temperatureLabels[i] = temperatures[i];
		labels.fanLabels[i] = fans[i];
	}
	return labels;
}

// Values that change every cycle, as a live chip's do.
void FillValues(KalPopupSensorData* values, int32 cycle)
{
	values->temperatureCount = kPopupMaxRows;
	values->fanCount = kPopupMaxRows;
	for (uint32 k = 0; k < kPopupMaxRows; k++) {
		values->temperatureCurrent[k] = 40.0f + k + (cycle % 10) / 10.0f;
		values->temperatureMin[k] = 35.5f + k;
		values->temperatureMax[k] = 55.5f + k;
		values->fanCurrent[k] = 2000 + 100 * static_cast<int32>(k) + cycle % 50;
		values->fanMin[k] = 1800;
		values->fanMax[k] = 3100;
	}
}

// Each iteration is UpdateValues with the lock held, then the wait until the
// popup's thread has drawn the table; that drawing runs in the popup's
// thread, so the time that counts is the real one.
void BM_UpdateFullTable(benchmark::State& state)
{
	BPrivate::DeskbarHostOptions options;
	options.rememberItems = false;
	BPrivate::DeskbarHost host;
	if (host.Start(options) != B_OK) {
		state.SkipWithError("the Deskbar host did not start");
		return;
	}
	KalPopup* popup = new KalPopup(BPoint(0, 0), FullLabels());
	BPrivate::wait_for_looper_idle(popup);

	KalPopupSensorData values;
	int32 cycle = 0;
	for (auto _ : state) {
		FillValues(&values, cycle++);
		popup->Lock();
		popup->UpdateValues(values);
		popup->Unlock();
		BPrivate::wait_for_looper_idle(popup);
	}

	popup->Lock();
	popup->Quit();
	host.Stop();
}
BENCHMARK(BM_UpdateFullTable)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What hovering costs before the popup shows: the window made with its table
// sized, placed and shown, its first values written, and its first frame
// drawn in its own thread and handed to the display server; then closed.
void BM_OpenPopup(benchmark::State& state)
{
	BPrivate::DeskbarHostOptions options;
	options.rememberItems = false;
	BPrivate::DeskbarHost host;
	if (host.Start(options) != B_OK) {
		state.SkipWithError("the Deskbar host did not start");
		return;
	}
	const KalPopupLabelData labels = FullLabels();
	KalPopupSensorData values;
	FillValues(&values, 0);
	for (auto _ : state) {
		KalPopup* popup = new KalPopup(BPoint(0, 0), labels);
		popup->Lock();
		popup->UpdateValues(values);
		popup->Unlock();
		BPrivate::wait_for_looper_idle(popup);
		state.PauseTiming();
		popup->Lock();
		popup->Quit();
		state.ResumeTiming();
	}
	host.Stop();
}
BENCHMARK(BM_OpenPopup)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
