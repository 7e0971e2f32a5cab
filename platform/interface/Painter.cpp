#include "Painter.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <vector>

#include "Bitmap.h"
#include "FontCache.h"

namespace BPrivate {

namespace {

using BPrivate::PixelGeometry;
using enum PixelGeometry::Channel;
constexpr int32 kBytesPerPixel = PixelGeometry::kBytesPerPixel;

constexpr uint8 kOpaque = 255;
constexpr int32 kFullAlpha16 = 255 * 255;
// Modes without a blending rule of their own treat a glyph pixel as painted
// from half coverage on.
constexpr uint8 kTextThreshold = 128;
constexpr float kMaxPenSize = 1024;

constexpr uint8 kTransparentMagic[kBytesPerPixel] = {0x77, 0x74, 0x77, 0x00};

bool is_number(float value)
{
	return !std::isnan(value);
}

void store(uint8* pixel, rgb_color color)
{
	pixel[kBlue] = color.blue;
	pixel[kGreen] = color.green;
	pixel[kRed] = color.red;
	pixel[kAlpha] = color.alpha;
}

void store_opaque(uint8* pixel, rgb_color color)
{
	color.alpha = kOpaque;
	store(pixel, color);
}

rgb_color load(const uint8* pixel)
{
	return {pixel[kRed], pixel[kGreen], pixel[kBlue], pixel[kAlpha]};
}

bool pattern_bit_is_high(const pattern& fill, int32 x, int32 y)
{
	return (fill.data[y & 7] & (0x80 >> (x & 7))) != 0;
}

// Per channel: d + (s - d) * a / 256, truncating. Never negative, since
// d * 256 - (d - s) * a >= d * (256 - a) >= 0.
uint8 mix(int32 source, int32 dest, int32 alpha)
{
	return static_cast<uint8>(((source - dest) * alpha + (dest << 8)) >> 8);
}

// Non-premultiplied "source over destination" where the destination alpha
// counts too; alpha is 0 ... 254.
void composite_blend(uint8* d, rgb_color s, int32 alpha)
{
	const int32 destAlpha = d[kAlpha];
	if (destAlpha == 255) {
		d[kBlue] = mix(s.blue, d[kBlue], alpha);
		d[kGreen] = mix(s.green, d[kGreen], alpha);
		d[kRed] = mix(s.red, d[kRed], alpha);
	} else if (destAlpha == 0) {
		s.alpha = static_cast<uint8>(alpha);
		store(d, s);
	} else {
		const int32 rest = 255 - alpha;
		const int32 total = kFullAlpha16 - rest * (255 - destAlpha);
		const int32 destWeight = destAlpha * rest;
		const int32 sourceWeight = 255 * alpha;
		d[kBlue] = static_cast<uint8>((d[kBlue] * destWeight + s.blue * sourceWeight) / total);
		d[kGreen] = static_cast<uint8>((d[kGreen] * destWeight + s.green * sourceWeight) / total);
		d[kRed] = static_cast<uint8>((d[kRed] * destWeight + s.red * sourceWeight) / total);
		d[kAlpha] = static_cast<uint8>(total / 255);
	}
}

// Composite of a source pixel whose weight is alpha16 = alpha × coverage.
void composite_source(uint8* d, rgb_color s, int32 alpha16)
{
	if (alpha16 == 0)
		return;
	if (alpha16 == kFullAlpha16)
		store_opaque(d, s);
	else
		composite_blend(d, s, alpha16 / 255);
}

// Fills blend even at alpha 0, so a transparent destination takes the
// colour's components with alpha 0.
void composite_fill(uint8* d, rgb_color s, int32 alpha)
{
	if (alpha == 255)
		store_opaque(d, s);
	else
		composite_blend(d, s, alpha);
}

// Colour laid over the destination by its weight; the destination keeps its
// alpha unless the source is opaque and replaces the pixel whole.
void overlay_source(uint8* d, rgb_color s, int32 alpha)
{
	if (alpha == 255) {
		store(d, s);
		return;
	}
	d[kBlue] = mix(s.blue, d[kBlue], alpha);
	d[kGreen] = mix(s.green, d[kGreen], alpha);
	d[kRed] = mix(s.red, d[kRed], alpha);
}

uint8 overlay_fill_channel(int32 source, int32 dest, int32 alpha)
{
	return static_cast<uint8>(((source * alpha) >> 8) + ((dest * (255 - alpha)) >> 8));
}

void overlay_fill(uint8* d, rgb_color s, int32 alpha)
{
	if (alpha == 0)
		return;
	if (alpha == 255) {
		store(d, s);
		return;
	}
	d[kBlue] = overlay_fill_channel(s.blue, d[kBlue], alpha);
	d[kGreen] = overlay_fill_channel(s.green, d[kGreen], alpha);
	d[kRed] = overlay_fill_channel(s.red, d[kRed], alpha);
}

int32 brightness(rgb_color color)
{
	return color.red * 77 + color.green * 151 + color.blue * 28;
}

// The modes that combine one painted colour with the destination the same way
// for fills, bitmaps and text; the destination keeps its alpha unless the
// mode writes a whole colour.
void apply_operator(uint8* d, rgb_color s, const DrawState& state)
{
	const rgb_color dest = load(d);
	rgb_color result = dest;
	switch (state.drawingMode) {
	case B_OP_ERASE:
		store_opaque(d, state.lowColor);
		return;
	case B_OP_INVERT:
		result.set_to(255 - dest.red, 255 - dest.green, 255 - dest.blue, dest.alpha);
		break;
	case B_OP_ADD:
		result.set_to(std::min(dest.red + s.red, 255), std::min(dest.green + s.green, 255),
		              std::min(dest.blue + s.blue, 255), dest.alpha);
		break;
	case B_OP_SUBTRACT:
		result.set_to(std::max(dest.red - s.red, 0), std::max(dest.green - s.green, 0),
		              std::max(dest.blue - s.blue, 0), dest.alpha);
		break;
	case B_OP_BLEND:
		result.set_to((dest.red + s.red) / 2, (dest.green + s.green) / 2, (dest.blue + s.blue) / 2,
		              dest.alpha);
		break;
	case B_OP_MIN:
		if (brightness(s) < brightness(dest))
			result.set_to(s.red, s.green, s.blue, dest.alpha);
		break;
	case B_OP_MAX:
		if (brightness(s) > brightness(dest))
			result.set_to(s.red, s.green, s.blue, dest.alpha);
		break;
	case B_OP_SELECT:
		// All four components take part, so a transparent pixel never matches
		// an opaque pen colour; a match takes the other colour whole.
		if (dest == state.highColor)
			result = state.lowColor;
		else if (dest == state.lowColor)
			result = state.highColor;
		break;
	default:
		return;
	}
	store(d, result);
}

// A row of source pixels composited by their own alpha, as composite_source
// does each with weight alpha × 255: the case of every glyph drawn.
void composite_source_row(uint8* d, const uint8* s, int32 count)
{
	for (int32 i = 0; i < count; i++, s += kBytesPerPixel, d += kBytesPerPixel) {
		const uint8 alpha = s[kAlpha];
		if (alpha == 0)
			continue;
		if (alpha == kOpaque)
			memcpy(d, s, kBytesPerPixel);
		else
			composite_blend(d, load(s), alpha);
	}
}

// B_OP_SELECT under B_SOLID_HIGH: whole pixels compared and swapped as words.
void select_row(uint8* pixel, int32 count, uint32 high, uint32 low)
{
	for (int32 i = 0; i < count; i++, pixel += kBytesPerPixel) {
		uint32 value;
		memcpy(&value, pixel, kBytesPerPixel);
		// Written back unconditionally, so the loop has no branch to mispredict.
		value = value == high ? low : (value == low ? high : value);
		memcpy(pixel, &value, kBytesPerPixel);
	}
}

bool is_transparent_source_pixel(const uint8* s, color_space colorSpace)
{
	if (colorSpace == B_RGB32)
		return memcmp(s, kTransparentMagic, kBytesPerPixel) == 0;
	return s[kAlpha] == 0;
}

bool is_drawable(const BBitmap* bitmap)
{
	return bitmap != nullptr && bitmap->InitCheck() == B_OK &&
	       (bitmap->ColorSpace() == B_RGBA32 || bitmap->ColorSpace() == B_RGB32);
}

} // namespace

Painter::Painter(BBitmap* target) : mTarget(target)
{
	if (!is_drawable(target))
		return;
	const BRect bounds = target->Bounds();
	mBits = static_cast<uint8*>(target->Bits());
	mBytesPerRow = target->BytesPerRow();
	mWidth = static_cast<int32>(std::ceil(bounds.right - bounds.left)) + 1;
	mHeight = static_cast<int32>(std::ceil(bounds.bottom - bounds.top)) + 1;
}

Painter::PixelRect Painter::_ClipRect() const
{
	const PixelRect area = {0, 0, mWidth - 1, mHeight - 1};
	if (mState.clip)
		return area & PixelGeometry::PixelsOf(*mState.clip);
	return area;
}

std::optional<Painter::PixelRect> Painter::_DeviceRect(BRect rect) const
{
	// Also false for edges that are not numbers.
	if (!(rect.left <= rect.right && rect.top <= rect.bottom))
		return std::nullopt;
	const double x = mState.origin.x;
	const double y = mState.origin.y;
	return PixelRect{PixelGeometry::ToPixel(rect.left + x), PixelGeometry::ToPixel(rect.top + y),
	                 PixelGeometry::ToPixel(rect.right + x),
	                 PixelGeometry::ToPixel(rect.bottom + y)};
}

uint8* Painter::_PixelAt(int32 x, int32 y) const
{
	// Every caller has clipped to the target: a pixel outside it is a fault
	// of the clipping, caught here in debug builds.
	assert(x >= 0 && x < mWidth && y >= 0 && y < mHeight);
	return mBits + static_cast<ptrdiff_t>(y) * mBytesPerRow +
	       static_cast<ptrdiff_t>(x) * kBytesPerPixel;
}

void Painter::FillRect(BRect rect, const pattern& fill)
{
	const std::optional<PixelRect> device = _DeviceRect(rect);
	if (mBits == nullptr || !device)
		return;
	_FillPixels(*device, fill);
}

void Painter::_FillPixels(PixelRect area, const pattern& fill)
{
	area = area & _ClipRect();
	if (mBits == nullptr || area.IsEmpty())
		return;

	const DrawState& state = mState;
	const bool solidHigh = fill == B_SOLID_HIGH;
	const bool solid = solidHigh || fill == B_SOLID_LOW;
	if (solid && (state.drawingMode == B_OP_COPY || state.drawingMode == B_OP_OVER)) {
		// A solid colour is written whole, its own alpha included.
		uint8 value[kBytesPerPixel];
		store(value, solidHigh ? state.highColor : state.lowColor);
		uint8* const firstRow = _PixelAt(area.left, area.top);
		uint8* pixel = firstRow;
		for (int32 x = area.left; x <= area.right; x++, pixel += kBytesPerPixel)
			memcpy(pixel, value, kBytesPerPixel);
		// The other rows are copies of the first.
		const size_t rowBytes = static_cast<size_t>(area.right - area.left + 1) * kBytesPerPixel;
		for (int32 y = area.top + 1; y <= area.bottom; y++)
			memcpy(_PixelAt(area.left, y), firstRow, rowBytes);
		return;
	}

	if (state.drawingMode == B_OP_SELECT) {
		_SelectPixels(area, fill);
		return;
	}

	for (int32 y = area.top; y <= area.bottom; y++) {
		uint8* pixel = _PixelAt(area.left, y);
		for (int32 x = area.left; x <= area.right; x++, pixel += kBytesPerPixel) {
			const bool high = pattern_bit_is_high(fill, x, y);
			const rgb_color color = high ? state.highColor : state.lowColor;
			switch (state.drawingMode) {
			case B_OP_COPY:
				store_opaque(pixel, color);
				break;
			case B_OP_OVER:
				if (high)
					store_opaque(pixel, color);
				break;
			case B_OP_ALPHA: {
				const int32 alpha =
				    state.sourceAlpha == B_PIXEL_ALPHA ? color.alpha : state.highColor.alpha;
				if (state.alphaFunction == B_ALPHA_COMPOSITE)
					composite_fill(pixel, color, alpha);
				else
					overlay_fill(pixel, color, alpha);
				break;
			}
			case B_OP_ERASE:
			case B_OP_INVERT:
				if (high)
					apply_operator(pixel, color, state);
				break;
			default:
				apply_operator(pixel, color, state);
				break;
			}
		}
	}
}

// The tint of every digit string: whole pixels compared and swapped as words.
void Painter::_SelectPixels(PixelRect area, const pattern& fill)
{
	uint8 high[kBytesPerPixel];
	uint8 low[kBytesPerPixel];
	store(high, mState.highColor);
	store(low, mState.lowColor);
	if (fill == B_SOLID_HIGH) {
		uint32 highWord;
		uint32 lowWord;
		memcpy(&highWord, high, kBytesPerPixel);
		memcpy(&lowWord, low, kBytesPerPixel);
		for (int32 y = area.top; y <= area.bottom; y++)
			select_row(_PixelAt(area.left, y), area.right - area.left + 1, highWord, lowWord);
		return;
	}
	for (int32 y = area.top; y <= area.bottom; y++) {
		uint8* pixel = _PixelAt(area.left, y);
		for (int32 x = area.left; x <= area.right; x++, pixel += kBytesPerPixel) {
			if (!pattern_bit_is_high(fill, x, y))
				continue;
			if (memcmp(pixel, high, kBytesPerPixel) == 0)
				memcpy(pixel, low, kBytesPerPixel);
			else if (memcmp(pixel, low, kBytesPerPixel) == 0)
				memcpy(pixel, high, kBytesPerPixel);
		}
	}
}

void Painter::StrokeRect(BRect rect, const pattern& stroke)
{
	const std::optional<PixelRect> device = _DeviceRect(rect);
	if (mBits == nullptr || !device)
		return;
	const float penSize = is_number(mState.penSize) ? mState.penSize : 1;
	const auto width = static_cast<int32>(std::lround(std::clamp(penSize, 1.0f, kMaxPenSize)));
	// Wide pens straddle the rectangle's edges, half outside.
	const int32 outset = (width - 1) / 2;
	PixelRect ring = {device->left - outset, device->top - outset, device->right + outset,
	                  device->bottom + outset};
	for (int32 i = 0; i < width && !ring.IsEmpty(); i++) {
		_StrokeRing(ring, stroke);
		ring = {ring.left + 1, ring.top + 1, ring.right - 1, ring.bottom - 1};
	}
}

void Painter::_StrokeRing(PixelRect ring, const pattern& stroke)
{
	_FillPixels({ring.left, ring.top, ring.right, ring.top}, stroke);
	if (ring.bottom > ring.top)
		_FillPixels({ring.left, ring.bottom, ring.right, ring.bottom}, stroke);
	if (ring.bottom - ring.top < 2)
		return;
	_FillPixels({ring.left, ring.top + 1, ring.left, ring.bottom - 1}, stroke);
	if (ring.right > ring.left)
		_FillPixels({ring.right, ring.top + 1, ring.right, ring.bottom - 1}, stroke);
}

void Painter::StrokeLine(BPoint from, BPoint to, const pattern& stroke)
{
	if (mBits == nullptr || !is_number(from.x) || !is_number(from.y) || !is_number(to.x) ||
	    !is_number(to.y))
		return;
	int32 x = PixelGeometry::ToPixel(from.x + static_cast<double>(mState.origin.x));
	int32 y = PixelGeometry::ToPixel(from.y + static_cast<double>(mState.origin.y));
	const int32 endX = PixelGeometry::ToPixel(to.x + static_cast<double>(mState.origin.x));
	const int32 endY = PixelGeometry::ToPixel(to.y + static_cast<double>(mState.origin.y));
	if (x == endX || y == endY) {
		_FillPixels({std::min(x, endX), std::min(y, endY), std::max(x, endX), std::max(y, endY)},
		            stroke);
		return;
	}

	// Bresenham: every pixel once, so toggling modes stay exact here too.
	const int32 dx = std::abs(endX - x);
	const int32 dy = -std::abs(endY - y);
	const int32 stepX = x < endX ? 1 : -1;
	const int32 stepY = y < endY ? 1 : -1;
	int64 error = static_cast<int64>(dx) + dy;
	while (true) {
		_FillPixels({x, y, x, y}, stroke);
		if (x == endX && y == endY)
			break;
		const int64 doubled = 2 * error;
		if (doubled >= dy) {
			error += dy;
			x += stepX;
		}
		if (doubled <= dx) {
			error += dx;
			y += stepY;
		}
	}
}

void Painter::DrawBitmap(const BBitmap* source, BPoint where)
{
	if (source == nullptr)
		return;
	const BRect bounds = source->Bounds();
	DrawBitmap(source, bounds,
	           BRect(where.x, where.y, where.x + (bounds.right - bounds.left),
	                 where.y + (bounds.bottom - bounds.top)));
}

void Painter::DrawBitmap(const BBitmap* source, BRect sourceRect, BRect destRect)
{
	if (mBits == nullptr || !is_drawable(source))
		return;
	const std::optional<PixelRect> dest = _DeviceRect(destRect);
	const BRect bounds = source->Bounds();
	if (!dest || !(sourceRect.left <= sourceRect.right && sourceRect.top <= sourceRect.bottom))
		return;
	const PixelRect from = {
	    PixelGeometry::ToPixel(sourceRect.left - static_cast<double>(bounds.left)),
	    PixelGeometry::ToPixel(sourceRect.top - static_cast<double>(bounds.top)),
	    PixelGeometry::ToPixel(sourceRect.right - static_cast<double>(bounds.left)),
	    PixelGeometry::ToPixel(sourceRect.bottom - static_cast<double>(bounds.top))};
	const int32 sourceWidth = static_cast<int32>(std::ceil(bounds.right - bounds.left)) + 1;
	const int32 sourceHeight = static_cast<int32>(std::ceil(bounds.bottom - bounds.top)) + 1;

	// Destination pixel (x, y) shows source pixel (x + shiftX, y + shiftY).
	const int32 shiftX = from.left - dest->left;
	const int32 shiftY = from.top - dest->top;
	const PixelRect clip = _ClipRect();
	PixelRect area;
	area.left = std::max({dest->left, clip.left, -shiftX});
	area.top = std::max({dest->top, clip.top, -shiftY});
	area.right =
	    std::min({dest->left + (std::min(from.right - from.left, dest->right - dest->left)),
	              clip.right, sourceWidth - 1 - shiftX});
	area.bottom =
	    std::min({dest->top + (std::min(from.bottom - from.top, dest->bottom - dest->top)),
	              clip.bottom, sourceHeight - 1 - shiftY});
	if (area.IsEmpty())
		return;

	// The source rows come from the bitmap itself or, when drawing a bitmap into
	// itself, from a copy of the area taken first so the old pixels are read.
	const int32 rowBytes = (area.right - area.left + 1) * kBytesPerPixel;
	const int32 firstRow = area.top + shiftY;
	const uint8* rows = static_cast<const uint8*>(source->Bits()) +
	                    static_cast<ptrdiff_t>(firstRow) * source->BytesPerRow() +
	                    static_cast<ptrdiff_t>(area.left + shiftX) * kBytesPerPixel;
	int32 rowStride = source->BytesPerRow();
	std::vector<uint8> copy;
	if (source == mTarget) {
		const int32 rowCount = area.bottom - area.top + 1;
		copy.resize(static_cast<size_t>(rowBytes) * rowCount);
		for (int32 row = 0; row < rowCount; row++) {
			memcpy(copy.data() + static_cast<ptrdiff_t>(row) * rowBytes,
			       rows + static_cast<ptrdiff_t>(row) * rowStride, rowBytes);
		}
		rows = copy.data();
		rowStride = rowBytes;
	}

	const DrawState& state = mState;
	const color_space colorSpace = source->ColorSpace();
	// B_RGB32 sources count their fourth byte as alpha here too.
	const bool composite = state.drawingMode == B_OP_ALPHA && state.sourceAlpha == B_PIXEL_ALPHA &&
	                       state.alphaFunction == B_ALPHA_COMPOSITE;
	for (int32 y = area.top; y <= area.bottom; y++) {
		const uint8* s = rows + static_cast<ptrdiff_t>(y - area.top) * rowStride;
		uint8* d = _PixelAt(area.left, y);
		if (state.drawingMode == B_OP_COPY) {
			// Raw, alpha included, whatever the source's colour space.
			memcpy(d, s, rowBytes);
			continue;
		}
		if (composite) {
			composite_source_row(d, s, area.right - area.left + 1);
			continue;
		}
		for (int32 x = area.left; x <= area.right; x++, s += kBytesPerPixel, d += kBytesPerPixel) {
			const rgb_color color = load(s);
			switch (state.drawingMode) {
			case B_OP_OVER:
				if (colorSpace == B_RGB32) {
					if (!is_transparent_source_pixel(s, colorSpace))
						memcpy(d, s, kBytesPerPixel);
				} else if (color.alpha != 0) {
					overlay_source(d, color, color.alpha);
				}
				break;
			case B_OP_ALPHA: {
				// B_RGB32 sources count their fourth byte as alpha here too.
				const int32 alpha =
				    state.sourceAlpha == B_PIXEL_ALPHA ? color.alpha : state.highColor.alpha;
				if (state.alphaFunction == B_ALPHA_COMPOSITE)
					composite_source(d, color, alpha * 255);
				else if (alpha != 0)
					overlay_source(d, color, alpha);
				break;
			}
			default:
				if (!is_transparent_source_pixel(s, colorSpace))
					apply_operator(d, color, state);
				break;
			}
		}
	}
}

BPoint Painter::DrawString(const char* text, BPoint baseline, int32 length)
{
	return DrawString(mState.font, text, baseline, length);
}

BPoint Painter::DrawString(const BFont& font, const char* text, BPoint baseline, int32 length)
{
	mGlyphs.clear();
	BPrivate::FontCache::Default().Layout(font._Face(), font.Size(), text, length, mGlyphs);
	double advance = 0;
	for (const BPrivate::FontGlyph* glyph : mGlyphs)
		advance += glyph->advance;
	const BPoint end(static_cast<float>(baseline.x + advance), baseline.y);
	mState.penLocation = end;
	if (mBits == nullptr || !is_number(baseline.x) || !is_number(baseline.y))
		return end;

	const PixelRect clip = _ClipRect();
	// The base line runs along the bottom edge of the baseline's pixel row.
	const int32 baseRow =
	    PixelGeometry::ToPixel(baseline.y + static_cast<double>(mState.origin.y)) + 1;
	double penX = baseline.x + static_cast<double>(mState.origin.x);
	for (const BPrivate::FontGlyph* glyph : mGlyphs) {
		const int32 left = PixelGeometry::ToPixel(penX + 0.5) + glyph->left;
		const int32 top = baseRow + glyph->top;
		penX += glyph->advance;
		const int32 fromX = std::max(left, clip.left);
		const int32 toX = std::min(left + glyph->width - 1, clip.right);
		const int32 fromY = std::max(top, clip.top);
		const int32 toY = std::min(top + glyph->rows - 1, clip.bottom);
		for (int32 y = fromY; y <= toY; y++) {
			const uint8* coverage =
			    glyph->coverage.data() + static_cast<ptrdiff_t>(y - top) * glyph->width;
			for (int32 x = fromX; x <= toX; x++) {
				const uint8 cover = coverage[x - left];
				if (cover != 0)
					_BlendTextPixel(_PixelAt(x, y), cover);
			}
		}
	}
	return end;
}

void Painter::_BlendTextPixel(uint8* pixel, uint8 cover)
{
	const DrawState& state = mState;
	const rgb_color high = state.highColor;
	switch (state.drawingMode) {
	case B_OP_COPY:
		// Edges blend from the high colour into the low one, not into what
		// is underneath.
		if (cover == 255) {
			store(pixel, high);
		} else {
			const rgb_color low = state.lowColor;
			store(pixel, {mix(high.red, low.red, cover), mix(high.green, low.green, cover),
			              mix(high.blue, low.blue, cover), mix(high.alpha, low.alpha, cover)});
		}
		break;
	case B_OP_OVER:
		overlay_source(pixel, high, cover);
		break;
	case B_OP_ALPHA:
		if (state.alphaFunction == B_ALPHA_COMPOSITE)
			composite_source(pixel, high, high.alpha * cover);
		else
			overlay_source(pixel, high, high.alpha * cover / 255);
		break;
	default:
		if (cover >= kTextThreshold)
			apply_operator(pixel, high, state);
		break;
	}
}

} // namespace BPrivate
