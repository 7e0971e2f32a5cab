/*
 * Finds font files through fontconfig, opens them with FreeType, and turns UTF-8 text into widths
 * and 8-bit glyph coverage. FindFace() opens each pair of names once and keeps the result.
 * StringWidth() and Layout() decode text with NextCodePoint() and fetch glyphs from _Glyph(),
 * which renders on first use and then answers from the face's strike. mLock guards the face list,
 * the strikes and FreeType's per-face state, so _Glyph() must be called with it held.
 */
#include "FontCache.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <unordered_map>

namespace BPrivate {

namespace {

constexpr uint32 kReplacementCharacter = 0xfffd;
constexpr FT_UInt kDotsPerInch = 72;
constexpr double kSubpixelsPerPixel = 64.0;

// A strike is one face at one size, keyed by the size in 1/64 pixel.
int32 strike_key(float size)
{
	// Size 12.5 gives key 800; sizes that round to the same 1/64 pixel share their glyphs.
	return static_cast<int32>(std::lround(size * kSubpixelsPerPixel));
}

bool is_continuation_byte(uint8 byte)
{
	return (byte & 0xc0) == 0x80;
}

int32 text_end(const char* text, int32 length)
{
	if (text == nullptr)
		return 0;
	if (length < 0)
		return static_cast<int32>(strlen(text));
	// A length is only an upper limit: text still ends at an earlier NUL.
	return static_cast<int32>(strnlen(text, static_cast<size_t>(length)));
}

} // namespace

class FontFace
{
public:
	// Takes over the handle, which the destructor releases.
	FontFace(FT_Face face) : mFace(face) {}
	~FontFace() { FT_Done_Face(mFace); }

	FT_Face Handle() const { return mFace; }

	std::unordered_map<uint32, FontGlyph>& Strike(float size) { return mStrikes[strike_key(size)]; }

private:
	FT_Face mFace;
	// Growing an unordered_map does not move its elements, so glyph pointers given out by Layout()
	// survive later insertions.
	std::unordered_map<int32, std::unordered_map<uint32, FontGlyph>> mStrikes;
};

// Decodes the sequence at index, which must be below end, and moves index past it. Malformed input
// yields the replacement character and moves one byte, so callers' loops always advance and can
// pick up at the next valid lead byte. The bytes e2 82 ac give 2, then 0x82, then 0x20ac, and
// index grows by 3.
uint32 NextCodePoint(const char* text, int32 end, int32& index)
{
	const auto* bytes = reinterpret_cast<const uint8*>(text);
	const uint8 lead = bytes[index];
	int32 extra;
	uint32 codePoint;
	// The lowest code point that needs this many bytes; c0 80 decodes to 0, below 0x80, and is
	// refused as overlong.
	uint32 smallest;
	if (lead < 0x80) {
		index++;
		return lead;
	} else if ((lead & 0xe0) == 0xc0) {
		extra = 1;
		codePoint = lead & 0x1f;
		smallest = 0x80;
	} else if ((lead & 0xf0) == 0xe0) {
		extra = 2;
		codePoint = lead & 0x0f;
		smallest = 0x800;
	} else if ((lead & 0xf8) == 0xf0) {
		extra = 3;
		codePoint = lead & 0x07;
		smallest = 0x10000;
	} else {
		// A stray continuation byte or a lead of f8 and above.
		index++;
		return kReplacementCharacter;
	}

	// The count left includes the lead byte, so a three-byte sequence with two bytes left (2 <= 2)
	// is cut off.
	if (end - index <= extra) {
		index++;
		return kReplacementCharacter;
	}
	for (int32 i = 1; i <= extra; i++) {
		if (!is_continuation_byte(bytes[index + i])) {
			index++;
			return kReplacementCharacter;
		}
		codePoint = (codePoint << 6) | (bytes[index + i] & 0x3f);
	}
	const bool overlong = codePoint < smallest;
	const bool surrogate = codePoint >= 0xd800 && codePoint <= 0xdfff;
	if (overlong || surrogate || codePoint > 0x10ffff) {
		index++;
		return kReplacementCharacter;
	}
	index += extra + 1;
	return codePoint;
}

FontCache& FontCache::Default()
{
	// Never destroyed: painters in other threads may still hold glyphs at exit.
	static FontCache* cache = new FontCache;
	return *cache;
}

FontCache::FontCache()
{
	FT_Library library = nullptr;
	// If FreeType fails to start, mLibrary stays null and FindFace() returns null, which measures
	// as zero width.
	if (FT_Init_FreeType(&library) == 0)
		mLibrary = library;
}

const FontFace* FontCache::FindFace(const char* family, const char* style, bool exactFamily)
{
	if (mLibrary == nullptr || family == nullptr || style == nullptr)
		return nullptr;

	// Held through the search and opening, so two threads asking for the same font open it once.
	std::lock_guard<std::mutex> lock(mLock);
	const FaceEntry* entry = nullptr;
	for (const FaceEntry& candidate : mFaces) {
		if (candidate.family == family && candidate.style == style) {
			entry = &candidate;
			break;
		}
	}
	if (entry == nullptr) {
		// Failures are remembered too, so a missing font costs one search only.
		mFaces.push_back({family, style, _OpenFace(family, style)});
		entry = &mFaces.back();
	}

	const FontFace* face = entry->face.get();
	// fontconfig answers with its nearest match, so an exact request compares the family actually
	// opened. The substitute stays cached for callers that accept one.
	if (face != nullptr && exactFamily && strcasecmp(face->Handle()->family_name, family) != 0)
		return nullptr;
	return face;
}

std::unique_ptr<FontFace> FontCache::_OpenFace(const char* family, const char* style)
{
	std::unique_ptr<FontFace> face;
	FcPattern* pattern = FcPatternCreate();
	FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
	FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
	FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
	// Both substitutions must run before FcFontMatch, which expects a pattern with the
	// configuration's rules and defaults filled in.
	FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
	FcDefaultSubstitute(pattern);
	FcResult result = FcResultNoMatch;
	FcPattern* match = FcFontMatch(nullptr, pattern, &result);
	FcChar8* file = nullptr;
	int index = 0;
	if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
		// Selects the face within a collection file; stays 0 if the pattern has none.
		FcPatternGetInteger(match, FC_INDEX, 0, &index);
		FT_Face handle = nullptr;
		if (FT_New_Face(static_cast<FT_Library>(mLibrary), reinterpret_cast<const char*>(file),
		                index, &handle) == 0)
			face = std::make_unique<FontFace>(handle);
	}
	// The file name belongs to match, so match must outlive FT_New_Face.
	if (match != nullptr)
		FcPatternDestroy(match);
	FcPatternDestroy(pattern);
	return face;
}

const char* FontCache::FamilyName(const FontFace* face)
{
	return face != nullptr ? face->Handle()->family_name : "";
}

const char* FontCache::StyleName(const FontFace* face)
{
	return face != nullptr ? face->Handle()->style_name : "";
}

FontMetrics FontCache::Metrics(const FontFace* face, float size)
{
	FontMetrics metrics;
	if (face == nullptr)
		return metrics;
	// Design metrics scaled exactly; hinted metrics would round per size.
	const FT_Face handle = face->Handle();
	// Pixels per design unit: at size 12 with 2048 units per em, an ascender of 1536 becomes 9
	// pixels.
	const double scale = size / static_cast<double>(handle->units_per_EM);
	metrics.ascent = static_cast<float>(handle->ascender * scale);
	// FreeType's descender is negative below the baseline; ours is positive.
	metrics.descent = static_cast<float>(-handle->descender * scale);
	// What line spacing leaves after ascent and descent: 2400 - 1900 + (-400) is 100 units.
	metrics.leading =
	    static_cast<float>((handle->height - handle->ascender + handle->descender) * scale);
	return metrics;
}

float FontCache::StringWidth(const FontFace* face, float size, const char* text, int32 length)
{
	if (face == nullptr)
		return 0;
	std::lock_guard<std::mutex> lock(mLock);
	const int32 end = text_end(text, length);
	double width = 0;
	for (int32 index = 0; index < end;)
		width += _Glyph(face, size, NextCodePoint(text, end, index)).advance;
	return static_cast<float>(width);
}

// Appends one glyph per code point without clearing the vector. The pointers refer to cached
// glyphs, which are not changed once filled.
void FontCache::Layout(const FontFace* face, float size, const char* text, int32 length,
                       std::vector<const FontGlyph*>& glyphs)
{
	if (face == nullptr)
		return;
	std::lock_guard<std::mutex> lock(mLock);
	const int32 end = text_end(text, length);
	for (int32 index = 0; index < end;)
		glyphs.push_back(&_Glyph(face, size, NextCodePoint(text, end, index)));
}

const FontGlyph& FontCache::_Glyph(const FontFace* constFace, float size, uint32 codePoint)
{
	// The cache owns the faces; the const pointer given out only keeps callers
	// from touching them.
	FontFace* face = const_cast<FontFace*>(constFace);
	auto& strike = face->Strike(size);
	auto found = strike.find(codePoint);
	if (found != strike.end())
		return found->second;

	// Stored before rendering, so a glyph that fails below is remembered with whatever was filled
	// in and is not tried again.
	FontGlyph& glyph = strike[codePoint];
	const FT_Face handle = face->Handle();
	// A character the face lacks gives index 0, its missing-glyph shape.
	const FT_UInt index = FT_Get_Char_Index(handle, codePoint);

	// Unscaled, so the advance is in design units: 1024 of 2048 per em at size 12 is 6 pixels.
	FT_Fixed designAdvance = 0;
	if (FT_Get_Advance(handle, index, FT_LOAD_NO_SCALE, &designAdvance) == 0)
		glyph.advance =
		    static_cast<float>(designAdvance * static_cast<double>(size) / handle->units_per_EM);

	// At 72 dpi a point is a pixel, so 12 becomes 768 in 26.6 format. The size is set for each new
	// glyph because all strikes share the face.
	const auto charSize = static_cast<FT_F26Dot6>(std::lround(size * kSubpixelsPerPixel));
	if (charSize <= 0 || FT_Set_Char_Size(handle, charSize, 0, kDotsPerInch, kDotsPerInch) != 0)
		return glyph;
	// Light hinting only snaps vertically, so glyph shapes keep the unhinted
	// horizontal positions the advances above describe.
	if (FT_Load_Glyph(handle, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
		return glyph;

	const FT_GlyphSlot slot = handle->glyph;
	const FT_Bitmap& bitmap = slot->bitmap;
	// Glyphs without pixels, such as a space, keep just their advance.
	if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
		return glyph;
	glyph.left = slot->bitmap_left;
	// FreeType measures upwards from the baseline; negated, a top row 9 pixels above it is -9.
	glyph.top = -slot->bitmap_top;
	glyph.width = static_cast<int32>(bitmap.width);
	glyph.rows = static_cast<int32>(bitmap.rows);
	glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.rows);
	// Stretches the gray levels to 0 to 255: with 17 levels, 16 becomes 255.
	const int32 maxGray = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
	for (int32 y = 0; y < glyph.rows; y++) {
		// A negative pitch stores the rows bottom-up.
		const ptrdiff_t rowIndex = bitmap.pitch >= 0 ? y : glyph.rows - 1 - y;
		const uint8* row = bitmap.buffer + rowIndex * std::abs(bitmap.pitch);
		for (int32 x = 0; x < glyph.width; x++)
			glyph.coverage[static_cast<size_t>(y) * glyph.width + x] =
			    static_cast<uint8>(row[x] * 255 / maxGray);
	}
	return glyph;
}

} // namespace BPrivate

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__; either one
// enables the function below.
#define CALIDRA_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(CALIDRA_LEAK_CHECKED)
// fontconfig loses a block or two while it parses its XML configuration, once
// per process. Its library is built without frame pointers, so the leak can
// only be told apart by the module it was allocated in.
extern "C" const char* __lsan_default_suppressions()
{
	return "leak:libfontconfig.so\n";
}
#endif
