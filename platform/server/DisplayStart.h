// The host's display opened in two steps: begun, then given to the server.
// SDL's start takes milliseconds, most of them waiting for the X server;
// between the two steps the host does work of its own, such as scanning its
// board's sensors.
//
//	DisplayStart display(DisplayServer::Default(), options.headless, options.scale);
//	... (work that reads the environment but does not change it)
//	std::string notice;
//	if (display.Install(&notice) != B_OK)
//		... (a bad scale, or a server with windows; nothing changed)
#ifndef _DISPLAY_START_H
#define _DISPLAY_START_H

#include <SupportDefs.h>

#include <memory>
#include <string>

namespace BPrivate {

class DisplayBackend;
class DisplayServer;
class SdlBackendModule;

class DisplayStart
{
public:
	// Begins with the desktop, through SDL from desktopModule, when the
	// environment names one, headless is not forced and scale is valid.
	DisplayStart(DisplayServer& server, bool forceHeadless, int32 scale);
	DisplayStart(DisplayServer& server, bool forceHeadless, int32 scale,
	             SdlBackendModule& desktopModule);
	~DisplayStart();
	DisplayStart(const DisplayStart&) = delete;
	DisplayStart& operator=(const DisplayStart&) = delete;

	// Waits for the desktop, if begun, and gives the server the backend:
	// the desktop, or headless with a notice when there is no desktop or it
	// cannot be opened. B_BAD_VALUE for a scale outside 1 to 4 and
	// B_NOT_ALLOWED once the server has windows, with nothing changed.
	// Once only, on the thread that began.
	[[nodiscard]] status_t Install(std::string* notice);

private:
	DisplayServer& mServer;
	SdlBackendModule& mDesktopModule;
	const bool mValidScale;
	// Why windows stay on the virtual screen; empty when forced to.
	std::string mReason;
	std::unique_ptr<DisplayBackend> mDesktop;
};

} // namespace BPrivate

#endif // _DISPLAY_START_H
