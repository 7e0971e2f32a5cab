// X errors on the host's own Xlib connections (the docked icon's, the tray
// owner's watch) are expected and ignored: a tray that goes takes windows
// with it, and a request on a window gone is an error, which Xlib's default
// handler answers by ending the process. Errors of other connections (SDL's)
// go on to the handler they had.
#ifndef _X_ERROR_FILTER_H
#define _X_ERROR_FILTER_H

typedef struct _XDisplay Display;

namespace BPrivate {

class XErrorFilter
{
public:
	// From the connection's opening to its closing.
	static void Ignore(Display* display);
	static void Forget(Display* display);
};

} // namespace BPrivate

#endif // _X_ERROR_FILTER_H
