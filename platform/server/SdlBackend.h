// A display on the user's desktop (X11 or Wayland) through SDL. Every shown
// window becomes a window of its own at its place on the real screen,
// enlarged by an integer scale; the pointer and its buttons over those
// windows become the server's input, as injected input does headless.
//
// SDL runs in one thread of the backend's own: that thread alone calls SDL's
// video functions, pumps its events and draws. Present only hands it a copy
// of the scene and wakes it; it shows each window's pixels whole, as the
// server last had them. While no window is shown the thread sleeps without
// SDL (which would poll), and otherwise it blocks in SDL until an event or a
// new scene arrives.
//
// One SDL backend per process: SDL itself is one per process.
#ifndef _SDL_BACKEND_H
#define _SDL_BACKEND_H

#include <DisplayBackend.h>
#include <DisplayScale.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace BPrivate {

class DisplayServer;

class SdlBackend : public DisplayBackend
{
public:
	// Input goes to server, the server this backend is then given to.
	// Returns at once while SDL starts on the backend's thread: the caller
	// may do other work meanwhile, reading the environment but not changing
	// it, and then asks InitCheck(), which waits for the start.
	SdlBackend(DisplayServer& server, int32 scale = DisplayScale::kMinimum);
	// Closes the windows and SDL; input stops before anything else.
	~SdlBackend() override;
	SdlBackend(const SdlBackend&) = delete;
	SdlBackend& operator=(const SdlBackend&) = delete;

	// Waits for SDL's start. B_OK once windows can be shown; B_BAD_VALUE for
	// a scale outside DisplayScale's range, B_BUSY while another SDL backend
	// exists, B_ERROR when SDL could not open the display (ErrorText() says
	// why). The first call gives the environment back as it was before SDL's
	// start: made on the thread that made the backend, before anything else.
	status_t InitCheck() const;
	const std::string& ErrorText() const;

	// The real screen, divided by the scale.
	BRect ScreenFrame() const override;
	void Present(const std::vector<SceneWindow>& scene, BRect changed) override;
	// The shown windows over the headless desktop colour: what this process
	// puts on the screen, not what other programs do.
	status_t ReadScreen(Surface* into) const override;
	// While held (a menu is open), leaving a window reports no guessed
	// pointer position: the menu goes by what the desktop reports.
	void InputGrabChanged(bool held) override;

	// An environment variable as it was before SDL's start: its value, or
	// nothing when unset.
	struct SavedVariable
	{
		const char* name;
		std::optional<std::string> value;
	};

private:
	struct SceneEntry;
	// What only the SDL thread touches: SDL's windows and their events.
	class Desktop;

	void _Run();
	// With mLock held: makes the SDL thread look at the scene.
	void _Wake();
	// Whether the scene changed since last taken; the copy goes to scene.
	bool _TakeScene(std::vector<SceneEntry>* scene);
	// Input from the SDL thread; dropped once the backend is stopping.
	void _MovePointer(BPoint to);
	void _ChangeButtons(uint32 buttons, bool down);
	void _TypeKey(int32 code, const char* bytes);
	void _DropText(const char* text, BPoint where);
	void _FocusLeftForAnotherProgram();
	bool _IsGrabbed() const;
	// Whether the grab changed since last taken; whether it is held goes to
	// held.
	bool _TakeGrab(bool* held);

	DisplayServer& mServer;
	const DisplayScale mScale;

	mutable std::mutex mLock;
	mutable std::condition_variable mChanged;
	bool mStarted = false;
	std::vector<SavedVariable> mSavedVariables;
	mutable bool mVariablesGivenBack = false;
	status_t mInitStatus = B_NO_INIT;
	std::string mErrorText;
	BRect mScreenFrame;
	std::vector<SceneEntry> mScene;
	uint64 mGeneration = 0;
	bool mSceneChanged = false;
	bool mWakeQueued = false;
	bool mEventsReady = false;
	bool mStopping = false;
	bool mGrabbed = false;
	bool mGrabChanged = false;
	uint32 mWakeEvent = 0;

	// Held while the SDL thread delivers input; closed before the thread stops.
	std::mutex mInputGate;
	bool mInputOpen = true;

	bool mOwnsSdl = false;
	std::thread mThread;
};

} // namespace BPrivate

#endif // _SDL_BACKEND_H
