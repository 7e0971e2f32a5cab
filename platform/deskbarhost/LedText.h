// The text of an item drawn in LED figures: the seven-segment digits, the
// period and the degree sign, 15 rows high from the strip's top, lit in one
// colour each over the strip's background. The host has the item's pixels
// only; reading them back gives the panel the same temperatures the strip
// shows (a label, a tooltip) and nothing the strip does not.
#ifndef _LED_TEXT_H
#define _LED_TEXT_H

#include <IconPixmap.h>

#include <string>

namespace BPrivate {

class LedText
{
public:
	static constexpr int32 kGlyphHeight = 15;

	// The readings left to right, each ending in its degree sign and one
	// blank between them ("45° 38.5°"); "" when the strip holds none. A
	// figure that is no glyph ends the text at the reading before it.
	static std::string Read(const IconPixmap& strip);
	// As wide as text at its widest: every digit an 8.
	static std::string Guide(const std::string& text);
};

} // namespace BPrivate

#endif // _LED_TEXT_H
