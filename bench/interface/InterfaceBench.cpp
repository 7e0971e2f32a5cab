// The drawing an update cycle of the tray display does, on its 62 × 17
// bitmap, and the text drawing of the popup table.
#include <Bitmap.h>
#include <Font.h>
#include <Painter.h>

#include <cstring>
#include <memory>

#include <benchmark/benchmark.h>

namespace {

using BPrivate::Painter;

constexpr rgb_color kTrayBackground = {216, 216, 216, 0};
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kDigitColour = {0, 0, 230, 255};
// BRect edges are inclusive, so a right edge of 61 means 62 columns; likewise kGlyphBounds below
// is 7 by 15, matching the rows in MakeGlyph().
const BRect kTrayBounds(0, 0, 61, 16);
const BRect kGlyphBounds(0, 0, 6, 14);
// Columns 0 to 34, rows 0 to 15: the rectangle a string like 45.5° tints.
const BRect kStringRect(0, 0, 37, 15);
constexpr int32 kGlyphsPerString = 4;
// A glyph is 7 pixels wide, so this leaves two blank columns between glyphs: four of them start at
// columns 0, 9, 18 and 27, and the last ends at 33.
constexpr float kGlyphAdvance = 9;

// A seven-segment 8: opaque white where lit, alpha 0 elsewhere.
std::unique_ptr<BBitmap> MakeGlyph()
{
	static const char* const kRows[] = {".#####.", "#.###.#", "##...##", "##...##", "##...##",
	                                    "##...##", "#.###.#", ".#####.", "#.###.#", "##...##",
	                                    "##...##", "##...##", "##...##", "#.###.#", ".#####."};
	// The loop writes only the lit pixels, so the others are transparent only as long as a new
	// bitmap starts out zeroed.
	auto glyph = std::make_unique<BBitmap>(kGlyphBounds, B_RGBA32);
	auto* bits = static_cast<uint8*>(glyph->Bits());
	for (int32 y = 0; y < 15; y++) {
		for (int32 x = 0; x < 7; x++) {
			if (kRows[y][x] == '#')
				memset(bits + y * glyph->BytesPerRow() + x * 4, 0xff, 4);
		}
	}
	return glyph;
}

// Each source pixel's own alpha decides the blend: unlit glyph pixels leave the background as it
// is, lit ones replace it with white.
void SetComposite(Painter& painter)
{
	painter.State().drawingMode = B_OP_ALPHA;
	painter.State().sourceAlpha = B_PIXEL_ALPHA;
	painter.State().alphaFunction = B_ALPHA_COMPOSITE;
}

// B_OP_SELECT swaps the high and low colours where the target holds either and leaves other pixels
// alone. White digits thus turn kDigitColour while the grey around them stays, which needs the
// digits to be exactly kWhite beforehand.
void SetSelect(Painter& painter)
{
	painter.State().drawingMode = B_OP_SELECT;
	painter.State().highColor = kWhite;
	painter.State().lowColor = kDigitColour;
}

void BM_BackgroundFill(benchmark::State& state)
{
	BBitmap tray(kTrayBounds, B_RGBA32, true);
	Painter painter(&tray);
	painter.State().lowColor = kTrayBackground;
	for (auto _ : state) {
		painter.FillRect(kTrayBounds, B_SOLID_LOW);
		// Makes the compiler assume the pixels are read, so the drawing cannot be dropped as
		// unused.
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_BackgroundFill);

void BM_CompositeGlyph(benchmark::State& state)
{
	BBitmap tray(kTrayBounds, B_RGBA32, true);
	const std::unique_ptr<BBitmap> glyph = MakeGlyph();
	Painter painter(&tray);
	SetComposite(painter);
	for (auto _ : state) {
		painter.DrawBitmap(glyph.get(), BPoint(9, 0));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_CompositeGlyph);

// Nothing is drawn first, so there are no digits to recolour; BM_UpdateCycle times this fill over
// real ones.
void BM_SelectFill(benchmark::State& state)
{
	BBitmap tray(kTrayBounds, B_RGBA32, true);
	Painter painter(&tray);
	SetSelect(painter);
	for (auto _ : state) {
		painter.FillRect(kStringRect, B_SOLID_HIGH);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_SelectFill);

void BM_CopyToWindow(benchmark::State& state)
{
	BBitmap tray(kTrayBounds, B_RGBA32, true);
	BBitmap window(BRect(0, 0, 299, 23), B_RGBA32);
	Painter painter(&window);
	for (auto _ : state) {
		// Covers columns 120 to 181 and rows 3 to 19 of the 300 by 24 window, so nothing is
		// clipped.
		painter.DrawBitmap(&tray, BPoint(120, 3));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_CopyToWindow);

// One whole cycle with one four-glyph string, as the tray shows one temperature.
void BM_UpdateCycle(benchmark::State& state)
{
	BBitmap tray(kTrayBounds, B_RGBA32, true);
	BBitmap window(BRect(0, 0, 299, 23), B_RGBA32);
	const std::unique_ptr<BBitmap> glyph = MakeGlyph();
	Painter trayPainter(&tray);
	Painter windowPainter(&window);
	for (auto _ : state) {
		// The previous round ended in SetSelect(), so both the mode and the low colour must be set
		// again before the background is filled.
		trayPainter.State().drawingMode = B_OP_COPY;
		trayPainter.State().lowColor = kTrayBackground;
		trayPainter.FillRect(kTrayBounds, B_SOLID_LOW);
		SetComposite(trayPainter);
		for (int32 i = 0; i < kGlyphsPerString; i++)
			trayPainter.DrawBitmap(glyph.get(), BPoint(i * kGlyphAdvance, 0));
		SetSelect(trayPainter);
		trayPainter.FillRect(kStringRect, B_SOLID_HIGH);
		windowPainter.DrawBitmap(&tray, BPoint(120, 3));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_UpdateCycle);

void BM_DrawString(benchmark::State& state)
{
	BBitmap cell(BRect(0, 0, 49, 15), B_RGBA32);
	Painter painter(&cell);
	painter.State().highColor = {0, 0, 0, 0};
	painter.State().lowColor = {245, 245, 245, 0};
	BFont font;
	font.SetSize(10);
	for (auto _ : state) {
		// The point is the left end of the baseline, not a top corner.
		painter.DrawString(font, "99.99k", BPoint(3, 12));
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_DrawString);

void BM_StringWidth(benchmark::State& state)
{
	BFont font;
	font.SetSize(10);
	for (auto _ : state)
		benchmark::DoNotOptimize(font.StringWidth("99.99k"));
}
BENCHMARK(BM_StringWidth);

} // namespace
