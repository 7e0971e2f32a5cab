// The tray's background, the parent of every item view. Items read the tray
// colour from it (Parent()->LowColor()), so it is both its view and its low
// colour.
#ifndef _TRAY_VIEW_H
#define _TRAY_VIEW_H

#include <View.h>

namespace BPrivate {

class TrayView : public BView
{
public:
	static constexpr rgb_color kTrayColor = {216, 216, 216, 255};

	explicit TrayView(BRect frame);
};

} // namespace BPrivate

#endif // _TRAY_VIEW_H
