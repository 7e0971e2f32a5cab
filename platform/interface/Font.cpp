/*
 * Holds a font as two names and a size, and looks up the face behind them only when metrics or
 * widths are needed. Those lookups go through _Face() to the process-wide FontCache, so equal
 * fonts share one face and its glyphs. SetFamilyAndStyle() asks the same cache before it changes
 * any name.
 */
#include "Font.h"

#include <cmath>
#include <cstring>

#include "FontCache.h"

using BPrivate::FontCache;

namespace {

// DejaVu stands in for the system fonts; all three are fixed for the process.
constinit const BFont kPlainFont("DejaVu Sans", "Book", 12);
constinit const BFont kBoldFont("DejaVu Sans", "Bold", 12);
constinit const BFont kFixedFont("DejaVu Sans Mono", "Book", 12);

} // namespace

const BFont* be_plain_font = &kPlainFont;
const BFont* be_bold_font = &kBoldFont;
const BFont* be_fixed_font = &kFixedFont;

BFont::BFont() : BFont(kPlainFont)
{
}

BFont::BFont(const BFont* font) : BFont(font != nullptr ? *font : kPlainFont)
{
}

status_t BFont::SetFamilyAndStyle(const font_family family, const font_style style)
{
	// A null style keeps the current one.
	if (family == nullptr)
		return B_BAD_VALUE;
	const char* wantedStyle = style != nullptr ? style : mStyle;
	// Only the family has to match, ignoring case; a style the family lacks is accepted and stored
	// as asked. Checking before copying leaves the font unchanged on failure.
	if (FontCache::Default().FindFace(family, wantedStyle, true) == nullptr)
		return B_NAME_NOT_FOUND;
	_CopyName(mFamily, family);
	if (style != nullptr)
		_CopyName(mStyle, style);
	return B_OK;
}

void BFont::GetFamilyAndStyle(font_family* family, font_style* style) const
{
	if (family != nullptr)
		strcpy(*family, mFamily);
	if (style != nullptr)
		strcpy(*style, mStyle);
}

void BFont::SetSize(float size)
{
	// NaN compares false with everything, so the upper clamp alone would let it through.
	if (std::isnan(size) || size < 0)
		size = 0;
	mSize = size > kMaxSize ? kMaxSize : size;
}

float BFont::Size() const
{
	return mSize;
}

void BFont::GetHeight(font_height* height) const
{
	if (height == nullptr)
		return;
	const BPrivate::FontMetrics metrics = FontCache::Default().Metrics(_Face(), mSize);
	height->ascent = metrics.ascent;
	height->descent = metrics.descent;
	height->leading = metrics.leading;
}

float BFont::StringWidth(const char* string) const
{
	return StringWidth(string, -1);
}

float BFont::StringWidth(const char* string, int32 length) const
{
	return FontCache::Default().StringWidth(_Face(), mSize, string, length);
}

bool BFont::operator==(const BFont& other) const
{
	return mSize == other.mSize && strcmp(mFamily, other.mFamily) == 0 &&
	       strcmp(mStyle, other.mStyle) == 0;
}

bool BFont::operator!=(const BFont& other) const
{
	return !(*this == other);
}

const BPrivate::FontFace* BFont::_Face() const
{
	// Without the exact flag, a substitute face is accepted.
	return FontCache::Default().FindFace(mFamily, mStyle);
}
