/*
 * Chooses between the desktop and the in-memory screen and installs the matching backend in the
 * server. The environment decides which kind is tried; a desktop that cannot be opened falls back
 * to headless, and the explanation reaches the caller only if the server accepts the backend.
 */
#include "DisplayChoice.h"

#include <cstdlib>
#include <memory>

#include "DisplayScale.h"
#include "DisplayServer.h"
#include "HeadlessBackend.h"
#include "SdlBackendModule.h"

namespace BPrivate {

namespace {

constexpr char kNoDisplay[] =
    "no display ($DISPLAY and $WAYLAND_DISPLAY are unset): windows stay on the virtual screen";
constexpr char kCannotOpen[] = "cannot open the display (";
constexpr char kCannotOpenEnd[] = "): windows stay on the virtual screen";

// A variable set to an empty string counts as unset.
bool is_set(const char* variable)
{
	return variable != nullptr && variable[0] != '\0';
}

} // namespace

DisplayKind choose_display_kind(bool forceHeadless, const char* display, const char* waylandDisplay,
                                std::string* notice)
{
	notice->clear();
	if (forceHeadless)
		return DisplayKind::kHeadless;
	if (is_set(display) || is_set(waylandDisplay))
		return DisplayKind::kDesktop;
	*notice = kNoDisplay;
	return DisplayKind::kHeadless;
}

status_t install_display_backend(DisplayServer& server, bool forceHeadless, int32 scale,
                                 std::string* notice)
{
	return install_display_backend(server, forceHeadless, scale, notice,
	                               SdlBackendModule::Default());
}

status_t install_display_backend(DisplayServer& server, bool forceHeadless, int32 scale,
                                 std::string* notice, SdlBackendModule& desktopModule)
{
	notice->clear();
	if (!DisplayScale::IsValid(scale))
		return B_BAD_VALUE;

	// Kept apart from notice, so that a refused backend leaves the caller's text empty.
	std::string reason;
	std::unique_ptr<DisplayBackend> backend;
	if (choose_display_kind(forceHeadless, getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"), &reason) ==
	    DisplayKind::kDesktop) {
		std::string error;
		backend = desktopModule.CreateBackend(server, scale, &error);
		if (!backend)
			reason = kCannotOpen + error + kCannotOpenEnd;
	}
	// Reached with no backend either because headless was chosen, with the reason possibly empty,
	// or because the desktop failed, with the reason holding its error.
	if (!backend)
		backend = std::make_unique<HeadlessBackend>();

	const status_t status = server.SetBackend(std::move(backend));
	if (status == B_OK)
		*notice = reason;
	return status;
}

} // namespace BPrivate
