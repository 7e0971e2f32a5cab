/*
 * Packs a colour into a message as the raw bytes of its rgb_color, under a single field name.
 */
#include "ColorDrop.h"

#include <AppDefs.h>
#include <TypeConstants.h>

namespace BPrivate {

namespace {

constexpr char kDroppedColorField[] = "RGBColor";

} // namespace

BMessage color_drop_message(rgb_color color)
{
	BMessage drop(B_SIMPLE_DATA);
	drop.AddData(kDroppedColorField, B_RGB_COLOR_TYPE, &color, sizeof(color));
	return drop;
}

} // namespace BPrivate
