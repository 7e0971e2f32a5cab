// Which display a Deskbar host shows its windows on: the user's desktop
// when there is one, else the virtual screen, with a line saying why.
//
// The host, before it opens any window:
//
//	std::string notice;
//	if (install_display_backend(DisplayServer::Default(), options.headless, options.scale,
//	                            &notice) != B_OK)
//		... (a bad scale; nothing changed)
//	if (!notice.empty())
//		fprintf(stderr, "deskbar: %s\n", notice.c_str());
#ifndef _DISPLAY_CHOICE_H
#define _DISPLAY_CHOICE_H

#include <SupportDefs.h>

#include <string>

namespace BPrivate {

class DisplayServer;
class SdlBackendModule;

enum class DisplayKind {
	kHeadless,
	kDesktop,
};

// The desktop when $DISPLAY or $WAYLAND_DISPLAY (display, waylandDisplay;
// null for unset) names one and headless is not forced. notice says why
// not, when the desktop was not forced away; otherwise it is left empty.
DisplayKind choose_display_kind(bool forceHeadless, const char* display, const char* waylandDisplay,
                                std::string* notice);

// Gives server the backend chosen from the environment: the desktop through
// SDL at that scale, or headless with a notice when there is no desktop or
// SDL cannot open it (the scale is then unused). B_BAD_VALUE for a scale
// outside 1 to 4 and B_NOT_ALLOWED once the server has windows, with nothing
// changed. The desktop's module is loaded only when a desktop is chosen; when
// it cannot be, that is the notice's reason, as SDL's would be.
[[nodiscard]] status_t install_display_backend(DisplayServer& server, bool forceHeadless,
                                               int32 scale, std::string* notice);
// The same with the desktop backend from desktopModule.
[[nodiscard]] status_t install_display_backend(DisplayServer& server, bool forceHeadless,
                                               int32 scale, std::string* notice,
                                               SdlBackendModule& desktopModule);

} // namespace BPrivate

#endif // _DISPLAY_CHOICE_H
