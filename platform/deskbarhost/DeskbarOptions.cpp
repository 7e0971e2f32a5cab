/*
 * Turns the host's argument list into a DeskbarOptions, and holds the texts shown for --help and
 * --version. parse_deskbar_options walks the arguments once, finds an option's row in one of two
 * tables and calls the function in that row, which checks the value and stores it in the caller's
 * struct. These functions keep no state of their own; what one leaves for a later one lies in that
 * struct. The first failure ends the parse with a message in error. Nothing is carried out here:
 * main reads the filled struct afterwards and decides what to run.
 */
#include <DeskbarOptions.h>

#include <CalidraVersion.h>
#include <DisplayScale.h>
#include <Errors.h>

#include <cstdlib>
#include <cstring>
#include <span>

namespace BPrivate {

namespace {

// One row ties a location to its spelling and serves both directions, so parsing and printing
// cannot drift apart.
struct LocationName
{
	deskbar_location location;
	const char* name;
};

// Both lookups take the first match, so the order has no effect while no location or name stands
// here twice. The error text in set_location and the help repeat these names by hand and have to
// follow a change.
constexpr LocationName kLocationNames[] = {
    {B_DESKBAR_TOP, "top"},
    {B_DESKBAR_BOTTOM, "bottom"},
    {B_DESKBAR_LEFT_TOP, "left-top"},
    {B_DESKBAR_RIGHT_TOP, "right-top"},
    {B_DESKBAR_LEFT_BOTTOM, "left-bottom"},
    {B_DESKBAR_RIGHT_BOTTOM, "right-bottom"},
};

// What an option does with its value (null for an option without one).
using OptionAction = status_t (*)(DeskbarOptions* options, const char* value, std::string* error);

struct Option
{
	// Compared whole, dashes included: "--scale=2" matches no row and is an unknown argument.
	const char* name;
	// When true, the parser has checked that a value follows before it calls apply, so apply may
	// read it without a test for null.
	bool takesValue;
	// Has to fill error before it returns anything but B_OK: the parser hands the status on
	// without adding a message.
	OptionAction apply;
};

status_t set_headless(DeskbarOptions* options, const char*, std::string*)
{
	options->headless = true;
	return B_OK;
}

status_t set_scale(DeskbarOptions* options, const char* value, std::string* error)
{
	char* end = nullptr;
	const long scale = std::strtol(value, &end, 10);
	// The first test refuses trailing text, as in "2x", and text without digits, where strtol
	// leaves end at the start. The last one catches what the narrowing hides: with a 64-bit long,
	// 4294967297 becomes 1, a valid scale, but differs from it and is refused.
	if (*end != '\0' || !DisplayScale::IsValid(static_cast<int32>(scale)) ||
	    scale != static_cast<int32>(scale)) {
		*error = std::string("--scale takes 1, 2, 3 or 4, not '") + value + "'";
		return B_BAD_VALUE;
	}
	options->scale = static_cast<int32>(scale);
	return B_OK;
}

status_t set_board(DeskbarOptions* options, const char* value, std::string*)
{
	// Kept as plain text: a malformed board comes to light when main starts the HostBoard with
	// these options.
	options->board = value;
	return B_OK;
}

status_t set_hwmon_root(DeskbarOptions* options, const char* value, std::string*)
{
	options->hwmonRoot = value;
	return B_OK;
}

status_t set_force_ports(DeskbarOptions* options, const char*, std::string*)
{
	options->forcePorts = true;
	return B_OK;
}

status_t set_list_sensors(DeskbarOptions* options, const char*, std::string*)
{
	// main looks at this after help and version, so either of those wins when given together with
	// it.
	options->listSensors = true;
	return B_OK;
}

status_t set_dev_root(DeskbarOptions* options, const char* value, std::string*)
{
	options->devRoot = value;
	return B_OK;
}

status_t set_location(DeskbarOptions* options, const char* value, std::string* error)
{
	// The lookup writes straight into the options and leaves the location as it was when no name
	// matches.
	if (parse_location_name(value, &options->location))
		return B_OK;
	*error = std::string("unknown location '") + value +
	         "' (top, bottom, left-top, right-top, left-bottom or right-bottom)";
	return B_BAD_VALUE;
}

status_t set_panel(DeskbarOptions* options, const char* value, std::string* error)
{
	if (parse_panel_mode_name(value, &options->panel))
		return B_OK;
	*error = std::string("--panel takes auto, xembed, sni or window, not '") + value + "'";
	return B_BAD_VALUE;
}

status_t add_item(DeskbarOptions* options, const char* value, std::string*)
{
	// Items add up in the order given, duplicates included, where a repeated --scale or --board
	// replaces the earlier value.
	options->items.push_back(value);
	return B_OK;
}

status_t set_script(DeskbarOptions* options, const char* value, std::string* error)
{
	// An empty script can stand for "not given" because the parser refuses empty values before
	// this runs.
	if (!options->script.empty()) {
		*error = "--script given twice";
		return B_BAD_VALUE;
	}
	options->script = value;
	return B_OK;
}

status_t set_help(DeskbarOptions* options, const char*, std::string*)
{
	// Noted, not acted on: the parse goes on, so "--help --bogus" ends in the error for the
	// unknown argument and not in the help.
	options->help = true;
	return B_OK;
}

status_t set_version(DeskbarOptions* options, const char*, std::string*)
{
	options->version = true;
	return B_OK;
}

status_t set_autostart(DeskbarOptions* options, const char* value, std::string* error)
{
	if (std::strcmp(value, "on") == 0 || std::strcmp(value, "off") == 0) {
		// Either word fills the optional: "off" leaves it holding false, which differs from an
		// empty one. has_value() thus tells whether the option was given at all.
		options->autostart = std::strcmp(value, "on") == 0;
		return B_OK;
	}
	*error = std::string("--autostart takes on or off, not '") + value + "'";
	return B_BAD_VALUE;
}

// The program's name, --autostart and its value.
constexpr int kAutostartArgumentCount = 3;

// Far beyond any screen, far below what the pixel count can hold.
constexpr long kMaximumScreenSide = 16384;

status_t set_screen(DeskbarOptions* options, const char* value, std::string* error)
{
	char* end = nullptr;
	const long width = std::strtol(value, &end, 10);
	long height = 0;
	// For "800x600" the first strtol gives 800 and stops on the 'x'; the second reads 600 and
	// moves end to the terminator. For "x600" this block is skipped, end stays on the 'x', and the
	// check below refuses it.
	if (end != value && *end == 'x') {
		const char* heightText = end + 1;
		height = std::strtol(heightText, &end, 10);
		// "800x" leaves end on the terminator, so it is the zero height that gets it refused; a
		// plain "800" fails the same way through the initial 0.
		if (end == heightText)
			height = 0;
	}
	// Leftover text, as in "800x600x2", fails the first test. A number too large for long comes
	// back from strtol as the largest long and fails the upper bound. Whatever passes fits in
	// int32, so the casts below lose nothing.
	if (*end != '\0' || width < 1 || height < 1 || width > kMaximumScreenSide ||
	    height > kMaximumScreenSide) {
		*error = "--screen takes WIDTHxHEIGHT, 1 to " + std::to_string(kMaximumScreenSide) +
		         " each, not '" + value + "'";
		return B_BAD_VALUE;
	}
	// A size implies the virtual screen. main tests the width alone: when it is not 0, no opening
	// of a desktop display is begun.
	options->headless = true;
	options->screenWidth = static_cast<int32>(width);
	options->screenHeight = static_cast<int32>(height);
	return B_OK;
}

// find_option searches this table before kMachineOptions and takes the first match, so a name
// repeated further on would never be reached.
constexpr Option kOptions[] = {
    {"--headless", false, set_headless}, {"--scale", true, set_scale},
    {"--board", true, set_board},        {"--dev-root", true, set_dev_root},
    {"--location", true, set_location},  {"--item", true, add_item},
    {"--script", true, set_script},      {"--help", false, set_help},
    {"--version", false, set_version},   {"--autostart", true, set_autostart},
    {"--screen", true, set_screen},      {"--panel", true, set_panel},
};

// Where the machine's own sensors and real ports come in.
constexpr Option kMachineOptions[] = {
    {"--hwmon-root", true, set_hwmon_root},
    {"--force-ports", false, set_force_ports},
    {"--list-sensors", false, set_list_sensors},
};

// An option's value is never empty and never the next option: "--board
// --script f" lacks the board rather than naming "--script" as one.
bool is_option_value(const char* argument)
{
	// A single dash passes, so "-5" reaches the option's own check. A file whose name starts with
	// two dashes has to be written as "./--name".
	return argument[0] != '\0' && std::strncmp(argument, "--", 2) != 0;
}

// The pointer leads into a constant table, not into the span that the loop copies, so it stays
// valid after the return. Null means that no row has the name.
const Option* find_option(const char* name)
{
	using Table = std::span<const Option>;
	// The tables differ in length and so in type; as spans they fit one loop.
	for (Table table : {Table(kOptions), Table(kMachineOptions)}) {
		for (const Option& option : table) {
			if (std::strcmp(option.name, name) == 0)
				return &option;
		}
	}
	return nullptr;
}

} // namespace

// After a failure the options hold whatever was stored before the bad argument, so a caller should
// use them on B_OK alone.
status_t parse_deskbar_options(int argc, const char* const* argv, DeskbarOptions* options,
                               std::string* error)
{
	*options = DeskbarOptions();
	for (int index = 1; index < argc; index++) {
		const Option* option = find_option(argv[index]);
		if (option == nullptr) {
			*error = std::string("unknown argument '") + argv[index] + "'";
			return B_BAD_VALUE;
		}
		const char* value = nullptr;
		if (option->takesValue) {
			// The bounds test comes first, so an option standing last is refused before anything
			// past it is read.
			if (index + 1 >= argc || !is_option_value(argv[index + 1])) {
				*error = std::string(option->name) + " needs a value";
				return B_BAD_VALUE;
			}
			// Steps over the value, so the loop's own increment lands on the next option: in
			// "deskbar --scale 2 --headless" index goes from 1 to 2 here, then to 3.
			value = argv[++index];
		}
		const status_t status = option->apply(options, value, error);
		if (status != B_OK)
			return status;
	}
	// The login entry starts the plain host: options given with it would
	// look kept, and are not.
	if (options->autostart.has_value() && argc != kAutostartArgumentCount) {
		*error = "--autostart takes no other argument";
		return B_BAD_VALUE;
	}
	return B_OK;
}

// The match is exact, case included. When it returns false, location is left untouched.
bool parse_location_name(const std::string& name, deskbar_location* location)
{
	for (const LocationName& entry : kLocationNames) {
		if (name == entry.name) {
			*location = entry.location;
			return true;
		}
	}
	return false;
}

// Returns a string constant that the caller must not free. A value outside the table gives
// "unknown", which parse_location_name does not accept back.
const char* location_name(deskbar_location location)
{
	for (const LocationName& entry : kLocationNames) {
		if (entry.location == location)
			return entry.name;
	}
	return "unknown";
}

// The text is written by hand, not built from the option tables, so a new option or a changed
// default has to be entered here too. Inside the raw string a closing parenthesis directly
// followed by a double quote would end the literal early.
std::string deskbar_usage(const char* programName)
{
	return std::string("Usage: ") + programName + " [OPTION...]\n" +
	       R"(The Deskbar: a tray of items at an edge or corner of the screen.

  --headless        the virtual screen, even when there is a desktop; without
                    $DISPLAY and $WAYLAND_DISPLAY it is the virtual screen anyway
  --scale N         show every pixel as N x N (1 to 4), on the desktop and in
                    the script's snapshots
  --screen WxH      the virtual screen, W x H pixels (default 1024x768)
  --board BOARD     what answers at the ISA ports:
                      auto    hwmon when this machine has sensors, else sim
                              (the default)
                      sim[:MODEL][,KEY=VALUE...]  a simulated chip;
                        MODEL w83697hf (the default), w83781d, w83782d, lm78,
                        lm87 or it8705f; KEY temp0..temp3 (degrees C),
                        fan0..fan3 (RPM) or seed
                      hwmon[:MODEL][,SLOT=ID...]  the simulated chip with this
                        machine's sensors, also published as the VIA file;
                        SLOT temp0..temp3 or fan0..fan3, ID as --list-sensors
                        shows it
                      remote:URL[,SLOT=ID...]  the same with another
                        machine's sensors, from its node_exporter metrics
                        (http://nas:9100/metrics)
                      prometheus:URL,instance=NAME[,SLOT=ID...]  the same
                        from a Prometheus server's series of one instance
                        Both take token=FILE (a bearer token, or USER:PASSWORD,
                        on its first line) and ca=FILE (certificates to trust);
                        prometheus takes max-age=SECONDS (how old a sample
                        may be, 3 by default)
                      ports   the real ports through /dev/port, refused while
                              a kernel driver owns the chip
                      none    an empty bus
  --hwmon-root DIR  read the machine's sensors from DIR (/sys/class/hwmon)
  --list-sensors    show the board's sensors, their IDs and slots, and exit;
                    with prometheus:URL and no instance, the instances
  --force-ports     use the real ports even beside a kernel driver or an
                    unknown chip
  --dev-root DIR    "/dev/..." paths resolve under DIR
                    ("/dev/misc/Via686" is DIR/misc/Via686)
  --location NAME   top, bottom, left-top, right-top (the default),
                    left-bottom or right-bottom
  --panel MODE      where the items are shown:
                      auto    (the default) docked in the panel's system
                              tray when there is one that gives the strip
                              its width, else StatusNotifierItems while a
                              panel watches for them, else the tray even
                              cropped, else the own window; a panel that
                              starts later is joined, one that goes hands
                              the items on (the own window when headless)
                      sni     StatusNotifierItems on the session bus (the own
                              window while no panel watches)
                      xembed  docked in the panel's system tray, the strip
                              1:1 (the own window while there is no tray)
                      window  a window of its own at --location
  --item PATH       load the item of the executable PATH at start
                    (its module is PATH-item.so, or PREFIX/lib/NAME/NAME-item.so
                    for PATH PREFIX/bin/NAME); may be given more than once
  --script FILE     run the commands in FILE on a virtual clock, then exit
  --autostart on|off
                    start the Deskbar at login (an entry in
                    $XDG_CONFIG_HOME/autostart), or no longer, and exit
  --help            show this help and exit
  --version         show the version and exit

Script commands, one a line (blank lines and lines starting with # are skipped):
  load PATH                 load the item of the executable PATH
  tick [N]                  advance the clock 1.5 s, N times (default 1)
  sleep MS                  advance the clock MS milliseconds
  move X Y                  move the pointer to a screen point
  move item NAME            move the pointer to the centre of that item's view
  press BUTTONS X Y         move the pointer to X Y and press BUTTONS:
                            primary, secondary, tertiary or a number
  release                   release every button
  menu-dump FILE            write the whole tree of the open pop-up menu
  choose LABEL > ... > LABEL
                            in the open pop-up menu, rest on each submenu's
                            item, then click the last item
  key NAME                  type Escape, Return, Up, Down, Left or Right
  drop-color R G B A X Y    drop a colour ("RGBColor") at a screen point
  drop FILE X Y             drop the flattened message in FILE there
  send NAME FILE            post the flattened message in FILE to the
                            view of the item NAME
  alert-button LABEL        press that button of the frontmost alert
  snapshot FILE [screen | item NAME | window TITLE]
                            write a PNG of the screen (the default), of
                            exactly that item's view, or of that window
  quit                      remove every item (each writes its settings), exit
For press, drop-color and drop, "item NAME" may stand for X Y: the centre of
that item's view. Each command waits for menus, alerts and windows to settle.
An unknown or malformed line stops the script with an error naming the line.

Options may also stand in $XDG_CONFIG_HOME/deskbar/options, one a line (#
starts a comment); the command line wins.

Items the Deskbar shows come back at its next start. Applications reach it
through a socket in $XDG_RUNTIME_DIR/deskbar (else /tmp/deskbar-UID).
The items' own output goes to the standard output.
)";
}

std::string deskbar_version()
{
	// The line break belongs to the text because main prints it with fputs, which adds none.
	return std::string("deskbar (Calidra) ") + kCalidraVersion + "\n";
}

} // namespace BPrivate
