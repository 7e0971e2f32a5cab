// A glyph as the bitmap the program draws with: B_RGBA32, lit pixels opaque
// white, every other pixel alpha 0.
#ifndef _GLYPH_BITMAP_H
#define _GLYPH_BITMAP_H

#include "GlyphDescription.h"

#include <memory>

class BBitmap;

namespace BPrivate {

// Null when the bitmap cannot be allocated.
std::unique_ptr<BBitmap> make_glyph_bitmap(const Glyph& glyph);

} // namespace BPrivate

#endif // _GLYPH_BITMAP_H
