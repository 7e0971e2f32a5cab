/*
 * Finds a shared library beside the one holding this code, resolves two entry points in it and
 * makes display backends through them. StartBackend goes through Load, which fills both function
 * pointers. WaitForBackend calls the waiter without loading anything, so a non-null backend given
 * to it must come from StartBackend on the same object.
 */
#include "SdlBackendModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>

#include <LoadedImages.h>

#include "DisplayBackend.h"

namespace BPrivate {

SdlBackendModule& SdlBackendModule::Default()
{
	// Never destroyed: backends made from it may outlive static destruction.
	static SdlBackendModule* module = new SdlBackendModule(DefaultPath());
	return *module;
}

std::string SdlBackendModule::DefaultPath()
{
	Dl_info info;
	if (dladdr(reinterpret_cast<void*>(&SdlBackendModule::DefaultPath), &info) == 0 ||
	    info.dli_fname == nullptr)
		return kFileName;
	const std::string kit = info.dli_fname;
	const size_t slash = kit.rfind('/');
	if (slash == std::string::npos)
		return kFileName;
	// The slash is kept: in /a/libk.so it is at index 2, so the first 3 characters stay.
	return kit.substr(0, slash + 1) + kFileName;
}

SdlBackendModule::SdlBackendModule(std::string path) : mPath(std::move(path))
{
}

status_t SdlBackendModule::Load(std::string* error)
{
	// Held through the whole load, so a second caller waits for the result; StartBackend reads
	// mFactory unlocked only after Load has returned B_OK.
	std::lock_guard<std::mutex> lock(mLock);
	if (!mTried) {
		// Set before the attempt, so a failure is remembered too and a module file added later is
		// not picked up.
		mTried = true;
		if (access(mPath.c_str(), F_OK) != 0) {
			mStatus = B_ENTRY_NOT_FOUND;
			mError = "no desktop backend module " + mPath;
		} else if (void* module = LoadedImages::Load(mPath, &mError)) {
			mFactory = reinterpret_cast<SdlBackendFactory>(dlsym(module, kEntryPoint));
			mWaiter = reinterpret_cast<SdlBackendWaiter>(dlsym(module, kWaitEntryPoint));
			mStatus = mFactory != nullptr && mWaiter != nullptr ? B_OK : B_ERROR;
			if (mFactory == nullptr || mWaiter == nullptr)
				mError = mPath + " has no " + (mFactory == nullptr ? kEntryPoint : kWaitEntryPoint);
		} else {
			mStatus = B_ERROR;
		}
	}
	*error = mError;
	return mStatus;
}

std::unique_ptr<DisplayBackend> SdlBackendModule::CreateBackend(DisplayServer& server, int32 scale,
                                                                std::string* error)
{
	std::unique_ptr<DisplayBackend> backend = StartBackend(server, scale, error);
	WaitForBackend(&backend, error);
	return backend;
}

std::unique_ptr<DisplayBackend> SdlBackendModule::StartBackend(DisplayServer& server, int32 scale,
                                                               std::string* error)
{
	if (Load(error) != B_OK)
		return nullptr;
	return std::unique_ptr<DisplayBackend>(mFactory(server, scale));
}

void SdlBackendModule::WaitForBackend(std::unique_ptr<DisplayBackend>* backend, std::string* error)
{
	// Without a backend, StartBackend already said why.
	if (*backend != nullptr && mWaiter(backend->get(), error) != B_OK)
		backend->reset();
}

} // namespace BPrivate
