/*
 * Follows one drag at a time over a window and turns a good drop into one call of the callback.
 * Handle sorts the events: an enter picks a type, each position is answered with a status, and a
 * drop asks the source to convert its selection, so the data comes later, as a SelectionNotify
 * event. mSource, mType and mConverting carry the drag between these calls, and positions and
 * drops that don't fit them are ignored. An accepted drag ends in _Finish, which answers the
 * source and then clears that state.
 */
#include <XdndTarget.h>

#include <ColorText.h>

#include <X11/Xatom.h>

#include <string>

namespace BPrivate {

namespace {

// The types taken, best first: the colour itself, then text naming one.
constexpr std::string_view kColorType = "application/x-color";
// The order is the ranking _Choose goes by. ColorOf checks text types against the same list, so a
// type added here is both offered for and parsed as text.
constexpr std::string_view kAcceptedTypes[] = {
    kColorType, "text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "STRING",
};

// application/x-color: red, green, blue, alpha.
constexpr unsigned long kColorComponents = 4;
// Keeps the high byte of a 16-bit component, cutting rather than rounding: 0xffff becomes 0xff and
// 0x80ff becomes 0x80.
constexpr int kComponentShift = 8;
constexpr int kTextFormat = 8;
constexpr int kColorFormat = 16;

// XdndEnter's second long: the source's version in the top byte, bit 0 set
// when more than the three types in the message are on XdndTypeList.
constexpr int kVersionShift = 24;
constexpr long kMoreTypes = 1;
// An older source is never recorded in mSource, so its positions and drops go unanswered.
constexpr long kOldestVersion = 3;
constexpr int kTypesInEnter = 3;
// XdndStatus: bit 0, the drop would be taken.
constexpr long kAccepts = 1;
// XdndPosition packs the root point as x << 16 | y.
constexpr int kCoordinateShift = 16;
constexpr long kCoordinateMask = 0xffff;
// More than any colour takes; a transfer in pieces (INCR) is refused.
constexpr long kLongestData = 1024;
// XGetWindowProperty counts lengths in 32-bit units: this is 256 atoms, and kLongestData is 4096
// bytes.
constexpr long kLongestTypeList = 256;

} // namespace

XdndTarget::XdndTarget(Display* display, ::Window window,
                       std::function<void(BPoint, rgb_color)> dropped)
    : mDisplay(display), mWindow(window), mDropped(std::move(dropped))
{
	// False creates an atom the server doesn't have yet, so the comparisons in Handle work even
	// when no other program has used the protocol before.
	mAware = XInternAtom(display, "XdndAware", False);
	mEnterAtom = XInternAtom(display, "XdndEnter", False);
	mPosition = XInternAtom(display, "XdndPosition", False);
	mStatus = XInternAtom(display, "XdndStatus", False);
	mLeave = XInternAtom(display, "XdndLeave", False);
	mDropAtom = XInternAtom(display, "XdndDrop", False);
	mFinished = XInternAtom(display, "XdndFinished", False);
	mSelection = XInternAtom(display, "XdndSelection", False);
	mTypeList = XInternAtom(display, "XdndTypeList", False);
	mActionCopy = XInternAtom(display, "XdndActionCopy", False);
	// The property on our own window into which the source is asked to write the converted data.
	mProperty = XInternAtom(display, "_DESKBAR_DROPPED", False);
	// Xlib takes format 32 data as an array of long, even where long has 64 bits, so the version
	// can't be an int32.
	const long version = kVersion;
	XChangeProperty(display, window, mAware, XA_ATOM, 32, PropModeReplace,
	                reinterpret_cast<const unsigned char*>(&version), 1);
}

bool XdndTarget::Handle(const XEvent& event)
{
	// True means that the event belongs to this protocol, not that it changed anything: _Converted
	// may still ignore it.
	if (event.type == SelectionNotify) {
		if (event.xselection.requestor != mWindow || event.xselection.selection != mSelection)
			return false;
		_Converted(event.xselection);
		return true;
	}
	// Only format 32 fills data.l, which all the handlers read.
	if (event.type != ClientMessage || event.xclient.window != mWindow ||
	    event.xclient.format != 32)
		return false;
	const XClientMessageEvent& message = event.xclient;
	if (message.message_type == mEnterAtom)
		_Enter(message);
	else if (message.message_type == mPosition)
		_Position(message);
	else if (message.message_type == mDropAtom)
		_Drop(message);
	else if (message.message_type == mLeave) {
		// Once a drop waits for its data, a leave must not clear the source and type that
		// _Converted and _Finish still need.
		if (static_cast<::Window>(message.data.l[0]) == mSource && !mConverting)
			_Reset();
	} else
		return false;
	return true;
}

bool XdndTarget::ColorOf(std::string_view type, int format, const unsigned char* data,
                         unsigned long items, rgb_color* color)
{
	if (data == nullptr)
		return false;
	if (type == kColorType) {
		// Items are counted in units of the format, so four items are eight bytes; the check keeps
		// the reads below within the data.
		if (format != kColorFormat || items != kColorComponents)
			return false;
		// Xlib hands 16-bit items over as shorts.
		const unsigned short* components = reinterpret_cast<const unsigned short*>(data);
		*color = {static_cast<uint8>(components[0] >> kComponentShift),
		          static_cast<uint8>(components[1] >> kComponentShift),
		          static_cast<uint8>(components[2] >> kComponentShift),
		          static_cast<uint8>(components[3] >> kComponentShift)};
		return true;
	}
	if (format != kTextFormat)
		return false;
	std::string_view text(reinterpret_cast<const char*>(data), items);
	// Some sources count the terminator: "#ff0000" sent as 8 items is cut back to its 7
	// characters.
	while (!text.empty() && text.back() == '\0')
		text.remove_suffix(1);
	for (const std::string_view accepted : kAcceptedTypes) {
		if (type == accepted)
			return parse_color_text(text, color);
	}
	return false;
}

void XdndTarget::_Enter(const XClientMessageEvent& message)
{
	// A new drag, whatever became of the last one.
	_Reset();
	// A second long of 0x05000001 gives version 5 with the bit for more types set. The mask drops
	// whatever sign extension the shift brings down.
	const long version = (message.data.l[1] >> kVersionShift) & 0xff;
	if (version < kOldestVersion)
		return;
	mSource = static_cast<::Window>(message.data.l[0]);
	if ((message.data.l[1] & kMoreTypes) == 0) {
		// Unused slots hold None, which equals no interned atom, so all three can be searched.
		Atom offered[kTypesInEnter];
		for (int index = 0; index < kTypesInEnter; index++)
			offered[index] = static_cast<Atom>(message.data.l[2 + index]);
		mType = _Choose(offered, kTypesInEnter);
		return;
	}
	Atom actualType = None;
	int format = 0;
	unsigned long items = 0;
	unsigned long after = 0;
	unsigned char* data = nullptr;
	// The list belongs to the source's window, so it is read without deleting it. If the read
	// fails, mType stays None and the drag is refused.
	if (XGetWindowProperty(mDisplay, mSource, mTypeList, 0, kLongestTypeList, False, XA_ATOM,
	                       &actualType, &format, &items, &after, &data) == Success &&
	    actualType == XA_ATOM && format == 32)
		mType = _Choose(reinterpret_cast<const Atom*>(data), items);
	if (data != nullptr)
		XFree(data);
}

void XdndTarget::_Position(const XClientMessageEvent& message)
{
	// The None test matters when no drag is on: a message naming window 0 would otherwise match
	// the empty mSource. During a conversion mWhere has to stay at the point of the drop.
	if (static_cast<::Window>(message.data.l[0]) != mSource || mSource == None || mConverting)
		return;
	// For example, 0x01900064 is x 400 (0x190) and y 100 (0x64).
	const long packed = message.data.l[2];
	mWhere = BPoint(static_cast<float>((packed >> kCoordinateShift) & kCoordinateMask),
	                static_cast<float>(packed & kCoordinateMask));
	const bool accepts = mType != None;
	// An empty rectangle: every move is wanted.
	_Send(mSource, mStatus, accepts ? kAccepts : 0, 0, 0,
	      accepts ? static_cast<long>(mActionCopy) : static_cast<long>(None));
}

void XdndTarget::_Drop(const XClientMessageEvent& message)
{
	const ::Window source = static_cast<::Window>(message.data.l[0]);
	if (source != mSource || mSource == None || mConverting)
		return;
	// A drop of nothing usable is still answered, because the source waits for XdndFinished.
	if (mType == None) {
		_Finish(false);
		return;
	}
	mConverting = true;
	// The drop's own timestamp goes along, so that the selection's owner can tell which drag the
	// request is for.
	XConvertSelection(mDisplay, mSelection, mType, mProperty, mWindow,
	                  static_cast<Time>(message.data.l[2]));
	XFlush(mDisplay);
}

void XdndTarget::_Converted(const XSelectionEvent& selection)
{
	// An answer to a conversion given up (a source that went silent) is not
	// one for this drop.
	if (!mConverting || selection.target != mType)
		return;
	bool accepted = false;
	rgb_color color{};
	// None means that the source could not convert; the drop is then finished as refused.
	if (selection.property != None) {
		Atom actualType = None;
		int format = 0;
		unsigned long items = 0;
		unsigned long after = 0;
		unsigned char* data = nullptr;
		char* typeName = XGetAtomName(mDisplay, mType);
		// True deletes the property once it has been read to its end. ColorOf gets the type asked
		// for, not actualType; an INCR answer is still refused, as its format is 32.
		if (XGetWindowProperty(mDisplay, mWindow, selection.property, 0, kLongestData, True,
		                       AnyPropertyType, &actualType, &format, &items, &after,
		                       &data) == Success &&
		    typeName != nullptr && after == 0)
			accepted = ColorOf(typeName, format, data, items, &color);
		if (data != nullptr)
			XFree(data);
		if (typeName != nullptr)
			XFree(typeName);
	}
	// Delivered before the source hears of it, which then may drop again.
	if (accepted && mDropped)
		mDropped(mWhere, color);
	_Finish(accepted);
}

void XdndTarget::_Finish(bool accepted)
{
	// Sent before _Reset, which clears the window it goes to.
	_Send(mSource, mFinished, accepted ? kAccepts : 0,
	      accepted ? static_cast<long>(mActionCopy) : static_cast<long>(None));
	_Reset();
}

void XdndTarget::_Reset()
{
	mSource = None;
	mType = None;
	mConverting = false;
}

Atom XdndTarget::_Choose(const Atom* offered, unsigned long count) const
{
	// The outer loop runs over our ranking, so the source's order doesn't count: STRING offered
	// ahead of application/x-color still yields the colour.
	for (const std::string_view accepted : kAcceptedTypes) {
		const Atom wanted = XInternAtom(mDisplay, std::string(accepted).c_str(), False);
		for (unsigned long index = 0; index < count; index++) {
			if (offered[index] == wanted)
				return wanted;
		}
	}
	return None;
}

void XdndTarget::_Send(::Window to, Atom type, long second, long third, long fourth, long fifth)
{
	XEvent event{};
	event.xclient.type = ClientMessage;
	event.xclient.display = mDisplay;
	event.xclient.window = to;
	event.xclient.message_type = type;
	event.xclient.format = 32;
	event.xclient.data.l[0] = static_cast<long>(mWindow);
	event.xclient.data.l[1] = second;
	event.xclient.data.l[2] = third;
	event.xclient.data.l[3] = fourth;
	event.xclient.data.l[4] = fifth;
	// With an empty event mask the server delivers the event to the client that created the
	// window, whatever events it has selected.
	XSendEvent(mDisplay, to, False, NoEventMask, &event);
	XFlush(mDisplay);
}

} // namespace BPrivate
