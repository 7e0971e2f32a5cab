// How menus look: their colours, the spacing of their items, and the small
// drawings beside labels. Shared by menus, their items and the tracker that
// places menu windows.
#ifndef _MENU_LOOK_H
#define _MENU_LOOK_H

#include <GraphicsDefs.h>
#include <Rect.h>

class BView;

namespace BPrivate::menu_look {

inline constexpr rgb_color kBackgroundColor = {216, 216, 216, 255};
inline constexpr rgb_color kHighlightColor = {168, 168, 168, 255};
inline constexpr rgb_color kTextColor = {0, 0, 0, 255};
inline constexpr rgb_color kDisabledTextColor = {128, 128, 128, 255};
inline constexpr rgb_color kBorderColor = {112, 112, 112, 255};
inline constexpr rgb_color kSeparatorShadowColor = {152, 152, 152, 255};
inline constexpr rgb_color kSeparatorLightColor = {255, 255, 255, 255};

// Inside the border, around every item's text.
inline constexpr float kBorder = 1;
inline constexpr float kItemPaddingTop = 2;
inline constexpr float kItemPaddingBottom = 2;
// The check mark's column left of the labels, the arrow's right of them.
inline constexpr float kLabelInset = 18;
inline constexpr float kRightInset = 10;
inline constexpr float kArrowSpace = 14;
inline constexpr float kSeparatorHeight = 8;

// A text line's height at the view's font, padding included.
float line_height(const BView* view);
// In the item's frame (view coordinates), left of the label.
void draw_check_mark(BView* view, BRect itemFrame, bool enabled);
// A small triangle at the item's right end.
void draw_submenu_arrow(BView* view, BRect itemFrame, bool enabled);

} // namespace BPrivate::menu_look

#endif // _MENU_LOOK_H
