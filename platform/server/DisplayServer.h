// The process's display server: it keeps the windows, their stacking and
// their pixels, shows them through a backend, and turns pointer input into
// the events each window gets. A window stays on screen, at its frame and in
// its layer, until it is hidden or removed; input goes to the topmost visible
// window under the pointer.
//
// One server per process (Default()), headless on a 1024 x 768 screen until
// another backend is set. Every call is safe from any thread. The injected
// input calls return once every window has handled the events they caused,
// so a test sees their effects at once; never call them with a window
// locked. Nothing here waits for time: events carry system_time(), so runs
// on the virtual clock are deterministic.
#ifndef _DISPLAY_SERVER_H
#define _DISPLAY_SERVER_H

#include <DisplayBackend.h>
#include <DisplayScale.h>
#include <Point.h>
#include <Rect.h>
#include <Surface.h>
#include <WindowClient.h>

#include <memory>
#include <mutex>
#include <vector>

class BMessage;

namespace BPrivate {

// Stacking layers, back to front; within a layer the window shown or raised
// last is in front.
enum class WindowLayer : int32 {
	kNormal = 0,
	kFloating = 1,
	kModal = 2,
	kFloatingAll = 3,
	kModalAll = 4,
};

// Whether an injected input call returns only once the windows have handled
// what it caused. Real input must not wait: a window may be waiting for the
// next event itself (a menu tracking the pointer).
enum class InputWait : int32 {
	kUntilHandled = 0,
	kNoWait = 1,
};

class DisplayServer
{
public:
	// Two presses of the same buttons within this time count as one click more.
	static constexpr bigtime_t kClickSpeed = 500000;
	static constexpr uint32 kPrimaryButton = 1;

	static DisplayServer& Default();

	DisplayServer();
	explicit DisplayServer(std::unique_ptr<DisplayBackend> backend);
	~DisplayServer();
	DisplayServer(const DisplayServer&) = delete;
	DisplayServer& operator=(const DisplayServer&) = delete;

	// Refused with B_NOT_ALLOWED while windows exist, B_BAD_VALUE for none.
	// The pointer starts again at the new screen's centre, no button down.
	// The old backend is destroyed after the server's lock is released, so a
	// backend may deliver input from a thread of its own until it is gone.
	[[nodiscard]] status_t SetBackend(std::unique_ptr<DisplayBackend> backend);
	BRect ScreenFrame() const;

	// The window side. A window starts hidden; ids are never reused.
	int32 AddWindow(std::shared_ptr<WindowClient> client, BRect frame, WindowLayer layer,
	                bool avoidsFront);
	void RemoveWindow(int32 id);
	// Shows the window in front of its layer.
	void ShowWindow(int32 id);
	void HideWindow(int32 id);
	void SetWindowFrame(int32 id, BRect frame);
	void SetWindowLayer(int32 id, WindowLayer layer);
	// A window that avoids the front is not raised by a click.
	void SetWindowAvoidsFront(int32 id, bool avoidsFront);
	// A window that avoids focus (B_AVOID_FOCUS) is passed over by keys.
	void SetWindowAvoidsFocus(int32 id, bool avoidsFocus);
	// Such a window gets every pointer event, wherever the pointer is.
	void SetWindowWantsAllPointerEvents(int32 id, bool wants);
	// A window starts bordered; one without a border (B_NO_BORDER_WINDOW_LOOK)
	// is shown by a desktop without decoration.
	void SetWindowBordered(int32 id, bool bordered);
	// Takes the pixels of `dirty` (window coordinates) from the window's
	// drawing, a buffer of width x height 32-bit pixels (blue, green, red,
	// alpha); a new size takes all of them.
	void UpdateWindowContent(int32 id, const uint8* bits, int32 bytesPerRow, int32 width,
	                         int32 height, BRect dirty);

	// What is shown. Windows are listed front to back.
	std::vector<int32> VisibleWindows() const;
	// The window's pixels as drawn, alpha included; B_BAD_VALUE for an
	// unknown id.
	[[nodiscard]] status_t ReadWindow(int32 id, Surface* into) const;
	// The screen, every pixel opaque.
	[[nodiscard]] status_t ReadScreen(Surface* into) const;
	[[nodiscard]] status_t WriteScreenPng(const char* path) const;
	// What the window shows of itself, without alpha.
	[[nodiscard]] status_t WriteWindowPng(int32 id, const char* path) const;
	// Any pixels of the server's, written as those two write theirs.
	[[nodiscard]] status_t WritePng(const Surface& pixels, const char* path) const;
	// The PNGs show every pixel as factor x factor, as a desktop at that
	// scale shows it; 1 (the default) to DisplayScale::kMaximum.
	void SetSnapshotScale(int32 factor);

	// Where the pointer is (screen coordinates) and which buttons are down.
	void GetPointer(BPoint* where, uint32* buttons) const;

	// Injected input. The pointer stays on the screen; a move to where it
	// already is, a press of buttons already down and a release of buttons
	// already up cause nothing.
	void MovePointer(BPoint to, InputWait wait = InputWait::kUntilHandled);
	void PressButtons(uint32 buttons, InputWait wait = InputWait::kUntilHandled);
	void ReleaseButtons(uint32 buttons, InputWait wait = InputWait::kUntilHandled);
	// A pointer event (B_MOUSE_MOVED, B_MOUSE_DOWN, B_MOUSE_UP) for one
	// window only, shown or not, at a point of the screen, leaving the
	// pointer where it is: what a panel that shows the window's pixels
	// reports of a pointer over them. Returns once the window handled it;
	// B_BAD_VALUE for an unknown window.
	status_t DeliverPointerEvent(int32 id, uint32 what, BPoint screenWhere, uint32 buttons,
	                             bool overWindow = true);
	// Starts dragging a copy of message from where the pointer is: moves
	// carry it until every button is up, and then it is dropped on the
	// window under the pointer, before that window's B_MOUSE_UP. offset is
	// the grab point relative to the dragged image.
	void BeginDrag(const BMessage& message, BPoint offset = BPoint(0, 0));
	// Moves to from, presses the primary button, drags message to `to` and
	// releases it there.
	void DragAndDrop(const BMessage& message, BPoint from, BPoint to);

	// A drag that began outside this process (another program) ends at
	// `where`: the pointer moves there carrying a copy of message, which is
	// then dropped on the window under it.
	void DropMessage(const BMessage& message, BPoint where,
	                 InputWait wait = InputWait::kUntilHandled);

	// A drag from another program ends over the pixels a panel shows of
	// window id (shown or not): a copy of message is dropped on it at a
	// point of the screen, leaving the pointer where it is. Returns once the
	// window handled it; B_BAD_VALUE for an unknown window.
	status_t DeliverDrop(int32 id, const BMessage& message, BPoint screenWhere);

	// A key typed: B_KEY_DOWN with the key code and the text it types, to
	// the frontmost window that does not avoid focus (or the input grab).
	void TypeKey(int32 key, const char* bytes, uint32 modifiers = 0,
	             InputWait wait = InputWait::kUntilHandled);

	// While a grab is held, every pointer and key event goes to its client
	// instead of the windows, with the pointer in screen coordinates (also
	// in "where"), as a menu that tracks the pointer needs. The newest grab
	// wins. Once the last is released, the window under the pointer learns
	// that it is there.
	int32 GrabInput(std::shared_ptr<WindowClient> client);
	void ReleaseInputGrab(int32 grab);
	// The desktop gave the keyboard to another program: the grab's client
	// learns it from a B_WINDOW_ACTIVATED with "active" false, as a menu
	// that closes once its program is left needs. Without a grab, nothing.
	void FocusLeftForAnotherProgram(InputWait wait = InputWait::kUntilHandled);

private:
	struct Window;

	Window* _Find(int32 id) const;
	// A flag of the window that changes nothing on screen.
	void _SetWindowFlag(int32 id, bool Window::*flag, bool value);
	std::vector<Window*> _Stacking() const;
	void _StackInto(std::vector<Window*>& stacking) const;
	Window* _WindowAt(BPoint where) const;
	void _Present(BRect changed);
	BRect _ScreenRectOf(const Window& window, BRect windowRect) const;
	BMessage* _MouseEvent(uint32 what, const Window& window, bool overWindow) const;
	void _Deliver(Window& window, BMessage* event, const std::shared_ptr<InputLatch>& latch);
	void _DeliverToPointerWatchers(uint32 what, const Window* skip, const Window* skipAlso,
	                               const std::shared_ptr<InputLatch>& latch);
	// After the stacking changed: the window now under the pointer learns of
	// it, and the one that was there that the pointer left it, as on a
	// desktop whose windows come and go under a still pointer.
	void _PointerWindowMayHaveChanged();
	void _ResetPointer();
	WindowClient* _Grab() const;
	BMessage* _GrabEvent(uint32 what) const;
	void _DeliverToGrab(BMessage* event, const std::shared_ptr<InputLatch>& latch);

	mutable std::mutex mLock;
	std::unique_ptr<DisplayBackend> mBackend;
	std::vector<std::unique_ptr<Window>> mWindows;
	// Kept between frames so that presenting one allocates nothing.
	std::vector<Window*> mPresentStacking;
	std::vector<SceneWindow> mPresentScene;
	int32 mNextId = 1;
	uint64 mRaiseCount = 0;

	BPoint mPointer;
	uint32 mButtons = 0;
	int32 mPointerWindow = -1;
	std::unique_ptr<BMessage> mDrag;
	BPoint mDragOffset;
	bigtime_t mLastPress = 0;
	uint32 mLastPressButtons = 0;
	int32 mClicks = 0;
	DisplayScale mSnapshotScale;

	struct InputGrab
	{
		int32 id;
		std::shared_ptr<WindowClient> client;
	};
	std::vector<InputGrab> mGrabs;
	int32 mNextGrab = 1;
};

} // namespace BPrivate

#endif // _DISPLAY_SERVER_H
