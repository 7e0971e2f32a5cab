/*
 * Xlib has one error handler for the whole process, so this one sorts by display, dropping errors
 * of the listed ones and passing the others on.
 */
#include <XErrorFilter.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include <X11/Xlib.h>

namespace BPrivate {

namespace {

std::mutex sLock;
XErrorHandler sOtherErrors = nullptr;
std::vector<Display*> sIgnored;

int filter_errors(Display* display, XErrorEvent* event)
{
	XErrorHandler other = nullptr;
	{
		std::lock_guard guard(sLock);
		if (std::find(sIgnored.begin(), sIgnored.end(), display) != sIgnored.end())
			return 0;
		other = sOtherErrors;
	}
	// Called with sLock released, so the other handler may take its time.
	return other != nullptr ? other(display, event) : 0;
}

} // namespace

void XErrorFilter::Ignore(Display* display)
{
	std::lock_guard guard(sLock);
	sIgnored.push_back(display);
	XErrorHandler previous = XSetErrorHandler(filter_errors);
	// From the second Ignore on the previous handler is usually this filter; kept as the other
	// one, it would call itself without end.
	if (previous != filter_errors)
		sOtherErrors = previous;
}

void XErrorFilter::Forget(Display* display)
{
	std::lock_guard guard(sLock);
	sIgnored.erase(std::remove(sIgnored.begin(), sIgnored.end(), display), sIgnored.end());
}

} // namespace BPrivate
