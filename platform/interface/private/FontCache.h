// The process-wide store of outline faces and their rendered glyphs. Faces are
// found through fontconfig and rasterized with FreeType; every glyph is
// rendered once per face and size and then kept, so drawing a short string
// costs a few lookups. Glyphs are never evicted, which keeps pointers handed
// out valid for the life of the process and lets painters blit without a lock.
#ifndef _FONT_CACHE_H
#define _FONT_CACHE_H

#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

struct FontGlyph
{
	// Pen advance in pixels, unhinted, so measuring and drawing agree exactly.
	float advance = 0;
	// Offset of the coverage image's top-left pixel from the pen on the base line
	// (y grows downwards).
	int32 left = 0;
	int32 top = 0;
	int32 width = 0;
	int32 rows = 0;
	// width × rows coverage values, 0 (none) to 255 (full), row by row.
	std::vector<uint8> coverage;
};

struct FontMetrics
{
	float ascent = 0;
	float descent = 0;
	float leading = 0;
};

class FontFace;

class FontCache
{
public:
	static FontCache& Default();

	// The face that best matches family and style, or null when fontconfig
	// knows no font file at all or FreeType cannot open it. With exactFamily,
	// a best match of another family also counts as not found.
	const FontFace* FindFace(const char* family, const char* style, bool exactFamily = false);

	FontMetrics Metrics(const FontFace* face, float size);
	float StringWidth(const FontFace* face, float size, const char* text, int32 length);
	// Appends the glyph of every character of text (UTF-8, at most length bytes,
	// up to a zero byte) to glyphs.
	void Layout(const FontFace* face, float size, const char* text, int32 length,
	            std::vector<const FontGlyph*>& glyphs);

	// The names the face really has, which may differ from those asked for.
	static const char* FamilyName(const FontFace* face);
	static const char* StyleName(const FontFace* face);

private:
	FontCache();
	~FontCache() = delete;

	std::unique_ptr<FontFace> _OpenFace(const char* family, const char* style);
	const FontGlyph& _Glyph(const FontFace* face, float size, uint32 codePoint);

	struct FaceEntry
	{
		std::string family;
		std::string style;
		std::unique_ptr<FontFace> face;
	};

	std::mutex mLock;
	void* mLibrary = nullptr;
	// A handful of faces at most: a linear search beats hashing two strings.
	std::vector<FaceEntry> mFaces;
};

// Decodes one UTF-8 character starting at text[index] (never reading at or past
// end) and moves index past it. Malformed sequences yield U+FFFD and consume
// one byte, so bad input can neither stall nor over-read.
uint32 NextCodePoint(const char* text, int32 end, int32& index);

} // namespace BPrivate

#endif // _FONT_CACHE_H
