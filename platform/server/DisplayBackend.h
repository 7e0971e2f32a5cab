// Where the display server's windows are shown. The headless backend keeps
// a screen in memory; a backend for a real desktop shows each window as a
// window of its own.
#ifndef _DISPLAY_BACKEND_H
#define _DISPLAY_BACKEND_H

#include <Rect.h>
#include <SupportDefs.h>

#include <vector>

namespace BPrivate {

class Surface;
enum class WindowLayer : int32;

struct SceneWindow
{
	int32 id;
	// Screen coordinates, edges inclusive; content is as large.
	BRect frame;
	const Surface* content;
	// What a desktop needs to treat the window as its kind: whether it
	// floats, whether it has a border, whether a click brings it forward.
	WindowLayer layer;
	bool bordered;
	bool avoidsFront;
};

class DisplayBackend
{
public:
	virtual ~DisplayBackend() = default;

	// Screen coordinates, edges inclusive: (0, 0, width - 1, height - 1).
	virtual BRect ScreenFrame() const = 0;

	// The visible windows, back to front, changed within `changed` (screen
	// coordinates). Called with the server's lock held.
	virtual void Present(const std::vector<SceneWindow>& scene, BRect changed) = 0;

	// What the screen shows now, without alpha (every pixel opaque).
	virtual status_t ReadScreen(Surface* into) const = 0;

	// Whether an input grab (an open menu) wants the pointer wherever it
	// is, also off this process's windows. Called with the server's lock held.
	virtual void InputGrabChanged(bool held) { (void)held; }
};

} // namespace BPrivate

#endif // _DISPLAY_BACKEND_H
