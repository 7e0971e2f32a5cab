// What a window manager would say on the root window: one desktop, the
// first current (_NET_NUMBER_OF_DESKTOPS, _NET_CURRENT_DESKTOP). tint2
// waits fifteen seconds for those on a display without one. The connection
// stays open while the object lives, or the server, left with no client,
// would reset and drop them. Apart from the tests, whose framework's names
// Xlib's macros would clash with.
#ifndef CALIDRA_TESTS_DESKTOP_COUNT_HINT_H
#define CALIDRA_TESTS_DESKTOP_COUNT_HINT_H

#include <string>

class DesktopCountHint
{
public:
	// False when the display cannot be opened.
	bool Set(const std::string& display);
	~DesktopCountHint();

private:
	void* mDisplay = nullptr;
};

#endif // CALIDRA_TESTS_DESKTOP_COUNT_HINT_H
