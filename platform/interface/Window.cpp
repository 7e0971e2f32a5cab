/*
 * Runs a window as a message loop around a tree of views. Input, updates and drops arrive through
 * DispatchMessage(), which routes them to the views' hooks and then flushes. Drawing goes into a
 * backing store, or into a bitmap for an offscreen window, and two rectangles in window
 * coordinates drive it: mPendingUpdate is what still has to be drawn, mDrawn what the display
 * server has not been given yet. A hook may delete views or change the tree, so state is settled
 * before a hook runs and views are checked again afterwards.
 */
#include "Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <DisplayServer.h>
#include <Message.h>
#include <Messenger.h>
#include <Painter.h>
#include <PixelGeometry.h>
#include <View.h>

#include "WindowInputQueue.h"

using BPrivate::DisplayServer;
using BPrivate::is_mouse_event;
using BPrivate::Painter;
using BPrivate::WindowLayer;

namespace {

// Every on-screen window of the process, in creation order.
std::mutex sWindowListLock;
std::vector<BWindow*> sWindows;

void add_to_window_list(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowListLock);
	sWindows.push_back(window);
}

// Erasing a window that was never added does nothing, so the destructor can call this for
// offscreen windows too.
void remove_from_window_list(BWindow* window)
{
	std::lock_guard<std::mutex> guard(sWindowListLock);
	std::erase(sWindows, window);
}

// Asks the window's thread to run the pending update.
constexpr uint32 kUpdateWhat = '_UPD';
constexpr uint32 kCurrentWorkspaceMask = 1;

struct TypeDefaults
{
	window_type type;
	window_look look;
	window_feel feel;
};

// The first row doubles as the fallback for a type that is not listed, so it has to stay first.
constexpr TypeDefaults kTypeDefaults[] = {
    {B_UNTYPED_WINDOW, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL},
    {B_TITLED_WINDOW, B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL},
    {B_MODAL_WINDOW, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL},
    {B_DOCUMENT_WINDOW, B_DOCUMENT_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL},
    {B_BORDERED_WINDOW, B_BORDERED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL},
    {B_FLOATING_WINDOW, B_FLOATING_WINDOW_LOOK, B_FLOATING_APP_WINDOW_FEEL},
};

struct FeelLayer
{
	window_feel feel;
	WindowLayer layer;
};

// Floating windows float above the normal ones, modal ones above those;
// the "all" variants above every window of every application.
constexpr FeelLayer kFeelLayers[] = {
    {B_NORMAL_WINDOW_FEEL, WindowLayer::kNormal},
    {B_FLOATING_SUBSET_WINDOW_FEEL, WindowLayer::kFloating},
    {B_FLOATING_APP_WINDOW_FEEL, WindowLayer::kFloating},
    {B_MODAL_SUBSET_WINDOW_FEEL, WindowLayer::kModal},
    {B_MODAL_APP_WINDOW_FEEL, WindowLayer::kModal},
    {B_FLOATING_ALL_WINDOW_FEEL, WindowLayer::kFloatingAll},
    {B_MODAL_ALL_WINDOW_FEEL, WindowLayer::kModalAll},
};

TypeDefaults defaults_of(window_type type)
{
	for (const TypeDefaults& defaults : kTypeDefaults) {
		if (defaults.type == type)
			return defaults;
	}
	return kTypeDefaults[0];
}

// A feel without a row lands in the normal layer. SetFeel() and _InitData() check against the same
// table, so a new feel needs a row here to be accepted.
WindowLayer layer_of(window_feel feel)
{
	for (const FeelLayer& entry : kFeelLayers) {
		if (entry.feel == feel)
			return entry.layer;
	}
	return WindowLayer::kNormal;
}

bool is_known_feel(window_feel feel)
{
	return std::any_of(std::begin(kFeelLayers), std::end(kFeelLayers),
	                   [feel](const FeelLayer& entry) { return entry.feel == feel; });
}

// B_CURRENT_WORKSPACE is a request rather than a mask, so it is replaced by the mask with bit 0
// set; other values pass through unchanged.
uint32 resolve_workspaces(uint32 workspaces)
{
	return workspaces == B_CURRENT_WORKSPACE ? kCurrentWorkspaceMask : workspaces;
}

// What is left of `from` without `cut`, as up to four rectangles; pixel
// rectangles, so the edges next to the cut are one pixel in from it.
void subtract_rect(BRect from, BRect cut, std::vector<BRect>* into)
{
	const BRect overlap = from & cut;
	if (!overlap.IsValid()) {
		into->push_back(from);
		return;
	}
	// The strips above and below take the full width, those at the sides just the rows of the
	// overlap, so no pixel is in two pieces. Cutting (3, 3, 5, 5) out of (0, 0, 9, 9) gives (0, 0,
	// 9, 2), (0, 6, 9, 9), (0, 3, 2, 5) and (6, 3, 9, 5): 30 + 40 + 9 + 12 = 91 pixels, the 100
	// less the 9 cut out.
	if (overlap.top > from.top)
		into->push_back(BRect(from.left, from.top, from.right, overlap.top - 1));
	if (overlap.bottom < from.bottom)
		into->push_back(BRect(from.left, overlap.bottom + 1, from.right, from.bottom));
	if (overlap.left > from.left)
		into->push_back(BRect(from.left, overlap.top, overlap.left - 1, overlap.bottom));
	if (overlap.right < from.right)
		into->push_back(BRect(overlap.right + 1, overlap.top, from.right, overlap.bottom));
}

// A view that a hook may delete before the next one runs: the messenger
// tells whether it is still there without touching it.
struct ViewRef
{
	BView* view;
	BMessenger messenger;

	explicit ViewRef(BView* target) : view(target), messenger(target) {}
	bool IsAlive() const { return messenger.Target(nullptr) == view; }
};

} // namespace

// The type is shorthand for a look and a feel; it is not kept once they have been looked up.
BWindow::BWindow(BRect frame, const char* title, window_type type, uint32 flags, uint32 workspace)
    : BLooper(title)
{
	const TypeDefaults defaults = defaults_of(type);
	_InitData(frame, title, defaults.look, defaults.feel, flags, workspace);
}

BWindow::BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
                 uint32 workspace)
    : BLooper(title)
{
	_InitData(frame, title, look, feel, flags, workspace);
}

// Skips _InitData(), so the window is not listed, has no server window, input queue or backing
// store, and draws straight into target. The bitmap is not owned and has to outlive the drawing.
BWindow::BWindow(BBitmap* target) : BLooper("offscreen window"), mOffscreenTarget(target)
{
	mFrame = target->Bounds();
	mLook = B_NO_BORDER_WINDOW_LOOK;
	mTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	// Keeps the top view from being erased over pixels the bitmap already holds.
	mTopView->mViewColor = B_TRANSPARENT_COLOR;
	mTopView->_Attach(this);
}

BWindow::~BWindow()
{
	// Comes first, so window_messengers() and window_of_calling_thread() no longer find a window
	// that is being taken apart.
	remove_from_window_list(this);
	// The views leave while the window's members still exist, since detaching may reach back into
	// the window.
	mTopView->_Detach();
	delete mTopView;
	mTopView = nullptr;
	if (mServerToken >= 0)
		DisplayServer::Default().RemoveWindow(mServerToken);
	// Only now: until the server has forgotten the window it may deliver.
	if (mInput)
		mInput->Close();
}

// The order of the tests matters: a dropped message goes to the view under the drop point whatever
// its what code is, even that of a mouse event. What no test claims gets BLooper's normal
// handling.
void BWindow::DispatchMessage(BMessage* message, BHandler* handler)
{
	if (message->what == BPrivate::kInputTokenWhat)
		_HandleInputToken(message);
	else if (message->what == kUpdateWhat) {
		// Cleared before drawing, so an Invalidate() made inside a Draw() hook can post the next
		// update message.
		mUpdatePosted = false;
		_RunPendingUpdate();
	} else if (message->WasDropped())
		_HandleDrop(message);
	else if (is_mouse_event(message->what))
		_HandleMouse(message);
	else
		BLooper::DispatchMessage(message, handler);
	// Whatever the hooks drew becomes visible here, once per message instead of once per drawing
	// call.
	_FlushDrawing();
}

void BWindow::MessageReceived(BMessage* message)
{
	BLooper::MessageReceived(message);
}

// Needs the window locked; a caller that forgot gets a message on stderr and the lock is taken for
// it. BLooper::Quit() comes last because it ends the window, after which no member may be used.
void BWindow::Quit()
{
	if (!IsLocked()) {
		fprintf(stderr, "BWindow::Quit: \"%s\" must be locked by the calling thread\n", Title());
		if (!Lock())
			return;
	}
	if (mServerToken >= 0)
		DisplayServer::Default().HideWindow(mServerToken);
	if ((mFlags & B_QUIT_ON_WINDOW_CLOSE) != 0 && be_app != nullptr)
		be_app->PostMessage(B_QUIT_REQUESTED);
	BLooper::Quit();
}

bool BWindow::QuitRequested()
{
	return BLooper::QuitRequested();
}

// Shows and hides are counted. After two Hide() calls the first Show() takes the level from 2 to 1
// and changes nothing; the second reaches 0 and brings the window back.
void BWindow::Show()
{
	bool starts = false;
	if (Lock()) {
		if (--mHideLevel == 0 && mServerToken >= 0) {
			DisplayServer::Default().ShowWindow(mServerToken);
			_Invalidate(Bounds());
		}
		// Read and set under the lock, so a single caller starts the message loop even when two
		// threads show the window at once.
		starts = !mShownOnce;
		mShownOnce = true;
		Unlock();
	}
	if (starts)
		Run();
}

void BWindow::Hide()
{
	if (!Lock())
		return;
	// Just the step from 0 to 1 hides the window; further calls deepen the count.
	if (++mHideLevel == 1 && mServerToken >= 0)
		DisplayServer::Default().HideWindow(mServerToken);
	Unlock();
}

bool BWindow::IsHidden() const
{
	return mHideLevel > 0;
}

void BWindow::FrameMoved(BPoint)
{
}

void BWindow::FrameResized(float, float)
{
}

BRect BWindow::Frame() const
{
	return mFrame;
}

// Edges are inclusive: a frame of (100, 100, 299, 199) gives (0, 0, 199, 99), which is 200 x 100
// pixels.
BRect BWindow::Bounds() const
{
	return BRect(0, 0, mFrame.Width(), mFrame.Height());
}

void BWindow::MoveTo(BPoint where)
{
	// Windows sit on whole pixels of the screen.
	where.x = std::round(where.x);
	where.y = std::round(where.y);
	// Compared after rounding, so moving a window from x = 10 to 10.3 is no move and calls no
	// hook.
	if (where == mFrame.LeftTop())
		return;
	mFrame.OffsetTo(where);
	if (mServerToken >= 0)
		DisplayServer::Default().SetWindowFrame(mServerToken, mFrame);
	FrameMoved(where);
}

void BWindow::MoveTo(float x, float y)
{
	MoveTo(BPoint(x, y));
}

void BWindow::MoveBy(float dx, float dy)
{
	MoveTo(mFrame.left + dx, mFrame.top + dy);
}

// The bitmap fixes an offscreen window's size, so the call is ignored there. Elsewhere a width of
// 99.6 becomes 100, that is 101 pixels, and a negative size becomes 0, a single pixel.
void BWindow::ResizeTo(float width, float height)
{
	if (_IsOffscreen())
		return;
	// A backing store covers whole pixels; a fractional size would leave
	// its last column or row to no drawing at all.
	width = std::max(std::round(width), 0.0f);
	height = std::max(std::round(height), 0.0f);
	if (width == mFrame.Width() && height == mFrame.Height())
		return;
	mFrame.right = mFrame.left + width;
	mFrame.bottom = mFrame.top + height;
	// Takes its size from Bounds(), so the frame has to be changed first. The old pixels are not
	// carried over, which is why the whole window is invalidated below.
	_MakeBackingStore();
	mTopView->_SetFrame(Bounds());
	if (mServerToken >= 0)
		DisplayServer::Default().SetWindowFrame(mServerToken, mFrame);
	_Invalidate(Bounds());
	FrameResized(width, height);
}

void BWindow::ResizeBy(float dWidth, float dHeight)
{
	ResizeTo(mFrame.Width() + dWidth, mFrame.Height() + dHeight);
}

const char* BWindow::Title() const
{
	return mTitle.c_str();
}

// A null title counts as an empty one. The looper's name follows the title.
void BWindow::SetTitle(const char* title)
{
	mTitle = title != nullptr ? title : "";
	SetName(mTitle.c_str());
}

window_look BWindow::Look() const
{
	return mLook;
}

// The server is told just whether there is a border; the other differences between looks stay in
// mLook.
status_t BWindow::SetLook(window_look look)
{
	mLook = look;
	if (mServerToken >= 0)
		DisplayServer::Default().SetWindowBordered(mServerToken, look != B_NO_BORDER_WINDOW_LOOK);
	return B_OK;
}

window_feel BWindow::Feel() const
{
	return mFeel;
}

// An unknown feel is refused and the old one stays, whereas the constructor turns it into the
// normal feel.
status_t BWindow::SetFeel(window_feel feel)
{
	if (!is_known_feel(feel))
		return B_BAD_VALUE;
	mFeel = feel;
	if (mServerToken >= 0)
		DisplayServer::Default().SetWindowLayer(mServerToken, layer_of(feel));
	return B_OK;
}

uint32 BWindow::Flags() const
{
	return mFlags;
}

// The two flags the server acts on are passed on at once. Quit() and _HandleKey() read theirs from
// mFlags when they need them.
status_t BWindow::SetFlags(uint32 flags)
{
	mFlags = flags;
	if (mServerToken >= 0) {
		DisplayServer::Default().SetWindowAvoidsFront(mServerToken, (flags & B_AVOID_FRONT) != 0);
		DisplayServer::Default().SetWindowAvoidsFocus(mServerToken, (flags & B_AVOID_FOCUS) != 0);
	}
	return B_OK;
}

uint32 BWindow::Workspaces() const
{
	return mWorkspaces;
}

void BWindow::SetWorkspaces(uint32 workspaces)
{
	mWorkspaces = resolve_workspaces(workspaces);
}

// The window's children are really those of the top view, which fills the window and is hidden
// from callers.
void BWindow::AddChild(BView* child, BView* before)
{
	mTopView->AddChild(child, before);
}

bool BWindow::RemoveChild(BView* child)
{
	return mTopView->RemoveChild(child);
}

int32 BWindow::CountChildren() const
{
	return mTopView->CountChildren();
}

BView* BWindow::ChildAt(int32 index) const
{
	return mTopView->ChildAt(index);
}

// Starts at the top view's children, so the name \"top view\" does not turn up the internal view.
BView* BWindow::FindView(const char* name) const
{
	for (int32 i = 0; i < mTopView->CountChildren(); i++) {
		if (BView* found = mTopView->ChildAt(i)->FindView(name))
			return found;
	}
	return nullptr;
}

// A point that hits nothing but the top view counts as empty and gives null.
BView* BWindow::FindView(BPoint point) const
{
	BView* view = _ViewAt(mTopView, point);
	return view != mTopView ? view : nullptr;
}

void BWindow::ConvertToScreen(BPoint* point) const
{
	*point = ConvertToScreen(*point);
}

BPoint BWindow::ConvertToScreen(BPoint point) const
{
	return point + mFrame.LeftTop();
}

void BWindow::ConvertToScreen(BRect* rect) const
{
	*rect = ConvertToScreen(*rect);
}

BRect BWindow::ConvertToScreen(BRect rect) const
{
	return rect.OffsetByCopy(mFrame.left, mFrame.top);
}

void BWindow::ConvertFromScreen(BPoint* point) const
{
	*point = ConvertFromScreen(*point);
}

BPoint BWindow::ConvertFromScreen(BPoint point) const
{
	return point - mFrame.LeftTop();
}

void BWindow::ConvertFromScreen(BRect* rect) const
{
	*rect = ConvertFromScreen(*rect);
}

BRect BWindow::ConvertFromScreen(BRect rect) const
{
	return rect.OffsetByCopy(-mFrame.left, -mFrame.top);
}

// Calls nest. While the count is above 0, invalid areas are still collected and drawing still
// reaches the backing store, but no update runs and nothing is sent to the screen.
void BWindow::DisableUpdates()
{
	mUpdatesDisabled++;
}

void BWindow::EnableUpdates()
{
	// An EnableUpdates() without a matching DisableUpdates() is ignored, so the count cannot drop
	// below zero.
	if (mUpdatesDisabled == 0 || --mUpdatesDisabled > 0)
		return;
	// Areas invalidated meanwhile were collected without a message, and an update message that
	// arrived meanwhile left its area untouched, so one may have to be posted now.
	if (mPendingUpdate.IsValid() && !mUpdatePosted) {
		mUpdatePosted = PostMessage(kUpdateWhat) == B_OK;
	}
	_FlushDrawing();
}

void BWindow::Flush() const
{
	_FlushDrawing();
}

void BWindow::Sync() const
{
	// The server takes the pixels before it returns: once flushed they show.
	_FlushDrawing();
}

// Draw() hooks belong in the window's thread, so a call from another thread does nothing. An
// update message already queued stays there and finds just what was invalidated since.
void BWindow::UpdateIfNeeded()
{
	if (find_thread(nullptr) != Thread())
		return;
	_RunPendingUpdate();
	_FlushDrawing();
}

int32 BWindow::_ServerToken() const
{
	return mServerToken;
}

void BWindow::_InitData(BRect frame, const char* title, window_look look, window_feel feel,
                        uint32 flags, uint32 workspace)
{
	add_to_window_list(this);
	mFrame = BRect(std::round(frame.left), std::round(frame.top), std::round(frame.right),
	               std::round(frame.bottom));
	mTitle = title != nullptr ? title : "";
	mLook = look;
	mFeel = is_known_feel(feel) ? feel : B_NORMAL_WINDOW_FEEL;
	mFlags = flags;
	mWorkspaces = resolve_workspaces(workspace);
	mTopView = new BView(Bounds(), "top view", B_FOLLOW_ALL, 0);
	mTopView->_Attach(this);
	_MakeBackingStore();
	// Must exist before AddWindow(), because the server may deliver events into it as soon as it
	// knows the window.
	mInput = std::make_shared<BPrivate::WindowInputQueue>(this);
	mServerToken = DisplayServer::Default().AddWindow(mInput, mFrame, layer_of(mFeel),
	                                                  (flags & B_AVOID_FRONT) != 0);
	DisplayServer::Default().SetWindowBordered(mServerToken, mLook != B_NO_BORDER_WINDOW_LOOK);
	DisplayServer::Default().SetWindowAvoidsFocus(mServerToken, (flags & B_AVOID_FOCUS) != 0);
}

bool BWindow::_IsOffscreen() const
{
	return mOffscreenTarget != nullptr;
}

// Null when the backing store could not be made; callers then skip the drawing.
BBitmap* BWindow::_DrawTarget() const
{
	if (mOffscreenTarget != nullptr)
		return mOffscreenTarget;
	return mBackingStore && mBackingStore->InitCheck() == B_OK ? mBackingStore.get() : nullptr;
}

void BWindow::_MakeBackingStore()
{
	mBackingStore = std::make_unique<BBitmap>(Bounds(), B_RGBA32);
	// The server has seen none of the new store, so the next flush must send all of it.
	mDrawn = Bounds();
}

// The message from the port is a mere token; the event itself waits in mInput. When the queue has
// none for this token there is nothing to do.
void BWindow::_HandleInputToken(BMessage* token)
{
	if (!mInput)
		return;
	BPrivate::WindowInputQueue::Event event = mInput->Take(*token);
	if (!event.message)
		return;
	// The event takes the token's place, so CurrentMessage() is the event
	// while the hooks run.
	*token = std::move(*event.message);
	if (token->WasDropped())
		_HandleDrop(token);
	else if (token->what == B_KEY_DOWN)
		_HandleKey(token);
	else
		_HandleMouse(token);
	// Shown before whoever injected the event learns it was handled.
	_FlushDrawing();
}

// Works from the screen position, because each receiving view needs the point in its own
// coordinates. An event that carries just a window position is converted first.
void BWindow::_HandleMouse(BMessage* event)
{
	BPoint screenWhere;
	if (event->FindPoint(BPrivate::input_field::kScreenWhere, &screenWhere) != B_OK) {
		BPoint where;
		if (event->FindPoint(BPrivate::input_field::kWhere, &where) != B_OK)
			return;
		screenWhere = ConvertToScreen(where);
	}
	bool exited = false;
	event->FindBool(BPrivate::input_field::kExitedWindow, &exited);
	int32 buttons = 0;
	event->FindInt32(BPrivate::input_field::kButtons, &buttons);
	// Once the pointer has left the window no view is the target, whatever the coordinates say.
	BView* target = exited ? nullptr : _ViewAt(mTopView, ConvertFromScreen(screenWhere));

	if (event->what == B_MOUSE_MOVED) {
		_HandleMouseMoved(event, target, screenWhere);
		return;
	}

	mButtons = static_cast<uint32>(buttons);
	std::vector<BView*> receivers;
	_CollectPointerViews(mTopView, &receivers);
	// The view under the pointer goes first unless its event mask already put it in the list; then
	// it keeps its place there and still gets one call.
	if (target != nullptr &&
	    std::find(receivers.begin(), receivers.end(), target) == receivers.end())
		receivers.insert(receivers.begin(), target);
	std::vector<ViewRef> views(receivers.begin(), receivers.end());
	for (const ViewRef& ref : views) {
		if (!ref.IsAlive())
			continue;
		// Converted right before the call, since an earlier hook may have moved the view or the
		// window.
		const BPoint where = ref.view->ConvertFromScreen(screenWhere);
		if (event->what == B_MOUSE_DOWN)
			ref.view->MouseDown(where);
		else
			ref.view->MouseUp(where);
	}
	// Waits for the last button, and for the hooks: a view that asked for the events in
	// MouseDown() still gets its MouseUp() outside its frame.
	if (event->what == B_MOUSE_UP && buttons == 0)
		_EndTemporaryMasks(mTopView);
}

// Gives a view one transit per event. When the pointer goes from one view to another, the first
// gets B_EXITED_VIEW, the second B_ENTERED_VIEW, and other views with B_POINTER_EVENTS get
// B_OUTSIDE_VIEW.
void BWindow::_HandleMouseMoved(BMessage* event, BView* target, BPoint screenWhere)
{
	BMessage dragMessage;
	const bool dragging =
	    event->FindMessage(BPrivate::input_field::kDragMessage, &dragMessage) == B_OK;
	const BMessage* drag = dragging ? &dragMessage : nullptr;

	std::vector<BView*> watchers;
	_CollectPointerViews(mTopView, &watchers);
	std::vector<ViewRef> outside;
	for (BView* view : watchers) {
		if (view != target && view != mMouseView)
			outside.emplace_back(view);
	}

	BView* previous = mMouseView;
	if (previous != target) {
		// Set before the hooks run, so _ViewDetaching() can clear it if the exit hook removes the
		// target; the comparison below then holds back the enter call.
		mMouseView = target;
		if (previous != nullptr) {
			previous->MouseMoved(previous->ConvertFromScreen(screenWhere), B_EXITED_VIEW, drag);
			// The hook may have taken the target away.
			if (target != nullptr && !ViewRef(target).IsAlive())
				target = nullptr;
		}
		if (target != nullptr && mMouseView == target)
			target->MouseMoved(target->ConvertFromScreen(screenWhere), B_ENTERED_VIEW, drag);
	} else if (target != nullptr) {
		target->MouseMoved(target->ConvertFromScreen(screenWhere), B_INSIDE_VIEW, drag);
	}
	for (const ViewRef& ref : outside) {
		if (ref.IsAlive())
			ref.view->MouseMoved(ref.view->ConvertFromScreen(screenWhere), B_OUTSIDE_VIEW, drag);
	}
}

void BWindow::_HandleKey(BMessage* event)
{
	const char* bytes = nullptr;
	if (event->FindString(BPrivate::input_field::kBytes, &bytes) != B_OK)
		return;
	// The focus view gets all keys, Escape included, so B_CLOSE_ON_ESCAPE takes effect just while
	// no view has the focus.
	if (mFocus != nullptr) {
		mFocus->KeyDown(bytes, static_cast<int32>(strlen(bytes)));
		return;
	}
	if (bytes[0] == B_ESCAPE && (mFlags & B_CLOSE_ON_ESCAPE) != 0)
		PostMessage(B_QUIT_REQUESTED);
}

// Giving up the focus counts just for the view that has it; another view cannot take it away from
// its holder this way.
void BWindow::_SetFocus(BView* view, bool focus)
{
	if (focus)
		mFocus = view;
	else if (mFocus == view)
		mFocus = nullptr;
}

BView* BWindow::CurrentFocus() const
{
	return mFocus;
}

// Space not covered by a child belongs to the top view, which then gets the drop. Outside the
// window the message is discarded.
void BWindow::_HandleDrop(BMessage* message)
{
	BView* target = _ViewAt(mTopView, ConvertFromScreen(message->DropPoint()));
	if (target != nullptr)
		BLooper::DispatchMessage(message, target);
}

void BWindow::_RunPendingUpdate()
{
	if (mUpdatesDisabled > 0 || !mPendingUpdate.IsValid())
		return;
	// Copied and cleared before drawing, so what a Draw() hook invalidates is collected for the
	// next update and not wiped out at the end of this one.
	const BRect update = mPendingUpdate;
	mPendingUpdate = BRect();
	_DrawTree(mTopView, update);
}

// Draws a view before its children and siblings in list order, so later ones cover earlier ones.
// The update rectangle stays in window coordinates all the way down.
void BWindow::_DrawTree(BView* view, BRect update)
{
	BRect visible = view->_VisibleInWindow();
	if (!visible.IsValid())
		return;
	visible = visible & update;
	if (!visible.IsValid())
		return;

	if (view->mViewColor != B_TRANSPARENT_COLOR)
		_Erase(view, visible);
	if ((view->mFlags & B_WILL_DRAW) != 0) {
		const BPoint offset = view->_OffsetInWindow();
		view->mUpdateClip = visible;
		view->mInUpdate = true;
		ViewRef ref(view);
		// The hook gets view coordinates: with the view at (10, 10), a visible part of (20, 30,
		// 59, 49) is passed as (10, 20, 49, 39).
		view->Draw(visible.OffsetByCopy(-offset.x, -offset.y));
		// A hook may delete its own view; clearing mInUpdate or walking the children would then
		// touch freed memory.
		if (!ref.IsAlive())
			return;
		view->mInUpdate = false;
	}
	// By index with the size read anew, because a child's Draw() may add or remove siblings and so
	// invalidate iterators.
	for (size_t i = 0; i < view->mChildren.size(); i++)
		_DrawTree(view->mChildren[i], update);
}

void BWindow::_Erase(BView* view, BRect visible)
{
	BBitmap* target = _DrawTarget();
	if (target == nullptr)
		return;
	// The children's parts are theirs to erase, or to keep as they are.
	std::vector<BRect> parts = {visible};
	for (BView* child : view->mChildren) {
		const BRect covered = child->_VisibleInWindow();
		if (!covered.IsValid())
			continue;
		std::vector<BRect> remaining;
		// Each child is cut out of all the pieces left by the children before it, so the pieces
		// never overlap and may run out altogether.
		for (const BRect& part : parts)
			subtract_rect(part, covered, &remaining);
		parts.swap(remaining);
	}
	Painter painter(target);
	painter.State().highColor = view->mViewColor;
	for (const BRect& part : parts) {
		painter.State().clip = part;
		painter.FillRect(part);
		_MarkDrawn(part);
	}
}

void BWindow::_Invalidate(BRect windowRect)
{
	if (_IsOffscreen())
		return;
	const BRect area = windowRect & Bounds();
	if (!windowRect.IsValid() || !area.IsValid())
		return;
	// One rectangle holds everything pending: (0, 0, 9, 9) and (90, 90, 99, 99) become (0, 0, 99,
	// 99), and views in between are redrawn too.
	mPendingUpdate = BPrivate::PixelGeometry::Union(mPendingUpdate, area);
	// At most one update message is under way. If posting fails the flag stays false, and the next
	// call tries again.
	if (!mUpdatePosted && mUpdatesDisabled == 0)
		mUpdatePosted = PostMessage(kUpdateWhat) == B_OK;
}

void BWindow::_MarkDrawn(BRect windowRect)
{
	if (!_IsOffscreen())
		mDrawn = BPrivate::PixelGeometry::Union(mDrawn, windowRect);
}

// Cheap to call when nothing was drawn. If updates are disabled or there is no store, mDrawn is
// kept, so the area goes out with a later flush.
void BWindow::_FlushDrawing() const
{
	if (mServerToken < 0 || mUpdatesDisabled > 0 || !mDrawn.IsValid())
		return;
	const BBitmap* store = _DrawTarget();
	if (store == nullptr)
		return;
	const BRect bounds = store->Bounds();
	// Bounds are inclusive, hence the + 1: edges 0 to 199 make 200 pixels.
	DisplayServer::Default().UpdateWindowContent(
	    mServerToken, static_cast<const uint8*>(store->Bits()), store->BytesPerRow(),
	    bounds.IntegerWidth() + 1, bounds.IntegerHeight() + 1, mDrawn);
	mDrawn = BRect();
}

// Drops the window's bare pointers to a view that is leaving, so no later mouse or key event is
// sent to it.
void BWindow::_ViewDetaching(BView* view)
{
	if (mMouseView == view)
		mMouseView = nullptr;
	if (mFocus == view)
		mFocus = nullptr;
}

// The server is asked for pointer events beyond the window just while some view wants them, so
// this has to run after a change to any event mask.
void BWindow::_PointerMasksChanged()
{
	if (mServerToken >= 0 && mTopView != nullptr) {
		DisplayServer::Default().SetWindowWantsAllPointerEvents(mServerToken,
		                                                        _HasPointerViews(mTopView));
	}
}

void BWindow::_CollectPointerViews(BView* view, std::vector<BView*>* views) const
{
	if ((view->_EffectiveEventMask() & B_POINTER_EVENTS) != 0)
		views->push_back(view);
	for (BView* child : view->mChildren)
		_CollectPointerViews(child, views);
}

// Walks the tree with its own stack and tells the server once at the end, and not at all if no
// mask was set.
void BWindow::_EndTemporaryMasks(BView* view)
{
	bool changed = false;
	std::vector<BView*> pending = {view};
	while (!pending.empty()) {
		BView* next = pending.back();
		pending.pop_back();
		if (next->mMouseEventMask != 0 || next->mMouseEventOptions != 0)
			changed = true;
		next->mMouseEventMask = 0;
		next->mMouseEventOptions = 0;
		pending.insert(pending.end(), next->mChildren.begin(), next->mChildren.end());
	}
	if (changed)
		_PointerMasksChanged();
}

bool BWindow::_HasPointerViews(BView* view) const
{
	std::vector<BView*> views;
	_CollectPointerViews(view, &views);
	return !views.empty();
}

// Tries children from last to first, as the last one is drawn on top, and returns the deepest hit.
// A hidden view rules out its whole subtree.
BView* BWindow::_ViewAt(BView* view, BPoint point) const
{
	if (view->mHideLevel > 0 || !view->_VisibleInWindow().Contains(point))
		return nullptr;
	for (auto child = view->mChildren.rbegin(); child != view->mChildren.rend(); ++child) {
		if (BView* hit = _ViewAt(*child, point))
			return hit;
	}
	return view;
}

// Hands out messengers, not pointers, because a window may be deleted once the lock is released.
std::vector<BMessenger> BPrivate::window_messengers()
{
	std::lock_guard<std::mutex> guard(sWindowListLock);
	std::vector<BMessenger> messengers;
	messengers.reserve(sWindows.size());
	for (BWindow* window : sWindows)
		messengers.emplace_back(window);
	return messengers;
}

// Null when the calling thread does not run an on-screen window.
BWindow* BPrivate::window_of_calling_thread()
{
	const thread_id self = find_thread(nullptr);
	std::lock_guard<std::mutex> guard(sWindowListLock);
	for (BWindow* window : sWindows) {
		if (window->Thread() == self)
			return window;
	}
	return nullptr;
}
