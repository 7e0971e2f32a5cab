// The message a colour that another program drops arrives as, wherever it
// lands: B_SIMPLE_DATA with the colour as "RGBColor" of type
// B_RGB_COLOR_TYPE, the way a colour is dragged on this platform.
#ifndef _COLOR_DROP_H
#define _COLOR_DROP_H

#include <GraphicsDefs.h>
#include <Message.h>

namespace BPrivate {

BMessage color_drop_message(rgb_color color);

} // namespace BPrivate

#endif // _COLOR_DROP_H
