// The desktop backend's code: a module of its own (libplatform_sdl.so, beside
// this kit's library as built and installed) that alone links SDL, so a host
// on the virtual screen and every application start without SDL's libraries
// and the time and memory they cost. It is loaded on the first backend asked
// for and stays loaded for the rest of the process: the backend's thread and
// SDL's own state must never point into unmapped code.
//
//	std::string error;
//	std::unique_ptr<DisplayBackend> backend =
//	    SdlBackendModule::Default().CreateBackend(server, scale, &error);
//	if (!backend)
//		... (error says why: no module, or SDL cannot open the display)
#ifndef _SDL_BACKEND_MODULE_H
#define _SDL_BACKEND_MODULE_H

#include <SupportDefs.h>

#include <memory>
#include <mutex>
#include <string>

namespace BPrivate {

class DisplayBackend;
class DisplayServer;

// What the module exports: a backend of server at scale, starting on its
// own thread, and the wait for that start: B_OK once it is up, else its
// status with error set to why not.
using SdlBackendFactory = DisplayBackend* (*)(DisplayServer& server, int32 scale);
using SdlBackendWaiter = status_t (*)(DisplayBackend* backend, std::string* error);

class SdlBackendModule
{
public:
	static constexpr char kFileName[] = "libplatform_sdl.so";
	static constexpr char kEntryPoint[] = "create_sdl_backend";
	static constexpr char kWaitEntryPoint[] = "wait_for_sdl_backend";

	// The module beside this kit's library, shared by the whole process.
	static SdlBackendModule& Default();
	// Where Default() looks: kFileName in the folder this kit was loaded from.
	static std::string DefaultPath();

	explicit SdlBackendModule(std::string path);
	SdlBackendModule(const SdlBackendModule&) = delete;
	SdlBackendModule& operator=(const SdlBackendModule&) = delete;

	// Loads the module on the first call. B_ENTRY_NOT_FOUND when there is
	// no such file, B_ERROR when it cannot be loaded or lacks the entry
	// point; the same on every later call, with error saying why.
	[[nodiscard]] status_t Load(std::string* error);
	// A ready backend, or null with error set: the module's failure to load,
	// or SDL's reason it cannot show windows.
	std::unique_ptr<DisplayBackend> CreateBackend(DisplayServer& server, int32 scale,
	                                              std::string* error);
	// The same in two steps, so the caller works on while SDL starts: a
	// backend still starting (null with error set when the module cannot
	// load), then the wait for it, which keeps it when it is up and else
	// drops it, setting error. Both on one thread, which meanwhile may read
	// the environment but not change it.
	std::unique_ptr<DisplayBackend> StartBackend(DisplayServer& server, int32 scale,
	                                             std::string* error);
	void WaitForBackend(std::unique_ptr<DisplayBackend>* backend, std::string* error);

	const std::string& Path() const { return mPath; }

private:
	const std::string mPath;
	std::mutex mLock;
	bool mTried = false;
	status_t mStatus = B_NO_INIT;
	std::string mError;
	SdlBackendFactory mFactory = nullptr;
	SdlBackendWaiter mWaiter = nullptr;
};

} // namespace BPrivate

#endif // _SDL_BACKEND_MODULE_H
