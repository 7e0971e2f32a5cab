// Text that names a colour, as another program drops it: "#rrggbb", "#rgb"
// or "rgb(r, g, b)" with components 0 to 255, blanks around it allowed.
#ifndef _COLOR_TEXT_H
#define _COLOR_TEXT_H

#include <GraphicsDefs.h>

#include <string_view>

namespace BPrivate {

// True with the colour (opaque) when the whole text names one.
bool parse_color_text(std::string_view text, rgb_color* color);

} // namespace BPrivate

#endif // _COLOR_TEXT_H
