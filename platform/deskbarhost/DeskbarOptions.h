// The host's command line.
#ifndef _DESKBAR_OPTIONS_H
#define _DESKBAR_OPTIONS_H

#include <Deskbar.h>
#include <PanelChoice.h>

#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

struct DeskbarOptions
{
	// The virtual screen even when there is a desktop.
	bool headless = false;
	// Each pixel of the windows on the desktop becomes scale x scale real
	// ones; 1 to 4.
	int32 scale = 1;
	std::string board = "auto";
	// The hwmon tree the machine's sensors come from; "" is /sys/class/hwmon.
	std::string hwmonRoot;
	// Use the real ports beside a kernel driver or an unknown chip.
	bool forcePorts = false;
	// Print the machine's sensors and how they are chosen, and exit.
	bool listSensors = false;
	std::string devRoot;
	deskbar_location location = B_DESKBAR_RIGHT_TOP;
	// Where the items are shown: the panel's tray, the session bus or the
	// own window at location.
	PanelMode panel = PanelMode::kAuto;
	std::vector<std::string> items;
	std::string script;
	bool help = false;
	bool version = false;
	// --screen: the virtual screen at this size; 0 x 0 for the default.
	int32 screenWidth = 0;
	int32 screenHeight = 0;
	// --autostart on (true) or off (false): write or remove the login entry
	// and exit.
	std::optional<bool> autostart;
};

// B_OK with the options, or B_BAD_VALUE with error naming the bad argument.
// argv[0] is the program's name.
[[nodiscard]] status_t parse_deskbar_options(int argc, const char* const* argv,
                                             DeskbarOptions* options, std::string* error);

// "top", "bottom", "left-top", "right-top", "left-bottom", "right-bottom".
bool parse_location_name(const std::string& name, deskbar_location* location);
const char* location_name(deskbar_location location);

// What --help prints.
std::string deskbar_usage(const char* programName);
// What --version prints.
std::string deskbar_version();

} // namespace BPrivate

#endif // _DESKBAR_OPTIONS_H
