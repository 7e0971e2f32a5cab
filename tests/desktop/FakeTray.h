// A system tray of the test's own: an X client that owns the tray selection
// of the display's first screen (saying so with a MANAGER message on the
// root window), takes the dock requests sent to it and embeds the icon
// window it is asked to, as a panel's tray does. Xlib stays
// in FakeTray.cpp, apart from the test framework's names.
#ifndef CALIDRA_TESTS_FAKE_TRAY_H
#define CALIDRA_TESTS_FAKE_TRAY_H

#include <memory>
#include <string>

class FakeTray
{
public:
	struct DockRequest
	{
		bool received = false;
		long opcode = -1;
		unsigned long window = 0;
		// The icon window's _XEMBED_INFO: version and flags, -1 when unset.
		long xembedVersion = -1;
		long xembedFlags = -1;
	};

	explicit FakeTray(const std::string& display);
	~FakeTray();

	FakeTray(const FakeTray&) = delete;
	FakeTray& operator=(const FakeTray&) = delete;

	bool Owns() const;
	// The next dock request within timeoutMs.
	DockRequest WaitForDock(int timeoutMs);
	// Reparents window into the tray at (x, 0), sized width x height.
	void Embed(unsigned long window, int x, int width, int height);
	// A click on the icon as a tray that draws its icons itself passes it
	// on (GNOME Shell's): sent events, not the pointer's, entering the
	// window, pressing and releasing the button (1 to 3) and leaving.
	void ForwardClick(unsigned long window, unsigned int button);
	// The tray's window destroyed, as a panel that quits.
	void Vanish();

private:
	struct State;
	std::unique_ptr<State> mState;
};

#endif // CALIDRA_TESTS_FAKE_TRAY_H
