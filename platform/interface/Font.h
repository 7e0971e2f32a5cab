// Outline fonts. Sizes are in pixels (72 dpi); metrics and widths come from
// the face's design units scaled to the size, so they are exact and the same
// whether a string is measured or drawn.
#ifndef _FONT_H
#define _FONT_H

#include <SupportDefs.h>

#define B_FONT_FAMILY_LENGTH 63
#define B_FONT_STYLE_LENGTH 63

typedef char font_family[B_FONT_FAMILY_LENGTH + 1];
typedef char font_style[B_FONT_STYLE_LENGTH + 1];

struct font_height
{
	float ascent;
	float descent;
	float leading;
};

namespace BPrivate {
class FontFace;
}

class BFont
{
public:
	// A copy of be_plain_font.
	BFont();
	BFont(const BFont& font) = default;
	BFont(const BFont* font);
	BFont& operator=(const BFont& font) = default;

	// B_NAME_NOT_FOUND, with the font unchanged, when no installed font has
	// that family.
	status_t SetFamilyAndStyle(const font_family family, const font_style style);
	void GetFamilyAndStyle(font_family* family, font_style* style) const;

	// Clamped to 0 ... kMaxSize; a size that is not a number becomes 0.
	void SetSize(float size);
	float Size() const;

	void GetHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	bool operator==(const BFont& other) const;
	bool operator!=(const BFont& other) const;

	static constexpr float kMaxSize = 1000;

	// Platform-private: the face that draws this font, null when none could
	// be found. For the rasterizer.
	const BPrivate::FontFace* _Face() const;

	// Platform-private: a font fixed at compile time, so the system fonts are
	// usable before any other static initialisation runs.
	constexpr BFont(const char* family, const char* style, float size)
	    : mFamily{}, mStyle{}, mSize(size)
	{
		_CopyName(mFamily, family);
		_CopyName(mStyle, style);
	}

private:
	static constexpr void _CopyName(char* into, const char* name)
	{
		int32 i = 0;
		for (; i < B_FONT_FAMILY_LENGTH && name[i] != '\0'; i++)
			into[i] = name[i];
		into[i] = '\0';
	}

	font_family mFamily;
	font_style mStyle;
	float mSize;
};

extern const BFont* be_plain_font;
extern const BFont* be_bold_font;
extern const BFont* be_fixed_font;

#endif // _FONT_H
