/*
 * Chooses between the desktop and a screen in memory, and gives the server the result. The
 * constructor starts the desktop backend, and Install waits for it, falling back to headless if
 * either step fails. mReason carries the cause from either step to the notice.
 */
#include "DisplayStart.h"

#include <cstdlib>

#include "DisplayBackend.h"
#include "DisplayChoice.h"
#include "DisplayScale.h"
#include "DisplayServer.h"
#include "HeadlessBackend.h"
#include "SdlBackendModule.h"

namespace BPrivate {

namespace {

constexpr char kCannotOpen[] = "cannot open the display (";
constexpr char kCannotOpenEnd[] = "): windows stay on the virtual screen";

} // namespace

DisplayStart::DisplayStart(DisplayServer& server, bool forceHeadless, int32 scale)
    : DisplayStart(server, forceHeadless, scale, SdlBackendModule::Default())
{
}

DisplayStart::DisplayStart(DisplayServer& server, bool forceHeadless, int32 scale,
                           SdlBackendModule& desktopModule)
    : mServer(server), mDesktopModule(desktopModule), mValidScale(DisplayScale::IsValid(scale))
{
	// A constructor returns no status, so Install reports the bad scale.
	if (!mValidScale)
		return;
	if (choose_display_kind(forceHeadless, getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"),
	                        &mReason) != DisplayKind::kDesktop)
		return;
	std::string error;
	mDesktop = mDesktopModule.StartBackend(server, scale, &error);
	if (!mDesktop)
		mReason = kCannotOpen + error + kCannotOpenEnd;
}

// Defined here, where DisplayBackend is complete, as unique_ptr needs to delete it.
DisplayStart::~DisplayStart() = default;

status_t DisplayStart::Install(std::string* notice)
{
	notice->clear();
	if (!mValidScale)
		return B_BAD_VALUE;
	std::unique_ptr<DisplayBackend> backend;
	if (mDesktop) {
		std::string error;
		// A failed wait leaves mDesktop empty, so the headless fallback below takes over.
		mDesktopModule.WaitForBackend(&mDesktop, &error);
		if (!mDesktop)
			mReason = kCannotOpen + error + kCannotOpenEnd;
		backend = std::move(mDesktop);
	}
	if (!backend)
		backend = std::make_unique<HeadlessBackend>();

	const status_t status = mServer.SetBackend(std::move(backend));
	// If the server refuses the backend, the notice stays empty.
	if (status == B_OK)
		*notice = mReason;
	return status;
}

} // namespace BPrivate
