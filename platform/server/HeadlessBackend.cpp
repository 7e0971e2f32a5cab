#include "HeadlessBackend.h"

#include <algorithm>
#include <cmath>

namespace BPrivate {

namespace {

constexpr int32 kBlue = 0;
constexpr int32 kGreen = 1;
constexpr int32 kRed = 2;
constexpr int32 kAlpha = 3;

// Pixels of the screen within rect, edges inclusive; empty when they miss.
struct PixelSpan
{
	int32 left;
	int32 top;
	int32 right;
	int32 bottom;

	bool IsEmpty() const { return left > right || top > bottom; }
};

int32 ToPixel(float coordinate)
{
	constexpr double kLimit = 1 << 24;
	return static_cast<int32>(std::floor(std::clamp<double>(coordinate, -kLimit, kLimit)));
}

PixelSpan Intersect(PixelSpan a, PixelSpan b)
{
	return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
	        std::min(a.bottom, b.bottom)};
}

PixelSpan SpanOf(BRect rect)
{
	if (!rect.IsValid())
		return {0, 0, -1, -1};
	return {ToPixel(rect.left), ToPixel(rect.top), ToPixel(rect.right), ToPixel(rect.bottom)};
}

// The desktop colour over area, which lies inside the screen.
void FillDesktop(Surface* screen, PixelSpan area)
{
	for (int32 y = area.top; y <= area.bottom; y++) {
		for (int32 x = area.left; x <= area.right; x++) {
			uint8* pixel = screen->PixelAt(x, y);
			pixel[kBlue] = HeadlessBackend::kDesktopColor.blue;
			pixel[kGreen] = HeadlessBackend::kDesktopColor.green;
			pixel[kRed] = HeadlessBackend::kDesktopColor.red;
			pixel[kAlpha] = 255;
		}
	}
}

} // namespace

HeadlessBackend::HeadlessBackend(int32 width, int32 height)
    : mWidth(std::max<int32>(width, 1)), mHeight(std::max<int32>(height, 1))
{
}

BRect HeadlessBackend::ScreenFrame() const
{
	return BRect(0, 0, mWidth - 1, mHeight - 1);
}

void HeadlessBackend::Present(const std::vector<SceneWindow>& scene, BRect changed)
{
	const PixelSpan area = Intersect(SpanOf(changed), SpanOf(ScreenFrame()));
	if (area.IsEmpty())
		return;
	_MakeScreen();
	FillDesktop(&mScreen, area);

	for (const SceneWindow& window : scene) {
		const int32 originX = ToPixel(window.frame.left);
		const int32 originY = ToPixel(window.frame.top);
		const PixelSpan content = {originX, originY, originX + window.content->Width() - 1,
		                           originY + window.content->Height() - 1};
		const PixelSpan shown = Intersect(Intersect(content, SpanOf(window.frame)), area);
		for (int32 y = shown.top; y <= shown.bottom; y++) {
			for (int32 x = shown.left; x <= shown.right; x++) {
				const uint8* from = window.content->PixelAt(x - originX, y - originY);
				uint8* to = mScreen.PixelAt(x, y);
				to[kBlue] = from[kBlue];
				to[kGreen] = from[kGreen];
				to[kRed] = from[kRed];
			}
		}
	}
}

status_t HeadlessBackend::ReadScreen(Surface* into) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	if (mScreen.IsEmpty()) {
		into->SetSize(mWidth, mHeight);
		FillDesktop(into, {0, 0, mWidth - 1, mHeight - 1});
	} else {
		*into = mScreen;
	}
	return B_OK;
}

void HeadlessBackend::_MakeScreen()
{
	if (!mScreen.IsEmpty())
		return;
	mScreen.SetSize(mWidth, mHeight);
	FillDesktop(&mScreen, {0, 0, mWidth - 1, mHeight - 1});
}

} // namespace BPrivate
