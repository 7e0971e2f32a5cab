// A window of the host's own as a drop target of the X drag-and-drop
// protocol (XDND, version 5), for colours dragged from other programs:
// XdndAware on the window; XdndEnter, XdndPosition, XdndLeave and XdndDrop
// from the source; XdndStatus and XdndFinished back; the data fetched by a
// conversion of the XdndSelection. A colour comes as application/x-color
// (red, green, blue and alpha in 16 bits each, as colour buttons drag it) or
// as text that names one ("#rrggbb", "rgb(r, g, b)"); anything else is
// refused and changes nothing.
//
// Handle runs in the thread that serves the window's connection.
#ifndef _XDND_TARGET_H
#define _XDND_TARGET_H

#include <GraphicsDefs.h>
#include <Point.h>

#include <functional>
#include <string_view>

#include <X11/Xlib.h>

namespace BPrivate {

class XdndTarget
{
public:
	static constexpr long kVersion = 5;

	// dropped gets the colour and the root point it was dropped at.
	XdndTarget(Display* display, ::Window window, std::function<void(BPoint, rgb_color)> dropped);

	// Takes the protocol's client messages and the selection's answer; false
	// for any other event.
	bool Handle(const XEvent& event);

	// The colour in data of type (format 8, 16 or 32 as the property
	// said, items of that size); false for a type, format or size not
	// understood.
	static bool ColorOf(std::string_view type, int format, const unsigned char* data,
	                    unsigned long items, rgb_color* color);

private:
	void _Enter(const XClientMessageEvent& message);
	void _Position(const XClientMessageEvent& message);
	void _Drop(const XClientMessageEvent& message);
	void _Converted(const XSelectionEvent& selection);
	void _Finish(bool accepted);
	void _Reset();
	Atom _Choose(const Atom* offered, unsigned long count) const;
	void _Send(::Window to, Atom type, long second, long third = 0, long fourth = 0,
	           long fifth = 0);

	Display* mDisplay;
	::Window mWindow;
	std::function<void(BPoint, rgb_color)> mDropped;
	Atom mAware;
	Atom mEnterAtom;
	Atom mPosition;
	Atom mStatus;
	Atom mLeave;
	Atom mDropAtom;
	Atom mFinished;
	Atom mSelection;
	Atom mTypeList;
	Atom mActionCopy;
	Atom mProperty;

	// The drag over the window now: its source, the type taken, where the
	// pointer last was; a drop waits for its data while converting.
	::Window mSource = None;
	Atom mType = None;
	BPoint mWhere;
	bool mConverting = false;
};

} // namespace BPrivate

#endif // _XDND_TARGET_H
