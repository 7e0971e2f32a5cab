/*
 * Holds the choice between the virtual screen and the desktop, and two entry points that pass the
 * installation on to DisplayStart. choose_display_kind reads no environment itself: its answer
 * depends only on its arguments.
 */
#include "DisplayChoice.h"

#include <cstdlib>

#include "DisplayStart.h"
#include "SdlBackendModule.h"

namespace BPrivate {

namespace {

constexpr char kNoDisplay[] =
    "no display ($DISPLAY and $WAYLAND_DISPLAY are unset): windows stay on the virtual screen";

bool is_set(const char* variable)
{
	// An empty value counts as unset, so DISPLAY= with nothing after it does not select the
	// desktop.
	return variable != nullptr && variable[0] != '\0';
}

} // namespace

DisplayKind choose_display_kind(bool forceHeadless, const char* display, const char* waylandDisplay,
                                std::string* notice)
{
	// Cleared before any return, so a line left from an earlier call is not taken for this one's
	// reason.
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
	return DisplayStart(server, forceHeadless, scale, desktopModule).Install(notice);
}

} // namespace BPrivate
