#include "DisplayChoice.h"

#include <cstdlib>
#include <memory>

#include "DisplayScale.h"
#include "DisplayServer.h"
#include "HeadlessBackend.h"
#include "SdlBackend.h"

namespace BPrivate {

namespace {

constexpr char kNoDisplay[] =
    "no display ($DISPLAY and $WAYLAND_DISPLAY are unset): windows stay on the virtual screen";
constexpr char kCannotOpen[] = "cannot open the display (";
constexpr char kCannotOpenEnd[] = "): windows stay on the virtual screen";

bool Names(const char* variable)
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
	if (Names(display) || Names(waylandDisplay))
		return DisplayKind::kDesktop;
	*notice = kNoDisplay;
	return DisplayKind::kHeadless;
}

status_t install_display_backend(DisplayServer& server, bool forceHeadless, int32 scale,
                                 std::string* notice)
{
	notice->clear();
	if (!DisplayScale::IsValid(scale))
		return B_BAD_VALUE;

	std::string reason;
	std::unique_ptr<DisplayBackend> backend;
	if (choose_display_kind(forceHeadless, getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"), &reason) ==
	    DisplayKind::kDesktop) {
		auto desktop = std::make_unique<SdlBackend>(server, scale);
		if (desktop->InitCheck() == B_OK)
			backend = std::move(desktop);
		else
			reason = kCannotOpen + desktop->ErrorText() + kCannotOpenEnd;
	}
	if (!backend)
		backend = std::make_unique<HeadlessBackend>();

	const status_t status = server.SetBackend(std::move(backend));
	if (status == B_OK)
		*notice = reason;
	return status;
}

} // namespace BPrivate
