/*
 * Each query or change is first offered to a local Deskbar as a lambda; when with_local_deskbar
 * returns false, the same work goes to a host as a BMessage. Replies carry the host's own status,
 * which is checked before any other field is used. Failed queries fall back to fixed values and
 * failed changes return a status, but AddItem ends the process when no host can be reached.
 */
#include <Deskbar.h>

#include <DeskbarClient.h>
#include <DeskbarProtocol.h>
#include <DeskbarService.h>
#include <Entry.h>
#include <Message.h>
#include <Path.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

using namespace BPrivate;
using namespace BPrivate::deskbar_protocol;

namespace {

constexpr deskbar_location kUnreachableLocation = B_DESKBAR_RIGHT_TOP;
constexpr bool kUnreachableExpanded = true;

// The reply's status, or why there is none.
status_t ask_host(const BMessage& request, BMessage* reply)
{
	// The variable first holds the outcome of the exchange, then the status the host put in its
	// reply. A reply without that field becomes B_BAD_REPLY, so callers never take it for success.
	status_t status = DeskbarClient::Request(request, reply, false);
	if (status != B_OK)
		return status;
	if (reply->FindInt32(kErrorField, &status) != B_OK)
		return B_BAD_REPLY;
	return status;
}

// An application that cannot reach a Deskbar, nor start one, has nowhere to
// show its item: it says so and ends, rather than quit as if it had.
[[noreturn]] void quit_unreachable(status_t status)
{
	std::fprintf(stderr, "%s: cannot reach or start the Deskbar: %s\n",
	             program_invocation_short_name, DeskbarClient::Unreachable(status).c_str());
	// exit() runs static destructors and atexit handlers but does not unwind the stack, so the
	// caller's local objects are not destroyed.
	std::exit(EXIT_FAILURE);
}

} // namespace

BDeskbar::BDeskbar()
{
}

BDeskbar::~BDeskbar()
{
}

bool BDeskbar::IsRunning() const
{
	// The empty lambda does no work; only the return value matters here.
	if (with_local_deskbar([](DeskbarService&) {}))
		return true;
	return DeskbarClient::HostAnswers();
}

BRect BDeskbar::Frame() const
{
	BRect frame;
	if (with_local_deskbar([&frame](DeskbarService& service) { frame = service.Frame(); }))
		return frame;

	BMessage reply;
	if (ask_host(BMessage(kGetFrame), &reply) != B_OK ||
	    reply.FindRect(kFrameField, &frame) != B_OK)
		return BRect(0, 0, 0, 0);
	return frame;
}

deskbar_location BDeskbar::Location(bool* isExpanded) const
{
	deskbar_location location = kUnreachableLocation;
	bool expanded = kUnreachableExpanded;
	if (!with_local_deskbar(
	        [&](DeskbarService& service) { location = service.Location(&expanded); })) {
		BMessage reply;
		int32 answered = 0;
		bool answeredExpanded = false;
		// The integer is range-checked before the cast to the enum. Both results are assigned only
		// after every check passes, so a partial reply leaves both defaults in place and never
		// mixes an answered location with a default expanded state.
		if (ask_host(BMessage(kGetLocation), &reply) == B_OK &&
		    reply.FindInt32(kLocationField, &answered) == B_OK &&
		    reply.FindBool(kExpandedField, &answeredExpanded) == B_OK &&
		    answered >= B_DESKBAR_TOP && answered <= B_DESKBAR_RIGHT_BOTTOM) {
			location = static_cast<deskbar_location>(answered);
			expanded = answeredExpanded;
		}
	}
	if (isExpanded != nullptr)
		*isExpanded = expanded;
	return location;
}

status_t BDeskbar::SetLocation(deskbar_location location, bool expanded)
{
	status_t status = B_ERROR;
	if (with_local_deskbar(
	        [&](DeskbarService& service) { status = service.SetLocation(location, expanded); }))
		return status;

	BMessage request(kSetLocation);
	request.AddInt32(kLocationField, location);
	request.AddBool(kExpandField, expanded);
	BMessage reply;
	return ask_host(request, &reply);
}

bool BDeskbar::HasItem(const char* name) const
{
	// Null is answered here, before either route could use the name.
	if (name == nullptr)
		return false;
	bool exists = false;
	if (with_local_deskbar([&](DeskbarService& service) { exists = service.HasItem(name); }))
		return exists;

	BMessage request(kHasItem);
	request.AddString(kNameField, name);
	BMessage reply;
	if (ask_host(request, &reply) != B_OK || reply.FindBool(kExistsField, &exists) != B_OK)
		return false;
	return exists;
}

status_t BDeskbar::AddItem(entry_ref* addon, int32* id)
{
	if (addon == nullptr)
		return B_BAD_VALUE;

	// The id is gathered in a local so that the caller's variable stays untouched on failure.
	int32 newId = -1;
	status_t status = B_ERROR;
	if (!with_local_deskbar([&](DeskbarService& service) {
		    BPath path(addon);
		    status =
		        path.InitCheck() == B_OK ? service.AddItem(path.Path(), &newId) : B_ENTRY_NOT_FOUND;
	    })) {
		// The request carries the entry_ref and, if it resolves, its path. Here an unresolvable
		// ref still goes to the host, while the local branch reports B_ENTRY_NOT_FOUND itself.
		BMessage request(kAddItem);
		request.AddRef(kAddOnField, addon);
		BPath path(addon);
		if (path.InitCheck() == B_OK)
			request.AddString(kPathField, path.Path());
		BMessage reply;
		// This bypasses ask_host, which would merge a failed exchange with a refusal by the host.
		// The first ends the process; a refusal other than B_TIMED_OUT is returned to the caller.
		status = DeskbarClient::Request(request, &reply, true);
		if (status != B_OK)
			quit_unreachable(status);
		if (reply.FindInt32(kErrorField, &status) != B_OK)
			status = B_BAD_REPLY;
		// A host whose tray does not take the request in time is as far out
		// of reach as one that does not answer at all.
		if (status == B_TIMED_OUT)
			quit_unreachable(status);
		// Success without an id is turned into an error, so B_OK from a host means that newId was
		// filled in.
		if (status == B_OK && reply.FindInt32(kIdField, &newId) != B_OK)
			status = B_BAD_REPLY;
	}
	if (status == B_OK && id != nullptr)
		*id = newId;
	return status;
}

status_t BDeskbar::RemoveItem(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	status_t status = B_ERROR;
	if (with_local_deskbar([&](DeskbarService& service) { status = service.RemoveItem(name); }))
		return status;

	BMessage request(kRemoveItem);
	request.AddString(kNameField, name);
	BMessage reply;
	return ask_host(request, &reply);
}
