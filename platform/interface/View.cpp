/*
 * Keeps a tree of views, each with a frame in its parent's coordinates, and turns calls on a view
 * into pixels of its window. Drawing goes through _Paint(), which copies the view's DrawState,
 * adds the origin and clip derived from the tree and runs a Painter on the window's target. Moving
 * and resizing go through _SetFrame(), which passes growth on to the children, and then invalidate
 * the old and the new area. mWindow is null until _Attach() and again after _Detach(); while it is
 * set, drawing needs the window's lock. A view owns its children and deletes them with itself.
 */
#include "View.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <AppDefs.h>
#include <Bitmap.h>
#include <DisplayServer.h>
#include <Message.h>
#include <OS.h>
#include <Painter.h>
#include <Window.h>

#include "WindowInputQueue.h"

using BPrivate::DrawState;
using BPrivate::Painter;

namespace {

// Moves older than this are stale for GetMouse(), unless the view asks for
// the full history.
constexpr bigtime_t kPointerHistory = 10000;
// What a new view's archive leaves out: no UI colour, no tint.
constexpr int32 kNoUIColor = 0;
constexpr float kNoTint = 1.0f;
constexpr float kDefaultShear = 90.0f;
constexpr float kDefaultRotation = 0.0f;
// High, low and view colour, in that order; Archive() and the archive constructor must agree on
// it, because the entries are told apart by index alone.
constexpr int32 kArchivedColors = 3;

// How far an edge anchored this way moves, as a share of the parent's
// growth; indexed by the anchor nibble of a resizing mode.
constexpr float kEdgeShare[] = {
    0.0f, // none: stays
    0.0f, // _VIEW_TOP_
    0.0f, // _VIEW_LEFT_
    1.0f, // _VIEW_BOTTOM_
    1.0f, // _VIEW_RIGHT_
    0.5f, // _VIEW_CENTER_
};

// Nibbles past the table (6 to 15) count as 0, so an unknown anchor leaves its edge where it is.
// With a parent that grows by 20, anchor 4 moves the edge by 20 and anchor 5 by 10.
float edge_share(uint32 anchor)
{
	return anchor < std::size(kEdgeShare) ? kEdgeShare[anchor] : 0.0f;
}

// Red ends up in the top byte and alpha in the lowest: {0x12, 0x34, 0x56, 0xff} becomes
// 0x123456ff. A red of 128 or more makes the result negative, which unpack_color() copes with.
int32 pack_color(rgb_color color)
{
	return static_cast<int32>((uint32(color.red) << 24) | (uint32(color.green) << 16) |
	                          (uint32(color.blue) << 8) | color.alpha);
}

rgb_color unpack_color(int32 packed)
{
	// Shifting as unsigned brings in zeros instead of copies of the sign bit, so 0xff800040 comes
	// back as 255, 128, 0, 64.
	const uint32 value = static_cast<uint32>(packed);
	return {uint8(value >> 24), uint8(value >> 16), uint8(value >> 8), uint8(value)};
}

// A plain range check, so it relies on the modes being numbered without gaps from B_OP_COPY to
// B_OP_ALPHA. It screens values from callers and archives before they are cast or stored.
bool is_drawing_mode(int32 mode)
{
	return mode >= B_OP_COPY && mode <= B_OP_ALPHA;
}

// What Archive() compares with to decide which drawing state fields need writing.
const DrawState kDefaultState;

} // namespace

BView::BView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BHandler(name), mState(std::make_unique<DrawState>())
{
	_InitObject(frame, resizingMode, flags);
}

// Every field is optional: one that is missing or fails its check leaves the default in place, and
// a null archive gives a view with an empty state at (0, 0, 0, 0).
BView::BView(BMessage* archive) : BHandler(archive), mState(std::make_unique<DrawState>())
{
	BRect frame(0, 0, 0, 0);
	int32 resizingMode = B_FOLLOW_NONE;
	int32 flags = 0;
	if (archive != nullptr) {
		archive->FindRect("_frame", &frame);
		archive->FindInt32("_resize_mode", &resizingMode);
		archive->FindInt32("_flags", &flags);
	}
	// Must come before the colours are read, because it sets mViewColor from the default low
	// colour and would overwrite an archived one.
	_InitObject(frame, static_cast<uint32>(resizingMode), static_cast<uint32>(flags));
	if (archive == nullptr)
		return;

	rgb_color* const colors[kArchivedColors] = {&mState->highColor, &mState->lowColor, &mViewColor};
	for (int32 i = 0; i < kArchivedColors; i++) {
		int32 packed;
		if (archive->FindInt32("_color", i, &packed) == B_OK)
			*colors[i] = unpack_color(packed);
	}
	int16 hideLevel;
	// A negative level would need extra Hide() calls before the view disappeared, so it is raised
	// to 0.
	if (archive->FindInt16("_show", &hideLevel) == B_OK)
		mHideLevel = std::max<int16>(hideLevel, 0);
	// Mask and options are taken together or not at all.
	int32 mask;
	int32 options;
	if (archive->FindInt32("_evmask", 0, &mask) == B_OK &&
	    archive->FindInt32("_evmask", 1, &options) == B_OK) {
		mEventMask = static_cast<uint32>(mask);
		mEventOptions = static_cast<uint32>(options);
	}
	const char* family;
	const char* style;
	if (archive->FindString("_fname", 0, &family) == B_OK &&
	    archive->FindString("_fname", 1, &style) == B_OK)
		mState->font.SetFamilyAndStyle(family, style);
	float size;
	if (archive->FindFloat("_fflt", 0, &size) == B_OK)
		mState->font.SetSize(size);
	int32 mode;
	if (archive->FindInt32("_dmod", &mode) == B_OK && is_drawing_mode(mode))
		mState->drawingMode = static_cast<drawing_mode>(mode);
	// Both halves must be present and known values, otherwise the default pair stays; a
	// half-applied pair would be a blending mode nobody archived.
	int16 sourceAlpha;
	int16 alphaFunction;
	if (archive->FindInt16("_blend", 0, &sourceAlpha) == B_OK &&
	    archive->FindInt16("_blend", 1, &alphaFunction) == B_OK &&
	    (sourceAlpha == B_PIXEL_ALPHA || sourceAlpha == B_CONSTANT_ALPHA) &&
	    (alphaFunction == B_ALPHA_OVERLAY || alphaFunction == B_ALPHA_COMPOSITE)) {
		mState->sourceAlpha = static_cast<source_alpha>(sourceAlpha);
		mState->alphaFunction = static_cast<alpha_function>(alphaFunction);
	}
	float penSize;
	// Goes through the setter for its clamping of negative and NaN sizes. Its lock check passes
	// because the view has no window yet.
	if (archive->FindFloat("_psize", &penSize) == B_OK)
		SetPenSize(penSize);
	BPoint penLocation;
	if (archive->FindPoint("_ploc", &penLocation) == B_OK)
		mState->penLocation = penLocation;

	// The loop ends at the first index without a message. AddChild() only links here, as there is
	// no window to attach to; an object that is not a view is deleted, and a null one falls into
	// the same harmless delete.
	BMessage childArchive;
	for (int32 i = 0; archive->FindMessage("_views", i, &childArchive) == B_OK; i++) {
		BArchivable* object = instantiate_object(&childArchive);
		if (BView* child = dynamic_cast<BView*>(object))
			AddChild(child);
		else
			delete object;
	}
}

BView::~BView()
{
	if (mParent != nullptr) {
		fprintf(stderr, "BView \"%s\" deleted while still in a tree: remove it first\n",
		        Name() != nullptr ? Name() : "(unnamed)");
		mParent->RemoveChild(this);
	}
	while (!mChildren.empty()) {
		// Unlinked before it is deleted: with mParent still set, the child's destructor would
		// print the warning and call RemoveChild() on a parent that is being destroyed.
		BView* child = mChildren.back();
		mChildren.pop_back();
		child->mParent = nullptr;
		delete child;
	}
}

BArchivable* BView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, "BView"))
		return nullptr;
	return new BView(archive);
}

// Writes what the archive constructor reads. Each step runs only while status is B_OK, so the
// first failure skips the remaining fields and is what the caller gets; fields already added stay
// in the archive.
status_t BView::Archive(BMessage* archive, bool deep) const
{
	if (archive == nullptr)
		return B_BAD_VALUE;
	status_t status = BHandler::Archive(archive, deep);
	if (status == B_OK)
		status = archive->AddRect("_frame", mFrame);
	if (status == B_OK)
		status = archive->AddInt32("_resize_mode", static_cast<int32>(mResizingMode));
	if (status == B_OK)
		status = archive->AddInt32("_flags", static_cast<int32>(mFlags));
	const rgb_color colors[kArchivedColors] = {mState->highColor, mState->lowColor, mViewColor};
	for (int32 i = 0; status == B_OK && i < kArchivedColors; i++)
		status = archive->AddInt32("_color", pack_color(colors[i]));
	for (int32 i = 0; status == B_OK && i < kArchivedColors; i++)
		status = archive->AddInt32("_uicolor", kNoUIColor);
	for (int32 i = 0; status == B_OK && i < kArchivedColors; i++)
		status = archive->AddFloat("_uitint", kNoTint);
	if (status == B_OK)
		status = archive->AddInt16("_show", static_cast<int16>(mHideLevel));

	// The rest only where it differs from a new view's.
	if (status == B_OK && (mEventMask != 0 || mEventOptions != 0)) {
		status = archive->AddInt32("_evmask", static_cast<int32>(mEventMask));
		if (status == B_OK)
			status = archive->AddInt32("_evmask", static_cast<int32>(mEventOptions));
	}
	if (status == B_OK && mState->font != kDefaultState.font) {
		font_family family;
		font_style style;
		mState->font.GetFamilyAndStyle(&family, &style);
		status = archive->AddString("_fname", family);
		if (status == B_OK)
			status = archive->AddString("_fname", style);
		// The size goes first because the archive constructor reads index 0 as the size.
		const float values[] = {mState->font.Size(), kDefaultShear, kDefaultRotation};
		for (float value : values) {
			if (status == B_OK)
				status = archive->AddFloat("_fflt", value);
		}
	}
	if (status == B_OK && mState->penLocation != kDefaultState.penLocation)
		status = archive->AddPoint("_ploc", mState->penLocation);
	if (status == B_OK && mState->penSize != kDefaultState.penSize)
		status = archive->AddFloat("_psize", mState->penSize);
	if (status == B_OK && mState->drawingMode != kDefaultState.drawingMode)
		status = archive->AddInt32("_dmod", mState->drawingMode);
	if (status == B_OK && (mState->sourceAlpha != kDefaultState.sourceAlpha ||
	                       mState->alphaFunction != kDefaultState.alphaFunction)) {
		status = archive->AddInt16("_blend", static_cast<int16>(mState->sourceAlpha));
		if (status == B_OK)
			status = archive->AddInt16("_blend", static_cast<int16>(mState->alphaFunction));
	}

	// Children are added in list order, so the restored view appends them in the same order. A
	// shallow archive leaves them out.
	for (size_t i = 0; deep && status == B_OK && i < mChildren.size(); i++) {
		BMessage childArchive;
		status = mChildren[i]->Archive(&childArchive, deep);
		if (status == B_OK)
			status = archive->AddMessage("_views", &childArchive);
	}
	return status;
}

void BView::AttachedToWindow()
{
}

void BView::AllAttached()
{
}

void BView::DetachedFromWindow()
{
}

void BView::AllDetached()
{
}

void BView::MessageReceived(BMessage* message)
{
	BHandler::MessageReceived(message);
}

void BView::Draw(BRect)
{
}

void BView::MouseDown(BPoint)
{
}

void BView::MouseUp(BPoint)
{
}

void BView::KeyDown(const char*, int32)
{
}

// The window holds the focus, not the view, so without a window the request has no effect and is
// not remembered for later.
void BView::MakeFocus(bool focus)
{
	if (mWindow != nullptr)
		mWindow->_SetFocus(this, focus);
}

bool BView::IsFocus() const
{
	return mWindow != nullptr && mWindow->CurrentFocus() == this;
}

void BView::MouseMoved(BPoint, uint32, const BMessage*)
{
}

void BView::FrameMoved(BPoint)
{
}

void BView::FrameResized(float, float)
{
}

// The default preference is the current size, so ResizeToPreferred() changes nothing for a view
// that does not override this. Either pointer may be null.
void BView::GetPreferredSize(float* width, float* height)
{
	if (width != nullptr)
		*width = mFrame.Width();
	if (height != nullptr)
		*height = mFrame.Height();
}

void BView::ResizeToPreferred()
{
	// Preset with the current size, so an override that fills in only one of the two leaves the
	// other dimension as it is.
	float width = mFrame.Width();
	float height = mFrame.Height();
	GetPreferredSize(&width, &height);
	ResizeTo(width, height);
}

// Hide() and Show() nest: after two Hide() calls the view needs two Show() calls. Extra Show()
// calls are ignored, so the level does not drop below 0, and only the step from 1 to 0 causes a
// redraw.
void BView::Show()
{
	_AssertLocked();
	if (mHideLevel > 0 && --mHideLevel == 0 && mWindow != nullptr)
		_InvalidateInWindow(_VisibleInWindow());
}

void BView::Hide()
{
	_AssertLocked();
	// Before the level goes up, because _VisibleInWindow() returns an invalid rectangle for a
	// hidden view and the area it leaves would not be redrawn.
	if (mWindow != nullptr && mHideLevel == 0)
		_InvalidateInWindow(_VisibleInWindow());
	mHideLevel++;
}

// A view counts as hidden when an ancestor is, even if its own level is 0.
bool BView::IsHidden() const
{
	for (const BView* view = this; view != nullptr; view = view->mParent) {
		if (view->mHideLevel > 0)
			return true;
	}
	return false;
}

// Takes ownership of the child. Null, the view itself and a child that already has a place are
// refused without a change to the tree; the last case is reported on stderr.
void BView::AddChild(BView* child, BView* before)
{
	if (child == nullptr || child == this)
		return;
	// A window's top view has no parent but is in use all the same, hence the second test.
	if (child->mParent != nullptr || child->_IsTopView()) {
		fprintf(stderr, "BView::AddChild: \"%s\" already has a parent\n",
		        child->Name() != nullptr ? child->Name() : "(unnamed)");
		return;
	}
	_AssertLocked();
	// A `before` that is not a child here makes find() return the end, so the new child is
	// appended just as for null.
	auto position = std::find(mChildren.begin(), mChildren.end(), before);
	mChildren.insert(before != nullptr ? position : mChildren.end(), child);
	child->mParent = this;
	if (mWindow != nullptr) {
		// The parent link is already set, since the offsets and visibility of the child are worked
		// out by walking up through mParent. AllAttached() hooks wait until the whole subtree has
		// been attached.
		child->_Attach(mWindow);
		child->_CallAllAttached();
		child->_InvalidateInWindow(child->_VisibleInWindow());
	}
}

// Gives the child back to the caller without deleting it. Returns false, changing nothing, for
// null or a view that is not a direct child.
bool BView::RemoveChild(BView* child)
{
	if (child == nullptr || child->mParent != this)
		return false;
	_AssertLocked();
	BWindow* window = mWindow;
	if (window != nullptr) {
		// Measured while the child is still linked, because its offset and clipping come from its
		// ancestors. The area is redrawn afterwards through this view, as the child has no window
		// by then.
		const BRect uncovered = child->_VisibleInWindow();
		child->_Detach();
		_InvalidateInWindow(uncovered);
	}
	std::erase(mChildren, child);
	child->mParent = nullptr;
	if (window != nullptr)
		window->_PointerMasksChanged();
	return true;
}

bool BView::RemoveSelf()
{
	return mParent != nullptr && mParent->RemoveChild(this);
}

int32 BView::CountChildren() const
{
	return static_cast<int32>(mChildren.size());
}

BView* BView::ChildAt(int32 index) const
{
	if (index < 0 || index >= CountChildren())
		return nullptr;
	return mChildren[index];
}

BView* BView::NextSibling() const
{
	if (mParent == nullptr)
		return nullptr;
	const auto& siblings = mParent->mChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	return self != siblings.end() && self + 1 != siblings.end() ? *(self + 1) : nullptr;
}

BView* BView::PreviousSibling() const
{
	if (mParent == nullptr)
		return nullptr;
	const auto& siblings = mParent->mChildren;
	auto self = std::find(siblings.begin(), siblings.end(), this);
	return self != siblings.end() && self != siblings.begin() ? *(self - 1) : nullptr;
}

// The window's top view is kept from callers: a view directly below it reports null, as if it were
// a root. Inner code that needs the real chain uses mParent.
BView* BView::Parent() const
{
	if (mParent != nullptr && mParent->_IsTopView())
		return nullptr;
	return mParent;
}

BWindow* BView::Window() const
{
	return mWindow;
}

// Depth first, starting with the view itself, so the first match in child order wins when names
// repeat. Views without a name are passed over, but their children are still searched.
BView* BView::FindView(const char* name) const
{
	if (name == nullptr)
		return nullptr;
	if (Name() != nullptr && strcmp(Name(), name) == 0)
		return const_cast<BView*>(this);
	for (const BView* child : mChildren) {
		if (BView* found = child->FindView(name))
			return found;
	}
	return nullptr;
}

BRect BView::Frame() const
{
	return mFrame;
}

// The view's own coordinates start at (0, 0) wherever its frame lies; there is no scrolling
// offset.
BRect BView::Bounds() const
{
	return BRect(0, 0, mFrame.Width(), mFrame.Height());
}

void BView::MoveTo(BPoint where)
{
	MoveTo(where.x, where.y);
}

void BView::MoveTo(float x, float y)
{
	if (x == mFrame.left && y == mFrame.top)
		return;
	_AssertLocked();
	// Taken before the frame changes, since afterwards the vacated area can no longer be derived.
	// Both old and new areas are redrawn, each already clipped to the ancestors.
	const BRect before = _VisibleInWindow();
	_SetFrame(mFrame.OffsetToCopy(x, y));
	_InvalidateInWindow(before);
	_InvalidateInWindow(_VisibleInWindow());
}

void BView::MoveBy(float dx, float dy)
{
	MoveTo(mFrame.left + dx, mFrame.top + dy);
}

void BView::ResizeTo(float width, float height)
{
	// Views cover whole pixels, as their window's backing store does.
	width = std::max(std::round(width), 0.0f);
	// A width of 99.6 becomes 100 and a height of -3 becomes 0, which still covers one row of
	// pixels because edges are inclusive. Rounding before the comparison lets a change that rounds
	// away return early.
	height = std::max(std::round(height), 0.0f);
	if (width == mFrame.Width() && height == mFrame.Height())
		return;
	_AssertLocked();
	const BRect before = _VisibleInWindow();
	_SetFrame(BRect(mFrame.left, mFrame.top, mFrame.left + width, mFrame.top + height));
	_InvalidateInWindow(before);
	_InvalidateInWindow(_VisibleInWindow());
}

void BView::ResizeBy(float dWidth, float dHeight)
{
	ResizeTo(mFrame.Width() + dWidth, mFrame.Height() + dHeight);
}

uint32 BView::ResizingMode() const
{
	return mResizingMode;
}

void BView::SetResizingMode(uint32 mode)
{
	mResizingMode = mode;
}

uint32 BView::Flags() const
{
	return mFlags;
}

void BView::SetFlags(uint32 flags)
{
	mFlags = flags;
}

void BView::ConvertToScreen(BPoint* point) const
{
	*point = ConvertToScreen(*point);
}

// Adds up the frame offsets to the window and lets the window add its own position. Without a
// window the result stays relative to the root of the detached tree.
BPoint BView::ConvertToScreen(BPoint point) const
{
	point += _OffsetInWindow();
	return mWindow != nullptr ? mWindow->ConvertToScreen(point) : point;
}

void BView::ConvertToScreen(BRect* rect) const
{
	*rect = ConvertToScreen(*rect);
}

BRect BView::ConvertToScreen(BRect rect) const
{
	// The conversion is a pure shift, so mapping the view's origin once is enough and the size is
	// kept.
	const BPoint offset = ConvertToScreen(BPoint(0, 0));
	return rect.OffsetByCopy(offset.x, offset.y);
}

void BView::ConvertFromScreen(BPoint* point) const
{
	*point = ConvertFromScreen(*point);
}

BPoint BView::ConvertFromScreen(BPoint point) const
{
	// Undoes the shift by subtracting where the view's (0, 0) lies on the screen: with the origin
	// at (100, 50), screen point (130, 60) becomes (30, 10).
	return point - ConvertToScreen(BPoint(0, 0));
}

void BView::ConvertFromScreen(BRect* rect) const
{
	*rect = ConvertFromScreen(*rect);
}

BRect BView::ConvertFromScreen(BRect rect) const
{
	const BPoint offset = ConvertToScreen(BPoint(0, 0));
	return rect.OffsetByCopy(-offset.x, -offset.y);
}

void BView::ConvertToParent(BPoint* point) const
{
	*point = ConvertToParent(*point);
}

BPoint BView::ConvertToParent(BPoint point) const
{
	return point + mFrame.LeftTop();
}

void BView::ConvertToParent(BRect* rect) const
{
	*rect = ConvertToParent(*rect);
}

BRect BView::ConvertToParent(BRect rect) const
{
	return rect.OffsetByCopy(mFrame.left, mFrame.top);
}

void BView::SetViewColor(rgb_color color)
{
	_AssertLocked();
	mViewColor = color;
}

void BView::SetViewColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetViewColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::ViewColor() const
{
	return mViewColor;
}

void BView::SetHighColor(rgb_color color)
{
	_AssertLocked();
	mState->highColor = color;
}

void BView::SetHighColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetHighColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::HighColor() const
{
	return mState->highColor;
}

void BView::SetLowColor(rgb_color color)
{
	_AssertLocked();
	mState->lowColor = color;
}

void BView::SetLowColor(uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	SetLowColor(rgb_color{red, green, blue, alpha});
}

rgb_color BView::LowColor() const
{
	return mState->lowColor;
}

void BView::SetDrawingMode(drawing_mode mode)
{
	_AssertLocked();
	// An unknown mode is ignored and the old one stays, so the painter is not handed a value
	// outside the enum.
	if (is_drawing_mode(mode))
		mState->drawingMode = mode;
}

drawing_mode BView::DrawingMode() const
{
	return mState->drawingMode;
}

void BView::SetBlendingMode(source_alpha sourceAlpha, alpha_function alphaFunction)
{
	_AssertLocked();
	mState->sourceAlpha = sourceAlpha;
	mState->alphaFunction = alphaFunction;
}

void BView::GetBlendingMode(source_alpha* sourceAlpha, alpha_function* alphaFunction) const
{
	if (sourceAlpha != nullptr)
		*sourceAlpha = mState->sourceAlpha;
	if (alphaFunction != nullptr)
		*alphaFunction = mState->alphaFunction;
}

void BView::SetPenSize(float size)
{
	_AssertLocked();
	// Not a number, or below nothing, draws the thinnest line.
	mState->penSize = size >= 0 ? size : 0;
}

float BView::PenSize() const
{
	return mState->penSize;
}

void BView::MovePenTo(BPoint where)
{
	_AssertLocked();
	mState->penLocation = where;
}

void BView::MovePenTo(float x, float y)
{
	MovePenTo(BPoint(x, y));
}

void BView::MovePenBy(float dx, float dy)
{
	MovePenTo(mState->penLocation + BPoint(dx, dy));
}

BPoint BView::PenLocation() const
{
	return mState->penLocation;
}

// A full mask replaces the font as a whole. Otherwise only family with style, and size, are looked
// at; other bits in a partial mask change nothing.
void BView::SetFont(const BFont* font, uint32 mask)
{
	if (font == nullptr)
		return;
	_AssertLocked();
	if ((mask & B_FONT_ALL) == B_FONT_ALL) {
		mState->font = *font;
		return;
	}
	if ((mask & B_FONT_FAMILY_AND_STYLE) != 0) {
		font_family family;
		font_style style;
		font->GetFamilyAndStyle(&family, &style);
		mState->font.SetFamilyAndStyle(family, style);
	}
	if ((mask & B_FONT_SIZE) != 0)
		mState->font.SetSize(font->Size());
}

void BView::GetFont(BFont* font) const
{
	if (font != nullptr)
		*font = mState->font;
}

void BView::SetFontSize(float size)
{
	_AssertLocked();
	mState->font.SetSize(size);
}

void BView::GetFontHeight(font_height* height) const
{
	if (height != nullptr)
		mState->font.GetHeight(height);
}

float BView::StringWidth(const char* string) const
{
	return string != nullptr ? mState->font.StringWidth(string) : 0;
}

float BView::StringWidth(const char* string, int32 length) const
{
	return string != nullptr ? mState->font.StringWidth(string, length) : 0;
}

void BView::FillRect(BRect rect, ::pattern fill)
{
	_Paint([&](Painter& painter) { painter.FillRect(rect, fill); });
}

void BView::StrokeRect(BRect rect, ::pattern stroke)
{
	_Paint([&](Painter& painter) { painter.StrokeRect(rect, stroke); });
}

void BView::StrokeLine(BPoint to, ::pattern stroke)
{
	StrokeLine(mState->penLocation, to, stroke);
}

void BView::StrokeLine(BPoint from, BPoint to, ::pattern stroke)
{
	_Paint([&](Painter& painter) { painter.StrokeLine(from, to, stroke); });
	// Set after painting, because _Paint() copies the painter's pen back. The pen moves to the end
	// point even when nothing was drawn, so a chain of StrokeLine(to) calls stays connected in a
	// clipped or detached view.
	mState->penLocation = to;
}

void BView::DrawBitmap(const BBitmap* bitmap)
{
	DrawBitmap(bitmap, mState->penLocation);
}

void BView::DrawBitmap(const BBitmap* bitmap, BPoint where)
{
	if (bitmap == nullptr)
		return;
	// The destination has the size of the whole bitmap, so the painter has nothing to cut off
	// except at the clip.
	const BRect bounds = bitmap->Bounds();
	_DrawBitmap(bitmap, bounds, bounds.OffsetToCopy(where.x, where.y));
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect destRect)
{
	if (bitmap != nullptr)
		_DrawBitmap(bitmap, bitmap->Bounds(), destRect);
}

void BView::DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destRect)
{
	_DrawBitmap(bitmap, sourceRect, destRect);
}

// The asynchronous forms draw at once like the plain ones, so the bitmap may be changed or deleted
// as soon as they return.
void BView::DrawBitmapAsync(const BBitmap* bitmap)
{
	DrawBitmap(bitmap);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BPoint where)
{
	DrawBitmap(bitmap, where);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect destRect)
{
	DrawBitmap(bitmap, destRect);
}

void BView::DrawBitmapAsync(const BBitmap* bitmap, BRect sourceRect, BRect destRect)
{
	DrawBitmap(bitmap, sourceRect, destRect);
}

void BView::DrawString(const char* string)
{
	DrawString(string, -1, mState->penLocation);
}

void BView::DrawString(const char* string, BPoint where)
{
	DrawString(string, -1, where);
}

void BView::DrawString(const char* string, int32 length)
{
	DrawString(string, length, mState->penLocation);
}

// Leaves the pen at the end of the text whether or not it could be drawn, so callers can string
// several pieces together.
void BView::DrawString(const char* string, int32 length, BPoint where)
{
	if (string == nullptr)
		return;
	_AssertLocked();
	mState->penLocation = where;
	// When painted, the painter has advanced the pen. Otherwise the text is measured instead; the
	// negative length that means "up to the terminating zero" is turned into a byte count first.
	if (!_Paint([&](Painter& painter) { painter.DrawString(string, where, length); })) {
		const int32 bytes = length < 0 ? static_cast<int32>(strlen(string)) : length;
		mState->penLocation.x += StringWidth(string, bytes);
	}
}

// Keeps a copy of the region, in the view's own coordinates, that applies from the next drawing
// call on. Null lifts the limit, whereas an empty region is a limit that lets nothing through.
void BView::ConstrainClippingRegion(BRegion* region)
{
	_AssertLocked();
	mClippingConstrained = region != nullptr;
	if (region != nullptr)
		mClippingConstraint = *region;
	else
		mClippingConstraint.MakeEmpty();
}

void BView::Invalidate()
{
	Invalidate(Bounds());
}

void BView::Invalidate(BRect rect)
{
	if (mWindow == nullptr || !rect.IsValid())
		return;
	_AssertLocked();
	const BPoint offset = _OffsetInWindow();
	// Clipped to what can be seen, so a hidden view, or a part covered by no ancestor's bounds,
	// asks for no redraw.
	_InvalidateInWindow(rect.OffsetByCopy(offset.x, offset.y) & _VisibleInWindow());
}

void BView::Flush() const
{
	if (mWindow != nullptr)
		mWindow->Flush();
}

void BView::Sync() const
{
	if (mWindow != nullptr)
		mWindow->Sync();
}

// Answers from the oldest suitable queued mouse event if there is one, otherwise from the
// pointer's present state. Either output may be null, and the location is in the view's
// coordinates.
void BView::GetMouse(BPoint* location, uint32* buttons, bool checkMessageQueue)
{
	_AssertLocked();
	// The permanent and the temporary options both count, so B_NO_POINTER_HISTORY in either is
	// enough to skip the queue.
	const uint32 options = mEventOptions | mMouseEventOptions;
	if (checkMessageQueue && mWindow != nullptr && mWindow->mInput &&
	    (options & B_NO_POINTER_HISTORY) == 0) {
		// Lets pending redraws happen for callers that poll in a loop and so keep the window from
		// handling its messages.
		mWindow->UpdateIfNeeded();
		// The lowest possible time leaves no move too old. Otherwise the limit is 10000
		// microseconds back: at time 500000, moves from before 490000 are stale.
		const bigtime_t movesSince =
		    (options & B_FULL_POINTER_HISTORY) != 0 ? INT64_MIN : system_time() - kPointerHistory;
		BPrivate::WindowInputQueue::Event event = mWindow->mInput->TakeFirstMouseEvent(movesSince);
		if (event.message) {
			BPoint screenWhere;
			int32 eventButtons = 0;
			event.message->FindPoint(BPrivate::input_field::kScreenWhere, &screenWhere);
			event.message->FindInt32(BPrivate::input_field::kButtons, &eventButtons);
			if (location != nullptr)
				*location = ConvertFromScreen(screenWhere);
			if (buttons != nullptr)
				*buttons = static_cast<uint32>(eventButtons);
			// The release of the last button was taken here, so the masks set with
			// SetMouseEventMask() have to be ended here too.
			if (event.message->what == B_MOUSE_UP && eventButtons == 0)
				mWindow->_EndTemporaryMasks(mWindow->mTopView);
			return;
		}
	}
	BPoint screenWhere;
	uint32 pointerButtons = 0;
	BPrivate::DisplayServer::Default().GetPointer(&screenWhere, &pointerButtons);
	if (location != nullptr)
		*location = ConvertFromScreen(screenWhere);
	if (buttons != nullptr)
		*buttons = pointerButtons;
}

// Lasts until it is set again, also across detaching and reattaching, unlike the mask of
// SetMouseEventMask(). The window is told each time, as its view of which pointer events are
// wanted may have changed.
status_t BView::SetEventMask(uint32 mask, uint32 options)
{
	_AssertLocked();
	mEventMask = mask;
	mEventOptions = options;
	if (mWindow != nullptr)
		mWindow->_PointerMasksChanged();
	return B_OK;
}

uint32 BView::EventMask()
{
	return mEventMask | mMouseEventMask;
}

status_t BView::SetMouseEventMask(uint32 mask, uint32 options)
{
	_AssertLocked();
	// Only while a button is down: the mask ends when the last one goes up.
	if (mWindow == nullptr || mWindow->mButtons == 0)
		return B_ERROR;
	// Kept apart from mEventMask, so that ending the temporary mask gives back the permanent one
	// unchanged.
	mMouseEventMask = mask;
	mMouseEventOptions = options;
	mWindow->_PointerMasksChanged();
	return B_OK;
}

void BView::_InitObject(BRect frame, uint32 resizingMode, uint32 flags)
{
	mFrame = frame;
	mResizingMode = resizingMode;
	mFlags = flags;
	// Both constructors create mState before their bodies run, which this line depends on. A new
	// view's background thus matches its low colour.
	mViewColor = mState->lowColor;
}

// Runs from parent to children. The window and the handler are in place before AttachedToWindow(),
// so the hook can already use Window().
void BView::_Attach(BWindow* window)
{
	mWindow = window;
	window->AddHandler(this);
	AttachedToWindow();
	for (size_t i = 0; i < mChildren.size(); i++)
		mChildren[i]->_Attach(window);
}

// Runs from children to parent, so by the time a view's AllAttached() is called the views below it
// have had theirs.
void BView::_CallAllAttached()
{
	for (size_t i = 0; i < mChildren.size(); i++)
		mChildren[i]->_CallAllAttached();
	AllAttached();
}

// Calls DetachedFromWindow() on the way down and AllDetached() on the way up. The view lets go of
// its window last, so both hooks still find Window() set, though in AllDetached() the children
// have lost theirs.
void BView::_Detach()
{
	if (mWindow == nullptr)
		return;
	DetachedFromWindow();
	for (size_t i = 0; i < mChildren.size(); i++)
		mChildren[i]->_Detach();
	AllDetached();
	_ForgetInWindow(mWindow);
}

void BView::_ForgetInWindow(BWindow* window)
{
	// The window drops its own references to the view first, while the view is still one of its
	// handlers and mWindow is still set.
	window->_ViewDetaching(this);
	window->RemoveHandler(this);
	mWindow = nullptr;
	// A temporary mask belongs to a button press in the old window and must not carry over into
	// the next one. mEventMask stays.
	mMouseEventMask = 0;
	mMouseEventOptions = 0;
}

void BView::_AssertLocked() const
{
	// Drawing and state changes from a thread without the looper's lock race
	// with the window's own thread.
	assert(mWindow == nullptr || mWindow->IsLocked());
}

bool BView::_IsTopView() const
{
	return mWindow != nullptr && mWindow->mTopView == this;
}

// Each frame is relative to its parent, so the sum up to the root gives this view's (0, 0) in
// window coordinates: a view at (10, 10) in a root at (5, 5) gets (15, 15).
BPoint BView::_OffsetInWindow() const
{
	BPoint offset(0, 0);
	for (const BView* view = this; view != nullptr; view = view->mParent)
		offset += view->mFrame.LeftTop();
	return offset;
}

// Cuts the view's area down by the bounds of each ancestor. For a frame (10, 10, 59, 59) in a root
// with frame (5, 5, 44, 44), the area starts as (15, 15, 64, 64), the root's bounds lie at (5, 5,
// 44, 44) and (15, 15, 44, 44) is left. Siblings on top are not taken into account. Hidden or
// fully cut off gives an invalid rectangle.
BRect BView::_VisibleInWindow() const
{
	if (IsHidden())
		return BRect();
	BPoint offset = _OffsetInWindow();
	BRect visible = Bounds().OffsetByCopy(offset.x, offset.y);
	const BView* child = this;
	for (const BView* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->mParent) {
		// Now the ancestor's own (0, 0) in window coordinates.
		offset -= child->mFrame.LeftTop();
		child = ancestor;
		visible = visible & ancestor->Bounds().OffsetByCopy(offset.x, offset.y);
		if (!visible.IsValid())
			return BRect();
	}
	return visible;
}

// Narrows the visible area by the update clip during an update, then by the caller's constraint.
// The first two are in window coordinates, but the constraint is in the view's and has to be
// shifted.
BRect BView::_DrawingClip() const
{
	BRect clip = _VisibleInWindow();
	if (mInUpdate && clip.IsValid())
		clip = clip & mUpdateClip;
	// A region holds at most one rectangle, so its frame is the region.
	if (mClippingConstrained && clip.IsValid()) {
		const BPoint offset = _OffsetInWindow();
		clip = clip & mClippingConstraint.Frame().OffsetByCopy(offset.x, offset.y);
	}
	// Empty intersections are turned into the one standard invalid rectangle.
	return clip.IsValid() ? clip : BRect();
}

// The way to the pixels for all drawing calls. Returns false without running the operation when
// there is no window, no target or nothing visible; DrawString() uses that to move the pen itself.
template <typename Operation> bool BView::_Paint(Operation&& operation)
{
	if (mWindow == nullptr)
		return false;
	_AssertLocked();
	BBitmap* target = mWindow->_DrawTarget();
	const BRect clip = _DrawingClip();
	if (target == nullptr || !clip.IsValid())
		return false;
	Painter painter(target);
	// Origin and clip go into a copy, because they hold for this one call only: the next move,
	// resize or update would make stored ones stale.
	DrawState state = *mState;
	state.origin = _OffsetInWindow();
	state.clip = clip;
	painter.SetState(state);
	operation(painter);
	// The pen is the only state taken back from the painter, so text drawing can advance it.
	mState->penLocation = painter.State().penLocation;
	// Reports the whole clip, an upper bound, since the area the operation really touched is not
	// known.
	mWindow->_MarkDrawn(clip);
	return true;
}

void BView::_DrawBitmap(const BBitmap* bitmap, BRect sourceRect, BRect destRect)
{
	if (bitmap == nullptr)
		return;
	_Paint([&](Painter& painter) { painter.DrawBitmap(bitmap, sourceRect, destRect); });
}

// Each edge moves by its own share of the parent's growth; the nibbles are top, left, bottom,
// right from bit 15 down. Take edges 10 and 50 and a parent 20 wider: left anchored left and right
// anchored right gives 10 to 70, both anchored right 30 to 70, both centred 20 to 60.
void BView::_FollowParent(float dWidth, float dHeight)
{
	const uint32 mode = mResizingMode;
	const BRect frame(mFrame.left + edge_share((mode >> 8) & 0xf) * dWidth,
	                  mFrame.top + edge_share((mode >> 12) & 0xf) * dHeight,
	                  mFrame.right + edge_share(mode & 0xf) * dWidth,
	                  mFrame.bottom + edge_share((mode >> 4) & 0xf) * dHeight);
	_SetFrame(frame);
}

// Changes the frame without invalidating, which is left to the callers; they measure the old area
// first.
void BView::_SetFrame(BRect frame)
{
	const BRect old = mFrame;
	mFrame = frame;
	const float dWidth = frame.Width() - old.Width();
	const float dHeight = frame.Height() - old.Height();
	if (dWidth != 0 || dHeight != 0) {
		// Children get the difference, not the new size, and hand it on through their own
		// _SetFrame(). A pure move skips them, as their frames are relative to this view.
		for (size_t i = 0; i < mChildren.size(); i++)
			mChildren[i]->_FollowParent(dWidth, dHeight);
	}
	if ((mFlags & B_FRAME_EVENTS) == 0)
		return;
	// The hooks run last, so they see the new frame and children that have already followed. They
	// are called only for views with B_FRAME_EVENTS, and each only if its part changed.
	if (frame.LeftTop() != old.LeftTop())
		FrameMoved(frame.LeftTop());
	if (dWidth != 0 || dHeight != 0)
		FrameResized(frame.Width(), frame.Height());
}

// Accepts invalid rectangles and detached views quietly, so callers can pass on the result of
// _VisibleInWindow() unchecked.
void BView::_InvalidateInWindow(BRect windowRect)
{
	if (mWindow != nullptr && windowRect.IsValid())
		mWindow->_Invalidate(windowRect);
}

uint32 BView::_EffectiveEventMask() const
{
	return mEventMask | mMouseEventMask;
}
