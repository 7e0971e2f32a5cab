// A rectangle of a window (or of a bitmap that accepts views) that draws
// itself and handles the mouse. Views form a tree: a view's frame is in its
// parent's coordinates, its bounds in its own, with (0, 0) at its left-top
// corner; edges are inclusive, so BRect(0, 0, 9, 9) is 10 x 10 pixels.
//
// Drawing goes at once into the pixels behind the view: its window's
// backing store (shown on screen at the end of the current message, at
// Sync(), Flush() or at the next update) or the bitmap it is attached to,
// clipped to the part of the view its ancestors leave visible, and during
// Draw() to the rectangle being updated. Drawing calls, and every call that
// changes drawing state or the tree of an attached view, need the view's
// looper locked; a view attached to nothing draws nowhere. Each view keeps
// one drawing state (colours, modes, pen, font).
#ifndef _VIEW_H
#define _VIEW_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <Handler.h>
#include <InterfaceDefs.h>
#include <Point.h>
#include <Rect.h>
#include <Region.h>

#include <memory>
#include <vector>

class BBitmap;
class BMessage;
class BWindow;

namespace BPrivate {
struct DrawState;
}

// Mouse buttons.
enum {
	B_PRIMARY_MOUSE_BUTTON = 0x01,
	B_SECONDARY_MOUSE_BUTTON = 0x02,
	B_TERTIARY_MOUSE_BUTTON = 0x04,
};

// How MouseMoved()'s pointer relates to the view.
enum {
	B_ENTERED_VIEW = 0,
	B_INSIDE_VIEW = 1,
	B_EXITED_VIEW = 2,
	B_OUTSIDE_VIEW = 3,
};

// Event masks: a view with B_POINTER_EVENTS gets every mouse event of its
// window, wherever the pointer is (B_OUTSIDE_VIEW while it is elsewhere).
enum {
	B_POINTER_EVENTS = 0x00000001,
	B_KEYBOARD_EVENTS = 0x00000002,
};

// Event mask options.
enum {
	B_LOCK_WINDOW_FOCUS = 0x00000001,
	B_SUSPEND_VIEW_FOCUS = 0x00000002,
	B_NO_POINTER_HISTORY = 0x00000004,
	B_FULL_POINTER_HISTORY = 0x00000008,
};

// View flags.
enum {
	B_FULL_UPDATE_ON_RESIZE = 0x80000000UL,
	_B_RESERVED1_ = 0x40000000UL,
	B_WILL_DRAW = 0x20000000UL,
	B_PULSE_NEEDED = 0x10000000UL,
	B_NAVIGABLE_JUMP = 0x08000000UL,
	B_FRAME_EVENTS = 0x04000000UL,
	B_NAVIGABLE = 0x02000000UL,
	B_SUBPIXEL_PRECISE = 0x01000000UL,
	B_DRAW_ON_CHILDREN = 0x00800000UL,
	B_INPUT_METHOD_AWARE = 0x00400000UL,
};

// Resizing modes: how a view's edges follow its parent's when the parent is
// resized. The rule packs the top, left, bottom and right edges' anchors
// into one nibble each.
enum {
	_VIEW_TOP_ = 1,
	_VIEW_LEFT_ = 2,
	_VIEW_BOTTOM_ = 3,
	_VIEW_RIGHT_ = 4,
	_VIEW_CENTER_ = 5,
};

constexpr uint32 _rule_(uint32 top, uint32 left, uint32 bottom, uint32 right)
{
	return (top << 12) | (left << 8) | (bottom << 4) | right;
}

enum {
	B_FOLLOW_NONE = 0,
	B_FOLLOW_ALL_SIDES = _rule_(_VIEW_TOP_, _VIEW_LEFT_, _VIEW_BOTTOM_, _VIEW_RIGHT_),
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
	B_FOLLOW_LEFT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_LEFT_),
	B_FOLLOW_RIGHT = _rule_(0, _VIEW_RIGHT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_LEFT_RIGHT = _rule_(0, _VIEW_LEFT_, 0, _VIEW_RIGHT_),
	B_FOLLOW_H_CENTER = _rule_(0, _VIEW_CENTER_, 0, _VIEW_CENTER_),
	B_FOLLOW_TOP = _rule_(_VIEW_TOP_, 0, _VIEW_TOP_, 0),
	B_FOLLOW_BOTTOM = _rule_(_VIEW_BOTTOM_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_TOP_BOTTOM = _rule_(_VIEW_TOP_, 0, _VIEW_BOTTOM_, 0),
	B_FOLLOW_V_CENTER = _rule_(_VIEW_CENTER_, 0, _VIEW_CENTER_, 0),
	B_FOLLOW_LEFT_TOP = B_FOLLOW_LEFT | B_FOLLOW_TOP,
};

// Which parts of a font SetFont() takes.
enum {
	B_FONT_FAMILY_AND_STYLE = 0x00000001,
	B_FONT_SIZE = 0x00000002,
	B_FONT_SHEAR = 0x00000004,
	B_FONT_ROTATION = 0x00000008,
	B_FONT_SPACING = 0x00000010,
	B_FONT_ENCODING = 0x00000020,
	B_FONT_FACE = 0x00000040,
	B_FONT_FLAGS = 0x00000080,
	B_FONT_FALSE_BOLD_WIDTH = 0x00000100,
	B_FONT_ALL = 0x000001FF,
};

class BView : public BHandler
{
public:
	BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags);
	// Takes the frame, modes, flags, colours, drawing state and font from
	// the archive, and instantiates the archived children.
	BView(BMessage* archive);
	// Deletes the children. A view still in a tree takes itself out first.
	virtual ~BView();

	static BArchivable* Instantiate(BMessage* archive);
	// Adds the frame, modes, flags and colours, the drawing state where it
	// differs from a new view's, and with deep the children under "_views".
	virtual status_t Archive(BMessage* archive, bool deep = true) const;

	// Hooks, called in the window's thread with the window locked.
	virtual void AttachedToWindow();
	virtual void AllAttached();
	virtual void DetachedFromWindow();
	virtual void AllDetached();
	virtual void MessageReceived(BMessage* message);
	virtual void Draw(BRect updateRect);
	virtual void MouseDown(BPoint where);
	virtual void MouseUp(BPoint where);
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);
	// For the window's focus view: a key typed, as the UTF-8 text it types.
	virtual void KeyDown(const char* bytes, int32 numBytes);
	// With B_FRAME_EVENTS, after the frame moved (new left-top, in the
	// parent) or was resized (new width and height).
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);

	// The frame's width and height, unless a view knows better.
	virtual void GetPreferredSize(float* width, float* height);
	virtual void ResizeToPreferred();

	// The focus view of its window gets the keys typed there.
	virtual void MakeFocus(bool focus = true);
	bool IsFocus() const;

	virtual void Show();
	virtual void Hide();
	// True while this view or one of its ancestors is hidden.
	bool IsHidden() const;

	// The tree. before names the sibling the child goes in front of (null:
	// at the end, drawn last and hit first).
	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	bool RemoveSelf();
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* NextSibling() const;
	BView* PreviousSibling() const;
	// Null for a view placed directly in a window or a bitmap.
	BView* Parent() const;
	// The window the view is in; for a view in a bitmap, the bitmap's own
	// hidden window.
	BWindow* Window() const;
	// Searches this view and its descendants.
	BView* FindView(const char* name) const;

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	void ResizeTo(float width, float height);
	void ResizeBy(float dWidth, float dHeight);
	uint32 ResizingMode() const;
	void SetResizingMode(uint32 mode);
	uint32 Flags() const;
	void SetFlags(uint32 flags);

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;
	void ConvertToParent(BPoint* point) const;
	BPoint ConvertToParent(BPoint point) const;
	void ConvertToParent(BRect* rect) const;
	BRect ConvertToParent(BRect rect) const;

	// The colour the window erases the view with before Draw();
	// B_TRANSPARENT_COLOR means it never erases it.
	void SetViewColor(rgb_color color);
	void SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color ViewColor() const;
	void SetHighColor(rgb_color color);
	void SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color HighColor() const;
	void SetLowColor(rgb_color color);
	void SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha = 255);
	rgb_color LowColor() const;

	void SetDrawingMode(drawing_mode mode);
	drawing_mode DrawingMode() const;
	void SetBlendingMode(source_alpha sourceAlpha, alpha_function alphaFunction);
	void GetBlendingMode(source_alpha* sourceAlpha, alpha_function* alphaFunction) const;
	void SetPenSize(float size);
	float PenSize() const;
	void MovePenTo(BPoint where);
	void MovePenTo(float x, float y);
	void MovePenBy(float dx, float dy);
	BPoint PenLocation() const;

	void SetFont(const BFont* font, uint32 mask = B_FONT_ALL);
	void GetFont(BFont* font) const;
	void SetFontSize(float size);
	void GetFontHeight(font_height* height) const;
	float StringWidth(const char* string) const;
	float StringWidth(const char* string, int32 length) const;

	void FillRect(BRect rect, ::pattern fill = B_SOLID_HIGH);
	void StrokeRect(BRect rect, ::pattern stroke = B_SOLID_HIGH);
	void StrokeLine(BPoint to, ::pattern stroke = B_SOLID_HIGH);
	void StrokeLine(BPoint from, BPoint to, ::pattern stroke = B_SOLID_HIGH);
	// At the pen location (the first form), a point or the left-top of a
	// rectangle, unscaled; with two rectangles, the source part.
	void DrawBitmap(const BBitmap* bitmap);
	void DrawBitmap(const BBitmap* bitmap, BPoint where);
	void DrawBitmap(const BBitmap* bitmap, BRect destRect);
	void DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destRect);
	void DrawBitmapAsync(const BBitmap* bitmap);
	void DrawBitmapAsync(const BBitmap* bitmap, BPoint where);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect destRect);
	void DrawBitmapAsync(const BBitmap* bitmap, BRect sourceRect, BRect destRect);
	// From the pen location or `where` on the base line; the pen moves to
	// the end of the text.
	void DrawString(const char* string);
	void DrawString(const char* string, BPoint where);
	void DrawString(const char* string, int32 length);
	void DrawString(const char* string, int32 length, BPoint where);

	// Limits all later drawing to region (view coordinates) on top of what
	// the window lets the view draw; nullptr lifts the limit. The region is
	// copied.
	void ConstrainClippingRegion(BRegion* region);

	// Asks for a Draw() of the rectangle (of the whole view) in the window's
	// thread, after the current message.
	void Invalidate();
	void Invalidate(BRect rect);
	// Shows what has been drawn; Sync() also waits until it is shown.
	void Flush() const;
	void Sync() const;

	// The pointer in view coordinates and the buttons down. With
	// checkMessageQueue, runs the window's pending updates first, then takes
	// the first mouse event still queued for the window (moves older than
	// 10 ms skipped unless B_FULL_POINTER_HISTORY); else, or without one,
	// where the pointer is now.
	void GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue = true);

	status_t SetEventMask(uint32 mask, uint32 options = 0);
	uint32 EventMask();
	// An event mask that lasts until every mouse button is up; meant for
	// MouseDown().
	status_t SetMouseEventMask(uint32 mask, uint32 options = 0);

private:
	friend class BWindow;

	void _InitObject(BRect frame, uint32 resizingMode, uint32 flags);
	void _Attach(BWindow* window);
	void _Detach();
	void _ForgetInWindow(BWindow* window);
	void _CallAllAttached();
	void _AssertLocked() const;
	bool _IsTopView() const;
	// The view's (0, 0) in its window's coordinates.
	BPoint _OffsetInWindow() const;
	// The part of the view its ancestors leave visible, in window
	// coordinates; invalid when nothing is.
	BRect _VisibleInWindow() const;
	BRect _DrawingClip() const;
	// Runs a drawing operation on the view's pixels; false when it had
	// nowhere to draw.
	template <typename Operation> bool _Paint(Operation&& operation);
	void _DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destRect);
	void _FollowParent(float dWidth, float dHeight);
	void _SetFrame(BRect frame);
	void _InvalidateInWindow(BRect windowRect);
	uint32 _EffectiveEventMask() const;

	BRect mFrame;
	uint32 mResizingMode = 0;
	uint32 mFlags = 0;
	int32 mHideLevel = 0;
	rgb_color mViewColor = {255, 255, 255, 255};
	// Kept apart, so the rasterizer's types stay out of this header.
	std::unique_ptr<BPrivate::DrawState> mState;
	BView* mParent = nullptr;
	BWindow* mWindow = nullptr;
	std::vector<BView*> mChildren;
	uint32 mEventMask = 0;
	uint32 mEventOptions = 0;
	uint32 mMouseEventMask = 0;
	uint32 mMouseEventOptions = 0;
	// Window coordinates; set while Draw() runs for an update.
	BRect mUpdateClip;
	// View coordinates; only while mClippingConstrained.
	BRegion mClippingConstraint;
	bool mClippingConstrained = false;
	bool mInUpdate = false;
};

#endif // _VIEW_H
