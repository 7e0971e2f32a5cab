/*
 * Plays a whole drag over one X connection with no real pointer: DragAndDrop claims the selection,
 * sends enter and position, waits for the status, drops, then waits as told. Events are read only
 * in Await, which therefore also serves the target's selection requests, through Answer, during
 * each wait. Without a display the drag returns an all-false Outcome.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>

namespace {

constexpr long kVersion = 5;
constexpr int kVersionShift = 24;
constexpr long kMoreTypes = 1;
constexpr int kTypesInEnter = 3;
constexpr int kCoordinateShift = 16;
// Bounds each Await, so a full drag with its two waits may take twice this.
constexpr auto kPatience = std::chrono::seconds(10);
constexpr int kSliceMs = 50;

} // namespace

struct XdndSource::State
{
	Display* display = nullptr;
	Window window = 0;

	Atom Intern(const char* name) const { return XInternAtom(display, name, False); }

	void Send(Window target, const char* type, long second, long third, long fourth, long fifth)
	{
		XEvent event{};
		event.xclient.type = ClientMessage;
		event.xclient.window = target;
		event.xclient.message_type = Intern(type);
		event.xclient.format = 32;
		event.xclient.data.l[0] = static_cast<long>(window);
		event.xclient.data.l[1] = second;
		event.xclient.data.l[2] = third;
		event.xclient.data.l[3] = fourth;
		event.xclient.data.l[4] = fifth;
		XSendEvent(display, target, False, NoEventMask, &event);
		// Nothing else flushes after the drop when the drag returns at once with kDropped.
		XFlush(display);
	}

	// Set by any reply to a selection request, even one without a property; DragAndDrop clears it
	// before the drop.
	bool answered = false;

	// The conversion the target asks for, with the offer of that type or
	// no property for a type not offered.
	void Answer(const XSelectionRequestEvent& request, const std::vector<Offer>& offers)
	{
		XEvent notify{};
		notify.xselection.type = SelectionNotify;
		notify.xselection.requestor = request.requestor;
		notify.xselection.selection = request.selection;
		notify.xselection.target = request.target;
		notify.xselection.time = request.time;
		notify.xselection.property = None;
		for (const Offer& offer : offers) {
			if (Intern(offer.type.c_str()) != request.target)
				continue;
			// Xlib takes format 32 items as longs, 8 bytes each on 64-bit Linux. A four-component
			// colour is 8 bytes of format 16: 8 / 2 = 4 items.
			const int itemSize =
			    offer.format == 32 ? static_cast<int>(sizeof(long)) : offer.format / 8;
			XChangeProperty(display, request.requestor, request.property, request.target,
			                offer.format, PropModeReplace,
			                reinterpret_cast<const unsigned char*>(offer.bytes.data()),
			                static_cast<int>(offer.bytes.size()) / itemSize);
			// Set only once the data is written; a type that matches no offer leaves None, which
			// tells the requestor the conversion failed.
			notify.xselection.property = request.property;
		}
		XSendEvent(display, request.requestor, False, NoEventMask, &notify);
		XFlush(display);
		answered = true;
	}

	// Serves events until the client message named type comes (or, with
	// none, the data was taken), or gives up.
	bool Await(const char* type, XClientMessageEvent* message, const std::vector<Offer>& offers)
	{
		const Atom wanted = type != nullptr ? Intern(type) : None;
		const auto giveUp = std::chrono::steady_clock::now() + kPatience;
		while (std::chrono::steady_clock::now() < giveUp) {
			if (type == nullptr && answered)
				return true;
			// XPending comes first because events Xlib has already read into its queue would not
			// wake poll. The short slice lets the loop look at the deadline again.
			if (XPending(display) == 0) {
				pollfd ready = {ConnectionNumber(display), POLLIN, 0};
				poll(&ready, 1, kSliceMs);
				continue;
			}
			XEvent event;
			XNextEvent(display, &event);
			if (event.type == SelectionRequest)
				Answer(event.xselectionrequest, offers);
			else if (event.type == ClientMessage && event.xclient.message_type == wanted) {
				*message = event.xclient;
				return true;
			}
		}
		return false;
	}
};

XdndSource::Offer XdndSource::Color(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha)
{
	return ColorItems({red, green, blue, alpha});
}

XdndSource::Offer XdndSource::ColorItems(const std::vector<uint16_t>& components)
{
	// The conversion to short keeps the 16 bits: 0xffff becomes -1 with the same bytes.
	std::vector<short> items(components.begin(), components.end());
	return {"application/x-color", 16,
	        std::string(reinterpret_cast<const char*>(items.data()), items.size() * sizeof(short))};
}

XdndSource::Offer XdndSource::Text(const std::string& type, const std::string& text)
{
	return {type, 8, text};
}

XdndSource::XdndSource(const std::string& display) : mState(std::make_unique<State>())
{
	mState->display = XOpenDisplay(display.c_str());
	if (mState->display == nullptr)
		return;
	XSetWindowAttributes attributes{};
	mState->window = XCreateWindow(mState->display, DefaultRootWindow(mState->display), 0, 0, 1, 1,
	                               0, 0, InputOnly, CopyFromParent, 0, &attributes);
	// Waits until the server has made the window, so other clients can address it.
	XSync(mState->display, False);
}

XdndSource::~XdndSource()
{
	if (mState->display != nullptr)
		XCloseDisplay(mState->display);
}

unsigned long XdndSource::TopLevelAt(int x, int y) const
{
	if (mState->display == nullptr)
		return 0;
	Window child = None;
	int childX = 0;
	int childY = 0;
	const Window root = DefaultRootWindow(mState->display);
	// Root to root leaves the coordinates as they are; only the child under the point matters.
	XTranslateCoordinates(mState->display, root, root, x, y, &childX, &childY, &child);
	return child;
}

XdndSource::Outcome XdndSource::DragAndDrop(unsigned long target, int x, int y,
                                            const std::vector<Offer>& offers, Until until)
{
	Outcome outcome;
	State& state = *mState;
	if (state.display == nullptr)
		return outcome;
	XSetSelectionOwner(state.display, state.Intern("XdndSelection"), state.window, CurrentTime);
	std::vector<Atom> types;
	for (const Offer& offer : offers)
		types.push_back(state.Intern(offer.type.c_str()));
	const bool more = types.size() > static_cast<size_t>(kTypesInEnter);
	if (more) {
		XChangeProperty(state.display, state.window, state.Intern("XdndTypeList"), XA_ATOM, 32,
		                PropModeReplace, reinterpret_cast<const unsigned char*>(types.data()),
		                static_cast<int>(types.size()));
	}
	// Pads or cuts to the three slots of the enter message, after the full list went into the
	// property: one type gives {type, None, None}, four keep the first three.
	types.resize(kTypesInEnter, None);
	state.Send(target, "XdndEnter", (kVersion << kVersionShift) | (more ? kMoreTypes : 0),
	           static_cast<long>(types[0]), static_cast<long>(types[1]),
	           static_cast<long>(types[2]));
	// Packs the point as x above y: (40, 10) becomes 0x0028000A. y must lie in 0 to 65535 or it
	// spills into x.
	state.Send(target, "XdndPosition", 0, (static_cast<long>(x) << kCoordinateShift) | y,
	           CurrentTime, static_cast<long>(state.Intern("XdndActionCopy")));
	XClientMessageEvent reply{};
	outcome.statusSeen = state.Await("XdndStatus", &reply, offers);
	outcome.statusAccepts = outcome.statusSeen && (reply.data.l[1] & 1) != 0;
	// A request served while waiting for the status must not count as data taken after the drop.
	state.answered = false;
	// Sent whatever the status said, even when none came.
	state.Send(target, "XdndDrop", 0, CurrentTime, 0, 0);
	if (until == Until::kDropped)
		return outcome;
	if (until == Until::kDataTaken) {
		outcome.dataTaken = state.Await(nullptr, &reply, offers);
		return outcome;
	}
	outcome.finishedSeen = state.Await("XdndFinished", &reply, offers);
	outcome.dataTaken = state.answered;
	// On a timeout reply still holds the earlier status, so its accept bit counts only when the
	// finish was seen.
	outcome.finishedAccepted = outcome.finishedSeen && (reply.data.l[1] & 1) != 0;
	return outcome;
}
