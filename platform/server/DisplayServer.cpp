/*
 * Keeps the windows and their pixels, hands the visible ones to a backend when what they show
 * changes, and turns pointer and key input into messages for their clients. One mutex, mLock,
 * guards the state; apart from _SetWindowFlag, which takes it itself, the underscore methods rely
 * on the caller holding it (the constructor needs no lock). Window calls change a Window, present
 * the affected area and, where the stacking or a frame changed, recheck which window lies under
 * the pointer. Input calls update the pointer state, pick the grab or a window, deliver under the
 * lock and wait only after releasing it.
 */
#include "DisplayServer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <AppDefs.h>
#include <Message.h>
#include <OS.h>
#include <PixelGeometry.h>

#include "HeadlessBackend.h"
#include "PngWriter.h"

namespace BPrivate {

namespace {

// The pixel count an inclusive edge pair covers.
int32 pixel_span(float from, float to)
{
	// Both edges are inclusive, hence the + 1: 0 to 9 covers 10 pixels. A reversed pair such as 0
	// to -5 would give -4 and counts as 0.
	return std::max<int32>(PixelGeometry::ToPixel(to) - PixelGeometry::ToPixel(from) + 1, 0);
}

// Copies the pixels of bits within area that differ from content's; returns
// the smallest rectangle holding them, invalid when none differ.
BRect copy_changed_pixels(Surface& content, const uint8* bits, int32 bytesPerRow,
                          PixelGeometry::Rect area)
{
	constexpr int32 kPixelSize = 4;
	// A default BRect is invalid (right and bottom are -1), which is what the caller gets when no
	// row differs.
	BRect changed;
	for (int32 y = area.top; y <= area.bottom; y++) {
		uint8* to = content.PixelAt(0, y);
		const uint8* from = bits + static_cast<size_t>(y) * bytesPerRow;
		// Most rows of a redraw are as they were: one comparison of the row
		// says so before any pixel is looked at on its own.
		if (memcmp(to + area.left * kPixelSize, from + area.left * kPixelSize,
		           static_cast<size_t>(area.right - area.left + 1) * kPixelSize) == 0)
			continue;
		// The row is known to differ somewhere in area, so both searches stop inside it without a
		// bounds check. If pixels 3 and 7 of a row differ, first ends at 3, last at 7, and 3 to 7
		// are copied, equal ones between them included.
		int32 first = area.left;
		while (memcmp(to + first * kPixelSize, from + first * kPixelSize, kPixelSize) == 0)
			first++;
		int32 last = area.right;
		while (memcmp(to + last * kPixelSize, from + last * kPixelSize, kPixelSize) == 0)
			last--;
		memcpy(to + first * kPixelSize, from + first * kPixelSize,
		       static_cast<size_t>(last - first + 1) * kPixelSize);
		changed = PixelGeometry::Union(changed, BRect(first, y, last, y));
	}
	return changed;
}

} // namespace

// What the server knows of one window. Each has an allocation of its own, so Window pointers and
// the address of content stay valid while mWindows grows.
struct DisplayServer::Window
{
	int32 id;
	// May be null: such a window can be shown, but _Deliver discards its events.
	std::shared_ptr<WindowClient> client;
	// A new frame does not resize content; that waits for an UpdateWindowContent with a drawing of
	// another size.
	BRect frame;
	WindowLayer layer;
	bool avoidsFront;
	bool avoidsFocus = false;
	bool visible = false;
	bool wantsAllPointerEvents = false;
	bool bordered = true;
	// Taken from mRaiseCount when the window is shown or raised by a click; within a layer the
	// higher number is in front. 0 means not shown yet.
	uint64 raise = 0;
	// Updated while the window is hidden too, so ShowWindow can present it at once.
	Surface content;
};

DisplayServer& DisplayServer::Default()
{
	// Built on the first call, and only once even if several threads make that call together, as
	// the language guarantees for a local static.
	static DisplayServer server;
	return server;
}

DisplayServer::DisplayServer() : DisplayServer(std::make_unique<HeadlessBackend>())
{
}

// A null backend becomes a headless one, so mBackend is never null and the other methods use it
// unchecked. _ResetPointer already needs it for the screen size.
DisplayServer::DisplayServer(std::unique_ptr<DisplayBackend> backend)
    : mBackend(backend ? std::move(backend) : std::make_unique<HeadlessBackend>())
{
	_ResetPointer();
}

DisplayServer::~DisplayServer()
{
	// A backend with a thread of its own may be delivering input right now:
	// it stops while the windows it delivers to still exist.
	std::unique_ptr<DisplayBackend> old;
	{
		std::lock_guard guard(mLock);
		// old outlives this block, so the backend is destroyed with mLock free and a thread of its
		// own that waits for the lock can finish. The 1 x 1 headless backend put in its place
		// answers such a late call.
		old = std::exchange(mBackend, std::make_unique<HeadlessBackend>(1, 1));
	}
}

status_t DisplayServer::SetBackend(std::unique_ptr<DisplayBackend> backend)
{
	if (!backend)
		return B_BAD_VALUE;
	// Declared before the guard because locals are destroyed in reverse order: the lock is
	// released first, then the old backend goes.
	std::unique_ptr<DisplayBackend> old;
	std::lock_guard guard(mLock);
	if (!mWindows.empty())
		return B_NOT_ALLOWED;
	old = std::exchange(mBackend, std::move(backend));
	// Must follow the exchange, as it asks mBackend for the screen whose centre it takes.
	_ResetPointer();
	return B_OK;
}

BRect DisplayServer::ScreenFrame() const
{
	std::lock_guard guard(mLock);
	return mBackend->ScreenFrame();
}

int32 DisplayServer::AddWindow(std::shared_ptr<WindowClient> client, BRect frame, WindowLayer layer,
                               bool avoidsFront)
{
	std::lock_guard guard(mLock);
	auto window = std::make_unique<Window>();
	// Ids count up from 1, so the -1 that mPointerWindow uses for "none" matches no window in
	// _Find.
	window->id = mNextId++;
	window->client = std::move(client);
	window->frame = frame;
	window->layer = layer;
	window->avoidsFront = avoidsFront;
	window->content.SetSize(pixel_span(frame.left, frame.right),
	                        pixel_span(frame.top, frame.bottom));
	mWindows.push_back(std::move(window));
	return mWindows.back()->id;
}

void DisplayServer::RemoveWindow(int32 id)
{
	std::lock_guard guard(mLock);
	auto found =
	    std::find_if(mWindows.begin(), mWindows.end(),
	                 [id](const std::unique_ptr<Window>& window) { return window->id == id; });
	if (found == mWindows.end())
		return;
	const bool wasVisible = (*found)->visible;
	// Copied before the erase destroys the window; the area it covered still has to be presented.
	const BRect frame = (*found)->frame;
	mWindows.erase(found);
	// The window is gone and gets no event for the pointer leaving it; a window uncovered under
	// the pointer is told below.
	if (mPointerWindow == id)
		mPointerWindow = -1;
	if (wasVisible) {
		_Present(frame);
		_PointerWindowMayHaveChanged();
	}
}

void DisplayServer::ShowWindow(int32 id)
{
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	window->visible = true;
	// A new highest number puts the window in front of its layer, also when it was visible
	// already.
	window->raise = ++mRaiseCount;
	_Present(window->frame);
	_PointerWindowMayHaveChanged();
}

void DisplayServer::HideWindow(int32 id)
{
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr || !window->visible)
		return;
	window->visible = false;
	_Present(window->frame);
	// The hidden window is still found by its id, so if the pointer was over it, it learns that
	// the pointer left.
	_PointerWindowMayHaveChanged();
}

void DisplayServer::SetWindowFrame(int32 id, BRect frame)
{
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr || window->frame == frame)
		return;
	const BRect old = window->frame;
	window->frame = frame;
	if (window->visible) {
		// The old place must show what lay behind the window, the new one the window itself.
		_Present(PixelGeometry::Union(old, frame));
		_PointerWindowMayHaveChanged();
	}
}

void DisplayServer::SetWindowLayer(int32 id, WindowLayer layer)
{
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr || window->layer == layer)
		return;
	// raise is kept, so in the new layer the window takes its place by when it was last raised,
	// which need not be the front.
	window->layer = layer;
	if (window->visible) {
		_Present(window->frame);
		_PointerWindowMayHaveChanged();
	}
}

void DisplayServer::SetWindowAvoidsFront(int32 id, bool avoidsFront)
{
	_SetWindowFlag(id, &Window::avoidsFront, avoidsFront);
}

void DisplayServer::SetWindowAvoidsFocus(int32 id, bool avoidsFocus)
{
	_SetWindowFlag(id, &Window::avoidsFocus, avoidsFocus);
}

void DisplayServer::SetWindowWantsAllPointerEvents(int32 id, bool wants)
{
	_SetWindowFlag(id, &Window::wantsAllPointerEvents, wants);
}

void DisplayServer::_SetWindowFlag(int32 id, bool Window::*flag, bool value)
{
	std::lock_guard guard(mLock);
	// Nothing is presented here; a changed avoidsFront reaches the backend with the next scene.
	if (Window* window = _Find(id))
		window->*flag = value;
}

void DisplayServer::SetWindowBordered(int32 id, bool bordered)
{
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr || window->bordered == bordered)
		return;
	window->bordered = bordered;
	// Neither frame nor stacking changes, so the window under the pointer needs no recheck.
	if (window->visible)
		_Present(window->frame);
}

void DisplayServer::UpdateWindowContent(int32 id, const uint8* bits, int32 bytesPerRow, int32 width,
                                        int32 height, BRect dirty)
{
	// Rows may be padded, but a row shorter than width pixels of 4 bytes is refused. The caller
	// vouches for bits holding height such rows.
	if (bits == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
		return;
	std::lock_guard guard(mLock);
	Window* window = _Find(id);
	if (window == nullptr)
		return;
	Surface& content = window->content;
	PixelGeometry::Rect area = {0, 0, width - 1, height - 1};
	if (content.Width() != width || content.Height() != height) {
		// After a size change the old pixels no longer correspond to the drawing, so area stays
		// the whole of it and dirty is ignored.
		content.SetSize(width, height);
	} else {
		// Clipping keeps the copy inside both buffers: in a drawing 100 pixels wide, a dirty range
		// of 90 to 120 becomes 90 to 99.
		area = area & PixelGeometry::PixelsOf(dirty);
		if (area.IsEmpty())
			return;
		// A redraw that left every pixel as it was shows nothing new: the
		// backend, and the desktop behind it, hear nothing of it.
		const BRect changed = copy_changed_pixels(content, bits, bytesPerRow, area);
		if (window->visible && changed.IsValid())
			_Present(_ScreenRectOf(*window, changed));
		return;
	}
	for (int32 y = area.top; y <= area.bottom; y++) {
		memcpy(content.PixelAt(area.left, y),
		       bits + static_cast<size_t>(y) * bytesPerRow + area.left * 4,
		       static_cast<size_t>(area.right - area.left + 1) * 4);
	}
	if (window->visible)
		_Present(_ScreenRectOf(*window, BRect(area.left, area.top, area.right, area.bottom)));
}

std::vector<int32> DisplayServer::VisibleWindows() const
{
	std::lock_guard guard(mLock);
	std::vector<int32> ids;
	const std::vector<Window*> stacking = _Stacking();
	for (auto window = stacking.rbegin(); window != stacking.rend(); ++window)
		ids.push_back((*window)->id);
	return ids;
}

status_t DisplayServer::ReadWindow(int32 id, Surface* into) const
{
	if (into == nullptr)
		return B_BAD_VALUE;
	std::lock_guard guard(mLock);
	const Window* window = _Find(id);
	if (window == nullptr)
		return B_BAD_VALUE;
	*into = window->content;
	return B_OK;
}

status_t DisplayServer::ReadScreen(Surface* into) const
{
	std::lock_guard guard(mLock);
	return mBackend->ReadScreen(into);
}

status_t DisplayServer::WriteScreenPng(const char* path) const
{
	Surface screen;
	// ReadScreen and WritePng each take mLock, which is not recursive, so it must not be held
	// across these calls.
	status_t status = ReadScreen(&screen);
	if (status == B_OK)
		status = WritePng(screen, path);
	return status;
}

status_t DisplayServer::WriteWindowPng(int32 id, const char* path) const
{
	Surface content;
	status_t status = ReadWindow(id, &content);
	if (status == B_OK)
		status = WritePng(content, path);
	return status;
}

status_t DisplayServer::WritePng(const Surface& pixels, const char* path) const
{
	// Only the factor is copied under the lock; enlarging and writing the file then hold up
	// neither input nor drawing.
	DisplayScale scale;
	{
		std::lock_guard guard(mLock);
		scale = mSnapshotScale;
	}
	if (scale.Factor() == 1)
		return PngWriter::Write(pixels, path);
	Surface enlarged;
	scale.Enlarge(pixels, &enlarged);
	return PngWriter::Write(enlarged, path);
}

void DisplayServer::SetSnapshotScale(int32 factor)
{
	std::lock_guard guard(mLock);
	mSnapshotScale = DisplayScale(factor);
}

void DisplayServer::GetPointer(BPoint* where, uint32* buttons) const
{
	std::lock_guard guard(mLock);
	if (where != nullptr)
		*where = mPointer;
	if (buttons != nullptr)
		*buttons = mButtons;
}

status_t DisplayServer::DeliverPointerEvent(int32 id, uint32 what, BPoint screenWhere,
                                            uint32 buttons, bool overWindow)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		Window* window = _Find(id);
		if (window == nullptr)
			return B_BAD_VALUE;
		// Built from the arguments alone: mPointer, mButtons, a drag under way and the input grab
		// play no part.
		BMessage* event = new BMessage(what);
		event->AddInt64(input_field::kWhen, system_time());
		event->AddPoint(input_field::kScreenWhere, screenWhere);
		event->AddPoint(input_field::kWhere, BPoint(screenWhere.x - window->frame.left,
		                                            screenWhere.y - window->frame.top));
		event->AddInt32(input_field::kButtons, static_cast<int32>(buttons));
		event->AddInt32(input_field::kModifiers, 0);
		// mClicks counts presses of the server's own pointer, which this event bypasses, so each
		// press here is a single click.
		if (what == B_MOUSE_DOWN)
			event->AddInt32(input_field::kClicks, 1);
		if (!overWindow)
			event->AddBool(input_field::kExitedWindow, true);
		_Deliver(*window, event, latch);
	}
	// Waited for with mLock free: a handler calling the server from another thread would otherwise
	// block on the lock while this call waits for the handler.
	latch->Wait();
	return B_OK;
}

void DisplayServer::MovePointer(BPoint to, InputWait wait)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		const BRect screen = mBackend->ScreenFrame();
		// Clamped before the comparison, so pushing on against a screen edge is no move and causes
		// no event.
		to.ConstrainTo(screen);
		if (to == mPointer)
			return;
		// Set before any event is built, because _MouseEvent and _GrabEvent read it.
		mPointer = to;
		// Under a grab mPointerWindow keeps its old value; ReleaseInputGrab later compares it with
		// the window then under the pointer.
		if (_Grab() != nullptr) {
			_DeliverToGrab(_GrabEvent(B_MOUSE_MOVED), latch);
		} else {
			// Going from window 3 to window 5 sends 3 an event marked as exited, then 5 an
			// ordinary one. The watchers skip both, so neither gets the move twice.
			Window* previous = _Find(mPointerWindow);
			Window* target = _WindowAt(to);
			if (previous != nullptr && previous != target)
				_Deliver(*previous, _MouseEvent(B_MOUSE_MOVED, *previous, false), latch);
			if (target != nullptr)
				_Deliver(*target, _MouseEvent(B_MOUSE_MOVED, *target, true), latch);
			_DeliverToPointerWatchers(B_MOUSE_MOVED, target, previous, latch);
			mPointerWindow = target != nullptr ? target->id : -1;
		}
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

void DisplayServer::PressButtons(uint32 buttons, InputWait wait)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		const uint32 pressed = mButtons | buttons;
		if (pressed == mButtons)
			return;
		const bigtime_t now = system_time();
		// Presses of the same button at 1000000, 1300000 and 1900000 microseconds count 1, 2, 1:
		// the gaps are 300000 and 600000 against a limit of 500000. The whole set of buttons down
		// is compared, so adding a second button to a held one starts again at 1.
		mClicks = pressed == mLastPressButtons && now - mLastPress <= kClickSpeed ? mClicks + 1 : 1;
		mLastPress = now;
		mLastPressButtons = pressed;
		mButtons = pressed;
		if (_Grab() != nullptr) {
			_DeliverToGrab(_GrabEvent(B_MOUSE_DOWN), latch);
		} else {
			Window* target = _WindowAt(mPointer);
			// Raising goes only to the front of its own layer. The window was already topmost at
			// the pointer, so no recheck of the pointer's window is needed.
			if (target != nullptr && !target->avoidsFront) {
				target->raise = ++mRaiseCount;
				_Present(target->frame);
			}
			if (target != nullptr)
				_Deliver(*target, _MouseEvent(B_MOUSE_DOWN, *target, true), latch);
			_DeliverToPointerWatchers(B_MOUSE_DOWN, target, nullptr, latch);
		}
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

void DisplayServer::ReleaseButtons(uint32 buttons, InputWait wait)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		// With buttons 1 and 2 down (3), releasing 1 leaves 2, and a drag goes on until that is 0.
		const uint32 remaining = mButtons & ~buttons;
		if (remaining == mButtons)
			return;
		mButtons = remaining;
		if (_Grab() != nullptr) {
			// A menu holding the pointer takes no drops.
			if (remaining == 0)
				mDrag.reset();
			_DeliverToGrab(_GrabEvent(B_MOUSE_UP), latch);
		} else {
			Window* target = _WindowAt(mPointer);
			if (mDrag && remaining == 0) {
				// Taking the message out ends the drag even when no window is there or marking
				// fails; dropped then frees it. Otherwise release() hands it to _Deliver, ahead of
				// the B_MOUSE_UP below.
				std::unique_ptr<BMessage> dropped = std::move(mDrag);
				if (target != nullptr &&
				    mark_message_dropped(dropped.get(), mPointer, mDragOffset) == B_OK)
					_Deliver(*target, dropped.release(), latch);
			}
			if (target != nullptr)
				_Deliver(*target, _MouseEvent(B_MOUSE_UP, *target, true), latch);
			_DeliverToPointerWatchers(B_MOUSE_UP, target, nullptr, latch);
		}
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

void DisplayServer::BeginDrag(const BMessage& message, BPoint offset)
{
	std::lock_guard guard(mLock);
	// The caller keeps its own message; a drag still under way is replaced.
	mDrag = std::make_unique<BMessage>(message);
	mDragOffset = offset;
}

void DisplayServer::DragAndDrop(const BMessage& message, BPoint from, BPoint to)
{
	// Each step takes the lock for itself, so input from other threads can come in between. The
	// last one performs the drop, once no button is left down.
	MovePointer(from);
	PressButtons(kPrimaryButton);
	BeginDrag(message);
	MovePointer(to);
	ReleaseButtons(kPrimaryButton);
}

void DisplayServer::DropMessage(const BMessage& message, BPoint where, InputWait wait)
{
	BeginDrag(message);
	// The drag begins first so that the moves to windows carry it. If the pointer is already there
	// the move does nothing, and the drop still follows.
	MovePointer(where, wait);
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		// No button release ends this drag, so it is taken out here. The lock was free since the
		// move, and another thread's ReleaseButtons may have taken it already: dropped can be
		// null.
		std::unique_ptr<BMessage> dropped = std::move(mDrag);
		Window* target = _WindowAt(mPointer);
		if (dropped && target != nullptr &&
		    mark_message_dropped(dropped.get(), mPointer, BPoint(0, 0)) == B_OK)
			_Deliver(*target, dropped.release(), latch);
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

status_t DisplayServer::DeliverDrop(int32 id, const BMessage& message, BPoint screenWhere)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		Window* window = _Find(id);
		if (window == nullptr)
			return B_BAD_VALUE;
		// Owned here until delivery, so a failed marking frees the copy. mDrag is not touched.
		auto dropped = std::make_unique<BMessage>(message);
		if (mark_message_dropped(dropped.get(), screenWhere, BPoint(0, 0)) != B_OK)
			return B_ERROR;
		_Deliver(*window, dropped.release(), latch);
	}
	latch->Wait();
	return B_OK;
}

void DisplayServer::TypeKey(int32 key, const char* bytes, uint32 modifiers, InputWait wait)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		// Null counts as no text; both byte fields below are then 0.
		const char* text = bytes != nullptr ? bytes : "";
		BMessage* event = new BMessage(B_KEY_DOWN);
		event->AddInt64(input_field::kWhen, system_time());
		event->AddInt32(input_field::kKey, key);
		event->AddInt32(input_field::kModifiers, static_cast<int32>(modifiers));
		event->AddString(input_field::kBytes, text);
		// The first byte goes in twice, signed here and as 0 to 255 in the next field: a first
		// byte of 0xC3 gives -61 and 195.
		event->AddInt8(input_field::kByte, static_cast<int8>(text[0]));
		event->AddInt32(input_field::kRawChar, static_cast<uint8>(text[0]));
		if (_Grab() != nullptr) {
			_DeliverToGrab(event, latch);
		} else {
			const std::vector<Window*> stacking = _Stacking();
			// The list runs back to front, so the search starts at its end. If every visible
			// window avoids focus, or none is visible, the event has no taker and is freed here.
			auto front = std::find_if(stacking.rbegin(), stacking.rend(),
			                          [](const Window* window) { return !window->avoidsFocus; });
			if (front == stacking.rend())
				delete event;
			else
				_Deliver(**front, event, latch);
		}
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

int32 DisplayServer::GrabInput(std::shared_ptr<WindowClient> client)
{
	std::lock_guard guard(mLock);
	const int32 id = mNextGrab++;
	mGrabs.push_back({id, std::move(client)});
	// The backend hears of the first grab and of the last one's end, not of grabs nested between.
	if (mGrabs.size() == 1)
		mBackend->InputGrabChanged(true);
	return id;
}

void DisplayServer::ReleaseInputGrab(int32 grab)
{
	std::lock_guard guard(mLock);
	// Grabs may end in any order: removing an older one leaves the newest, at the back of the
	// list, receiving input. An unknown id is ignored.
	auto found = std::find_if(mGrabs.begin(), mGrabs.end(),
	                          [grab](const InputGrab& entry) { return entry.id == grab; });
	if (found == mGrabs.end())
		return;
	mGrabs.erase(found);
	// The windows missed the moves made meanwhile.
	if (mGrabs.empty()) {
		mBackend->InputGrabChanged(false);
		_PointerWindowMayHaveChanged();
	}
}

void DisplayServer::FocusLeftForAnotherProgram(InputWait wait)
{
	auto latch = std::make_shared<InputLatch>();
	{
		std::lock_guard guard(mLock);
		if (_Grab() == nullptr)
			return;
		BMessage* event = new BMessage(B_WINDOW_ACTIVATED);
		event->AddInt64(input_field::kWhen, system_time());
		event->AddBool(input_field::kActive, false);
		_DeliverToGrab(event, latch);
	}
	if (wait == InputWait::kUntilHandled)
		latch->Wait();
}

WindowClient* DisplayServer::_Grab() const
{
	return mGrabs.empty() ? nullptr : mGrabs.back().client.get();
}

// Unlike _MouseEvent, attaches no drag message and never marks the pointer as having left.
BMessage* DisplayServer::_GrabEvent(uint32 what) const
{
	BMessage* event = new BMessage(what);
	event->AddInt64(input_field::kWhen, system_time());
	event->AddPoint(input_field::kScreenWhere, mPointer);
	event->AddPoint(input_field::kWhere, mPointer);
	event->AddInt32(input_field::kButtons, static_cast<int32>(mButtons));
	event->AddInt32(input_field::kModifiers, 0);
	if (what == B_MOUSE_DOWN)
		event->AddInt32(input_field::kClicks, mClicks);
	return event;
}

void DisplayServer::_DeliverToGrab(BMessage* event, const std::shared_ptr<InputLatch>& latch)
{
	// Callers have checked _Grab() under the same lock; back() on an empty list would be
	// undefined. The client takes over event.
	latch->Add();
	mGrabs.back().client->DeliverInput(event, latch);
}

DisplayServer::Window* DisplayServer::_Find(int32 id) const
{
	for (const std::unique_ptr<Window>& window : mWindows) {
		if (window->id == id)
			return window.get();
	}
	return nullptr;
}

std::vector<DisplayServer::Window*> DisplayServer::_Stacking() const
{
	std::vector<Window*> stacking;
	_StackInto(stacking);
	return stacking;
}

void DisplayServer::_StackInto(std::vector<Window*>& stacking) const
{
	stacking.clear();
	for (const std::unique_ptr<Window>& window : mWindows) {
		if (window->visible)
			stacking.push_back(window.get());
	}
	// Layer decides first: a kNormal window with raise 9 lies behind a kFloating one with raise 2.
	// Visible windows have distinct raise numbers, as each show or raise takes a new one, so the
	// order is fixed although std::sort is not stable.
	std::sort(stacking.begin(), stacking.end(), [](const Window* a, const Window* b) {
		if (a->layer != b->layer)
			return a->layer < b->layer;
		return a->raise < b->raise;
	});
}

DisplayServer::Window* DisplayServer::_WindowAt(BPoint where) const
{
	const std::vector<Window*> stacking = _Stacking();
	// Front to back, so the first hit is the topmost. The whole frame counts, whatever the alpha
	// of the pixel there.
	for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
		if ((*window)->frame.Contains(where))
			return *window;
	}
	return nullptr;
}

void DisplayServer::_Present(BRect changed)
{
	// The list may still hold pointers to windows removed since the last frame; _StackInto clears
	// it before use. The scene points at each window's content without copying it, so those
	// pointers are good only while mLock is held.
	_StackInto(mPresentStacking);
	mPresentScene.clear();
	for (const Window* window : mPresentStacking)
		mPresentScene.push_back({window->id, window->frame, &window->content, window->layer,
		                         window->bordered, window->avoidsFront});
	mBackend->Present(mPresentScene, changed);
}

BRect DisplayServer::_ScreenRectOf(const Window& window, BRect windowRect) const
{
	// The frame's edges are turned into pixels first, so a fractional frame adds no fraction.
	// Columns 5 to 9 of a window whose left edge is at 100 become 105 to 109.
	windowRect.OffsetBy(PixelGeometry::ToPixel(window.frame.left),
	                    PixelGeometry::ToPixel(window.frame.top));
	return windowRect;
}

BMessage* DisplayServer::_MouseEvent(uint32 what, const Window& window, bool overWindow) const
{
	BMessage* event = new BMessage(what);
	event->AddInt64(input_field::kWhen, system_time());
	event->AddPoint(input_field::kScreenWhere, mPointer);
	// Can be negative or beyond the window's size, when the pointer left it or the window watches
	// all pointer events.
	event->AddPoint(input_field::kWhere,
	                BPoint(mPointer.x - window.frame.left, mPointer.y - window.frame.top));
	event->AddInt32(input_field::kButtons, static_cast<int32>(mButtons));
	event->AddInt32(input_field::kModifiers, 0);
	if (what == B_MOUSE_DOWN)
		event->AddInt32(input_field::kClicks, mClicks);
	if (what == B_MOUSE_MOVED && mDrag)
		event->AddMessage(input_field::kDragMessage, mDrag.get());
	if (!overWindow)
		event->AddBool(input_field::kExitedWindow, true);
	return event;
}

void DisplayServer::_Deliver(Window& window, BMessage* event,
                             const std::shared_ptr<InputLatch>& latch)
{
	if (!window.client) {
		delete event;
		return;
	}
	// Counted before the hand-over, since the client may be done with the event before
	// DeliverInput returns. mLock is held, so DeliverInput must not call back into the server on
	// this thread.
	if (latch)
		latch->Add();
	window.client->DeliverInput(event, latch);
}

void DisplayServer::_DeliverToPointerWatchers(uint32 what, const Window* skip,
                                              const Window* skipAlso,
                                              const std::shared_ptr<InputLatch>& latch)
{
	// Hidden windows that asked for all events get them too. Each event is marked as outside the
	// window.
	for (const std::unique_ptr<Window>& window : mWindows) {
		if (!window->wantsAllPointerEvents || window.get() == skip || window.get() == skipAlso)
			continue;
		_Deliver(*window, _MouseEvent(what, *window, false), latch);
	}
}

void DisplayServer::_PointerWindowMayHaveChanged()
{
	Window* previous = _Find(mPointerWindow);
	Window* target = _WindowAt(mPointer);
	if (previous == target)
		return;
	// A null latch, because the window calls that lead here do not wait for handlers.
	if (previous != nullptr)
		_Deliver(*previous, _MouseEvent(B_MOUSE_MOVED, *previous, false), nullptr);
	if (target != nullptr)
		_Deliver(*target, _MouseEvent(B_MOUSE_MOVED, *target, true), nullptr);
	mPointerWindow = target != nullptr ? target->id : -1;
}

void DisplayServer::_ResetPointer()
{
	// Rounded down to a whole pixel: a 1024 x 768 screen runs from 0 to 1023 and 0 to 767, so
	// 511.5 and 383.5 become (511, 383).
	const BRect screen = mBackend->ScreenFrame();
	mPointer = BPoint(std::floor((screen.left + screen.right) / 2),
	                  std::floor((screen.top + screen.bottom) / 2));
	mButtons = 0;
	mPointerWindow = -1;
	mDrag.reset();
	mLastPress = 0;
	// No press leaves the set of buttons down at 0, so the next one cannot match and counts as a
	// first click.
	mLastPressButtons = 0;
	mClicks = 0;
}

} // namespace BPrivate
