// A window: a looper whose thread draws its views into a backing store that
// the display server shows, and turns the server's input into the views'
// mouse hooks. A new window is hidden and locked by the thread that made it;
// the first Show() starts its thread. Frame() is the content area in screen
// coordinates (edges inclusive); Bounds() is the same size at (0, 0).
//
// Quit() first takes the window off the screen; then, as for any looper,
// from the window's own thread it never returns, from another thread it
// returns once the window is deleted, and before the first Show() it
// deletes the window at once.
#ifndef _WINDOW_H
#define _WINDOW_H

#include <Looper.h>
#include <Messenger.h>
#include <Point.h>
#include <Rect.h>

#include <memory>
#include <string>
#include <vector>

class BBitmap;
class BMessage;
class BView;

namespace BPrivate {
class WindowInputQueue;
class OffscreenViewHost;
} // namespace BPrivate

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

enum window_look {
	B_BORDERED_WINDOW_LOOK = 20,
	B_NO_BORDER_WINDOW_LOOK = 19,
	B_TITLED_WINDOW_LOOK = 1,
	B_DOCUMENT_WINDOW_LOOK = 11,
	B_MODAL_WINDOW_LOOK = 3,
	B_FLOATING_WINDOW_LOOK = 7,
};

enum window_feel {
	B_NORMAL_WINDOW_FEEL = 0,
	B_MODAL_SUBSET_WINDOW_FEEL = 2,
	B_MODAL_APP_WINDOW_FEEL = 1,
	B_MODAL_ALL_WINDOW_FEEL = 3,
	B_FLOATING_SUBSET_WINDOW_FEEL = 5,
	B_FLOATING_APP_WINDOW_FEEL = 4,
	B_FLOATING_ALL_WINDOW_FEEL = 6,
};

// Window flags.
enum {
	B_NOT_MOVABLE = 0x00000001,
	B_NOT_CLOSABLE = 0x00000020,
	B_NOT_ZOOMABLE = 0x00000040,
	B_NOT_MINIMIZABLE = 0x00004000,
	B_NOT_RESIZABLE = 0x00000002,
	B_NOT_H_RESIZABLE = 0x00000004,
	B_NOT_V_RESIZABLE = 0x00000008,
	B_AVOID_FRONT = 0x00000080,
	B_AVOID_FOCUS = 0x00002000,
	B_WILL_ACCEPT_FIRST_CLICK = 0x00000010,
	B_OUTLINE_RESIZE = 0x00001000,
	B_NO_WORKSPACE_ACTIVATION = 0x00000100,
	B_NOT_ANCHORED_ON_ACTIVATE = 0x00020000,
	B_ASYNCHRONOUS_CONTROLS = 0x00080000,
	B_QUIT_ON_WINDOW_CLOSE = 0x00100000,
	B_SAME_POSITION_IN_ALL_WORKSPACES = 0x00200000,
	B_AUTO_UPDATE_SIZE_LIMITS = 0x00400000,
	B_CLOSE_ON_ESCAPE = 0x00800000,
	B_NO_SERVER_SIDE_WINDOW_MODIFIERS = 0x00000200,
};

#define B_CURRENT_WORKSPACE 0
#define B_ALL_WORKSPACES 0xffffffff

class BWindow : public BLooper
{
public:
	BWindow(BRect frame, const char* title, window_type type, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	BWindow(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	        uint32 workspace = B_CURRENT_WORKSPACE);
	// Deletes the views; a shown window ends with Quit() instead.
	virtual ~BWindow();

	virtual void DispatchMessage(BMessage* message, BHandler* handler);
	virtual void MessageReceived(BMessage* message);
	virtual void Quit();
	virtual bool QuitRequested();

	// Shows and hides nest: a window hidden twice needs two Show()s.
	virtual void Show();
	virtual void Hide();
	bool IsHidden() const;

	// Hooks, after the frame moved or was resized.
	virtual void FrameMoved(BPoint newPosition);
	virtual void FrameResized(float newWidth, float newHeight);

	BRect Frame() const;
	BRect Bounds() const;
	void MoveTo(BPoint where);
	void MoveTo(float x, float y);
	void MoveBy(float dx, float dy);
	// The content shows width + 1 by height + 1 pixels.
	void ResizeTo(float width, float height);
	void ResizeBy(float dWidth, float dHeight);

	const char* Title() const;
	void SetTitle(const char* title);
	window_look Look() const;
	status_t SetLook(window_look look);
	window_feel Feel() const;
	status_t SetFeel(window_feel feel);
	uint32 Flags() const;
	status_t SetFlags(uint32 flags);
	// A bit per workspace; B_CURRENT_WORKSPACE resolves to the current one.
	uint32 Workspaces() const;
	void SetWorkspaces(uint32 workspaces);

	void AddChild(BView* child, BView* before = nullptr);
	bool RemoveChild(BView* child);
	int32 CountChildren() const;
	BView* ChildAt(int32 index) const;
	BView* FindView(const char* name) const;
	// The deepest shown view under the point (window coordinates).
	BView* FindView(BPoint point) const;
	// The view that gets the keys typed in this window; null for none.
	BView* CurrentFocus() const;

	void ConvertToScreen(BPoint* point) const;
	BPoint ConvertToScreen(BPoint point) const;
	void ConvertToScreen(BRect* rect) const;
	BRect ConvertToScreen(BRect rect) const;
	void ConvertFromScreen(BPoint* point) const;
	BPoint ConvertFromScreen(BPoint point) const;
	void ConvertFromScreen(BRect* rect) const;
	BRect ConvertFromScreen(BRect rect) const;

	// While disabled (the calls nest), nothing drawn reaches the screen and
	// no update runs; enabling again shows it all at once.
	void DisableUpdates();
	void EnableUpdates();
	// Show what has been drawn; Sync() returns once it is shown.
	void Flush() const;
	void Sync() const;
	// In the window's thread: runs the pending updates now.
	void UpdateIfNeeded();

	// Platform-private: the window's handle at the display server, or -1
	// for a bitmap's hidden window.
	int32 _ServerToken() const;

private:
	friend class BView;
	friend class BPrivate::OffscreenViewHost;

	// A bitmap's hidden window: its views draw into the bitmap, it is never
	// shown, and it never runs a thread.
	explicit BWindow(BBitmap* target);

	void _InitData(BRect frame, const char* title, window_look look, window_feel feel, uint32 flags,
	               uint32 workspace);
	bool _IsOffscreen() const;
	BBitmap* _DrawTarget() const;
	void _MakeBackingStore();
	void _HandleInputToken(BMessage* token);
	void _HandleMouse(BMessage* event);
	void _HandleKey(BMessage* event);
	void _SetFocus(BView* view, bool focus);
	void _HandleMouseMoved(BMessage* event, BView* target, BPoint screenWhere);
	void _HandleDrop(BMessage* message);
	void _RunPendingUpdate();
	void _DrawTree(BView* view, BRect update);
	void _Erase(BView* view, BRect visible);
	void _Invalidate(BRect windowRect);
	void _MarkDrawn(BRect windowRect);
	void _FlushDrawing() const;
	void _ViewDetaching(BView* view);
	void _PointerMasksChanged();
	void _CollectPointerViews(BView* view, std::vector<BView*>* views) const;
	void _EndTemporaryMasks(BView* view);
	bool _HasPointerViews(BView* view) const;
	BView* _ViewAt(BView* view, BPoint point) const;

	BRect mFrame;
	std::string mTitle;
	window_look mLook = B_TITLED_WINDOW_LOOK;
	window_feel mFeel = B_NORMAL_WINDOW_FEEL;
	uint32 mFlags = 0;
	uint32 mWorkspaces = 1;
	// Shown while at 0 or below; a new window starts hidden.
	int32 mHideLevel = 1;
	bool mShownOnce = false;

	BView* mTopView = nullptr;
	std::unique_ptr<BBitmap> mBackingStore;
	BBitmap* mOffscreenTarget = nullptr;
	int32 mServerToken = -1;
	std::shared_ptr<BPrivate::WindowInputQueue> mInput;

	// Window coordinates; invalid when nothing is pending.
	BRect mPendingUpdate;
	bool mUpdatePosted = false;
	int32 mUpdatesDisabled = 0;
	// What was drawn since the server last took the pixels; window coordinates.
	mutable BRect mDrawn;

	BView* mMouseView = nullptr;
	BView* mFocus = nullptr;
	uint32 mButtons = 0;
};

namespace BPrivate {

// Messengers to every on-screen window of this process, oldest first, for
// platform code that must find a window by title (a messenger stays safe to
// use after its window is gone).
std::vector<BMessenger> window_messengers();

// The window whose thread calls, null when the caller is no window's
// thread: for calls that block but must keep that window drawn.
BWindow* window_of_calling_thread();

} // namespace BPrivate

#endif // _WINDOW_H
