/*
 * Fills the tray with one grey and follows its window's size.
 */
#include <TrayView.h>

namespace BPrivate {

TrayView::TrayView(BRect frame) : BView(frame, "Tray", B_FOLLOW_ALL, B_WILL_DRAW)
{
	SetViewColor(kTrayColor);
	SetLowColor(kTrayColor);
}

} // namespace BPrivate
