// What one tray update costs at the display server: a 62 x 17 window's
// drawing flushed and composed onto the screen, and a pointer move handed to
// a window and answered by its views.
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <View.h>
#include <Window.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using BPrivate::DisplayServer;
using BPrivate::HeadlessBackend;

namespace {

constexpr int32 kTrayWidth = 62;
constexpr int32 kTrayHeight = 17;

void BM_FlushTrayWindow(benchmark::State& state)
{
	DisplayServer server;
	const int32 id = server.AddWindow(nullptr, BRect(900, 0, 900 + kTrayWidth - 1, kTrayHeight - 1),
	                                  BPrivate::WindowLayer::kNormal, false);
	server.ShowWindow(id);
	std::vector<uint8> bits(kTrayWidth * kTrayHeight * 4, 0x80);
	for (auto _ : state) {
		// Every flush changes every pixel, as a new reading on all digits would.
		bits[0] ^= 0xff;
		std::fill(bits.begin() + 1, bits.end(), bits[0]);
		server.UpdateWindowContent(id, bits.data(), kTrayWidth * 4, kTrayWidth, kTrayHeight,
		                           BRect(0, 0, kTrayWidth - 1, kTrayHeight - 1));
	}
	server.RemoveWindow(id);
}
BENCHMARK(BM_FlushTrayWindow);

// A headless screen that counts what reaches it.
class CountingBackend : public HeadlessBackend
{
public:
	explicit CountingBackend(int64* presents) : mPresents(presents) {}

	void Present(const std::vector<BPrivate::SceneWindow>& scene, BRect changed) override
	{
		++*mPresents;
		HeadlessBackend::Present(scene, changed);
	}

private:
	int64* mPresents;
};

// A tick at rest: the tray redrawn with the pixels it already shows. The
// "presents" counter is what reached the backend per tick, and must be 0.
void BM_FlushUnchangedTrayWindow(benchmark::State& state)
{
	int64 presents = 0;
	DisplayServer server(std::make_unique<CountingBackend>(&presents));
	const int32 id = server.AddWindow(nullptr, BRect(900, 0, 900 + kTrayWidth - 1, kTrayHeight - 1),
	                                  BPrivate::WindowLayer::kNormal, false);
	server.ShowWindow(id);
	std::vector<uint8> bits(kTrayWidth * kTrayHeight * 4, 0x80);
	const BRect all(0, 0, kTrayWidth - 1, kTrayHeight - 1);
	server.UpdateWindowContent(id, bits.data(), kTrayWidth * 4, kTrayWidth, kTrayHeight, all);
	presents = 0;
	for (auto _ : state)
		server.UpdateWindowContent(id, bits.data(), kTrayWidth * 4, kTrayWidth, kTrayHeight, all);
	state.counters["presents"] =
	    benchmark::Counter(static_cast<double>(presents), benchmark::Counter::kAvgIterations);
	server.RemoveWindow(id);
}
BENCHMARK(BM_FlushUnchangedTrayWindow);

// Two views side by side; each move crosses from one to the other, so every
// iteration is an exit and an entry, delivered and handled.
void BM_PointerMoveAcrossViews(benchmark::State& state)
{
	DisplayServer& server = DisplayServer::Default();
	BWindow* window = new BWindow(BRect(10, 10, 109, 59), "bench", B_TITLED_WINDOW, 0);
	window->AddChild(new BView(BRect(0, 0, 49, 49), "left", B_FOLLOW_NONE, 0));
	window->AddChild(new BView(BRect(50, 0, 99, 49), "right", B_FOLLOW_NONE, 0));
	window->Show();
	bool left = true;
	for (auto _ : state) {
		server.MovePointer(left ? BPoint(20, 20) : BPoint(80, 20));
		left = !left;
	}
	window->Lock();
	window->Quit();
}
BENCHMARK(BM_PointerMoveAcrossViews);

} // namespace
