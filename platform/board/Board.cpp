/*
 * Turns the text of a board option, such as "sim:lm78,temp0=45", into a port device with its
 * sensor source and the notices to show. make_board chooses a builder by the leading word and
 * passes on the rest; the builder splits it at commas, takes the first part as a model or a URL
 * and the others as settings, and scans or opens nothing until the whole text has parsed. The
 * parts are views into the option string, so that string must stay alive while parsing runs. A
 * failed builder returns an empty Board or null and leaves a sentence in `error`.
 * parse_remote_option and parse_hwmon_pins run the same parsers without building a board.
 */
#include "Board.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include <RemoteSensors.h>

#include "AbsentBus.h"
#include "ChipIdentity.h"
#include "SimulatedChip.h"

namespace BPrivate {

namespace {

constexpr std::string_view kSimulated = "sim";
constexpr std::string_view kMachineSensors = "hwmon";
constexpr std::string_view kAutomatic = "auto";
constexpr std::string_view kRealPorts = "ports";
constexpr std::string_view kEmptyBus = "none";
constexpr std::string_view kNodeExporter = "remote";
constexpr std::string_view kPrometheus = "prometheus";
constexpr std::string_view kHttpSchemes[] = {"http://", "https://"};
constexpr std::string_view kInstanceKey = "instance=";
constexpr std::string_view kCredentialsKey = "token=";
constexpr std::string_view kAuthoritiesKey = "ca=";
constexpr std::string_view kMaxAgeKey = "max-age=";
// In seconds. The message in parse_max_age spells the limit out, so the two change together.
constexpr int64 kLongestMaxAge = 3600;
constexpr ChipModel kDefaultModel = ChipModel::W83697HF;
constexpr char kModelSeparator = ':';
constexpr char kSettingSeparator = ',';
constexpr char kValueSeparator = '=';
// Only split looks at this character, and it leaves it in the part: whoever parses the part still
// sees the backslash.
constexpr char kEscape = '\\';

constexpr const char* kUsage =
    "expected auto, sim[:MODEL][,KEY=VALUE...], hwmon[:MODEL][,SLOT=ID...], "
    "remote:URL[,SLOT=ID...], prometheus:URL,instance=NAME[,SLOT=ID...], ports or none";
constexpr const char* kModels = "w83697hf, w83781d, w83782d, lm78, lm87 or it8705f";
// Written by hand, like kSlots below: both have to follow kKeyNames and
// SimulatedChip::kMaxChannels, which decide what find_key accepts.
constexpr const char* kKeys = "temp0..temp3, fan0..fan3 or seed";
constexpr const char* kSlots = "temp0..temp3 or fan0..fan3";

// What a pinned reading may be: what the chips can encode, and the fastest
// fan a count of one measures.
constexpr float kLowestCelsius = -128;
constexpr float kHighestCelsius = 127;
constexpr int32 kFastestFan = 1350000;

enum class Key { kTemperature, kFan, kSeed };

// With indexed set, one channel digit must follow the prefix; without it, the name must equal the
// prefix.
struct KeyName
{
	std::string_view prefix;
	Key key;
	bool indexed;
};

constexpr KeyName kKeyNames[] = {
    {"temp", Key::kTemperature, true},
    {"fan", Key::kFan, true},
    {"seed", Key::kSeed, false},
};

// One parsed KEY=VALUE. Only the value field that belongs to key is filled, the others keep their
// zeros. The text is a view into the option, so a Setting must not outlive that string.
struct Setting
{
	Key key;
	int32 index;
	std::string_view text; // "temp0=45.5", for messages
	float celsius = 0;
	int32 rpm = 0;
	uint32 seed = 0;
};

std::string quoted(std::string_view text)
{
	return "\"" + printable(text) + "\"";
}

// "temp2" gives kTemperature and 2, while "temp", "temp12" and "seed0" are refused. key and index
// are written only on success, so a caller's starting values survive a failure.
bool find_key(std::string_view name, Key& key, int32& index)
{
	for (const KeyName& known : kKeyNames) {
		if (!name.starts_with(known.prefix))
			continue;
		const std::string_view rest = name.substr(known.prefix.size());
		if (!known.indexed && rest.empty()) {
			key = known.key;
			index = 0;
			return true;
		}
		// Exactly one character is read as the index, so this test works for at most ten channels:
		// with more, characters after '9' would pass as digits.
		if (known.indexed && rest.size() == 1 && rest[0] >= '0' &&
		    rest[0] < '0' + SimulatedChip::kMaxChannels) {
			key = known.key;
			index = rest[0] - '0';
			return true;
		}
	}
	return false;
}

// The number must take up the whole text: "12x" stops early and fails on ptr, and a value too
// large for Number fails on ec. from_chars skips no leading blanks and takes no '+', and it
// refuses "-1" for an unsigned Number.
template <typename Number> bool parse_whole(std::string_view text, Number& value)
{
	const char* end = text.data() + text.size();
	const auto result = std::from_chars(text.data(), end, value);
	return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// Fills in the value; "" when it is good, else what is wrong with it.
std::string parse_value(Setting& setting, std::string_view value)
{
	const char* end = value.data() + value.size();
	switch (setting.key) {
	case Key::kTemperature: {
		// from_chars also reads "nan" and "inf". NaN compares false with both limits and would
		// slip through the range test, hence the isfinite check. The limits themselves are
		// allowed.
		const auto result = std::from_chars(value.data(), end, setting.celsius);
		if (value.empty() || result.ec != std::errc() || result.ptr != end ||
		    !std::isfinite(setting.celsius) || setting.celsius < kLowestCelsius ||
		    setting.celsius > kHighestCelsius)
			return "expected degrees Celsius from -128 to 127";
		return "";
	}
	case Key::kFan:
		if (!parse_whole(value, setting.rpm) || setting.rpm < 0 || setting.rpm > kFastestFan)
			return "expected revolutions per minute from 0 to 1350000";
		return "";
	case Key::kSeed:
		if (!parse_whole(value, setting.seed))
			return "expected a whole number from 0 to 4294967295";
		return "";
	}
	return "";
}

// Cuts at the first '=': "temp0=45.5" becomes the name "temp0" and the value "45.5". Every nullopt
// comes with a message in error, and board is passed in only for those messages.
std::optional<Setting> parse_setting(std::string_view text, std::string_view board,
                                     std::string& error)
{
	const size_t equals = text.find(kValueSeparator);
	if (equals == std::string_view::npos) {
		error = "malformed setting " + quoted(text) + " in board " + quoted(board) +
		        ": expected KEY=VALUE";
		return std::nullopt;
	}
	// kSeed and 0 are placeholders; find_key replaces both before parse_value chooses a value type
	// by the key.
	Setting setting{Key::kSeed, 0, text};
	const std::string_view name = text.substr(0, equals);
	if (!find_key(name, setting.key, setting.index)) {
		error = "unknown setting " + quoted(name) + " in board " + quoted(board) + ": expected " +
		        kKeys;
		return std::nullopt;
	}
	const std::string_view value = text.substr(equals + 1);
	const std::string problem = parse_value(setting, value);
	if (!problem.empty()) {
		error = "bad value " + quoted(value) + " for " + std::string(name) + " in board " +
		        quoted(board) + ": " + problem;
		return std::nullopt;
	}
	return setting;
}

// "remote" of "remote:http://...": the board named without its settings.
std::string kind_of(std::string_view board)
{
	// Without a ':' find returns npos and substr keeps everything, so "remote,temp0=x" comes back
	// whole.
	return std::string(board.substr(0, board.find(kModelSeparator)));
}

// A separator after a '\\' belongs to the part: a channel's label may hold
// one (HwmonChannel.h).
std::vector<std::string_view> split(std::string_view text, char separator)
{
	// The result has at least one part, even for empty text, so callers may read parts[0]
	// unchecked. ":lm78,temp0=45" gives ":lm78" and "temp0=45"; ",temp0=45" gives an empty first
	// part, which means no model was named.
	std::vector<std::string_view> parts;
	size_t start = 0;
	for (size_t i = 0; i < text.size(); i++) {
		// Steps over the next character whatever it is: "a\,b,c" splits into "a\,b" and "c". A
		// backslash at the very end moves i past the size, which just ends the loop.
		if (text[i] == kEscape)
			i++;
		else if (text[i] == separator) {
			parts.push_back(text.substr(start, i - start));
			start = i + 1;
		}
	}
	parts.push_back(text.substr(start));
	return parts;
}

// `part` is "" or ":MODEL".
bool parse_model(std::string_view board, std::string_view part, ChipModel& model,
                 std::string& error)
{
	// The caller's model stays as it was, which is how kDefaultModel takes effect.
	if (part.empty())
		return true;
	// Drops the ':'. has_kind lets a body begin only with ':' or ',', and a leading ',' leaves
	// this part empty, so a part that gets here starts with ':'.
	const std::string_view name = part.substr(1);
	const std::optional<ChipModel> found = find_chip_model(name);
	if (!found) {
		error = "unknown chip model " + quoted(name) + " in board " + quoted(board) +
		        ": expected " + kModels;
		return false;
	}
	model = *found;
	return true;
}

// A chip for "sim[:MODEL][,KEY=VALUE...]"; `body` is what follows "sim".
std::shared_ptr<PortDevice> make_simulated_chip(std::string_view board, std::string_view body,
                                                std::string& error)
{
	std::vector<std::string_view> parts = split(body, kSettingSeparator);
	ChipModel model = kDefaultModel;
	if (!parse_model(board, parts[0], model, error))
		return nullptr;

	// Two passes, because the chip's constructor needs the seed and "sim,temp0=45,seed=7" names it
	// last. The first loop checks and collects every setting, the second pins them on the finished
	// chip.
	std::vector<Setting> settings;
	uint32 seed = 1;
	for (size_t i = 1; i < parts.size(); i++) {
		std::optional<Setting> setting = parse_setting(parts[i], board, error);
		if (!setting)
			return nullptr;
		// The same key and index twice is an error rather than a silent override. "temp0" and
		// "fan0" differ in key and may stand together; a second seed is caught too, as its index
		// is 0 both times.
		for (const Setting& earlier : settings) {
			if (earlier.key == setting->key && earlier.index == setting->index) {
				error = "setting " + quoted(parts[i]) + " repeats " + quoted(earlier.text) +
				        " in board " + quoted(board);
				return nullptr;
			}
		}
		if (setting->key == Key::kSeed)
			seed = setting->seed;
		settings.push_back(*setting);
	}

	auto chip = std::make_shared<SimulatedChip>(model, seed);
	for (const Setting& setting : settings) {
		const bool isTemperature = setting.key == Key::kTemperature;
		if (setting.key == Key::kSeed)
			continue;
		// find_key limits the index by what any chip may have, and this by what the chosen model
		// has: with a FanCount of 3, fan2 is pinned and fan3 is refused. The message names the
		// model for that reason.
		const int32 count = isTemperature ? chip->TemperatureCount() : chip->FanCount();
		if (setting.index >= count) {
			error = std::string(chip_model_name(model)) + " has no " +
			        (isTemperature ? "temperature " : "fan ") + std::to_string(setting.index) +
			        " (" + quoted(setting.text) + " in board " + quoted(board) + ")";
			return nullptr;
		}
		if (isTemperature)
			chip->PinTemperature(setting.index, setting.celsius);
		else
			chip->PinFanRpm(setting.index, setting.rpm);
	}
	return chip;
}

// Whether `text` is `kind` followed by a model or settings; `body` is the rest.
bool has_kind(std::string_view text, std::string_view kind, std::string_view& body)
{
	// "sim" leaves an empty body and "sim:lm78" leaves ":lm78", while "simple" is refused because
	// "ple" does not start with a separator. body can be overwritten even when the answer is
	// false, so use it only after true.
	if (!text.starts_with(kind))
		return false;
	body = text.substr(kind.size());
	return body.empty() || body[0] == kModelSeparator || body[0] == kSettingSeparator;
}

// "temp0=coretemp/Package id 0" pins slot temp0.
bool parse_pin(std::string_view board, std::string_view text, PinnedSlot& pin, std::string& error)
{
	// The first '=' ends the slot name, so the channel's identity may itself contain one.
	const size_t equals = text.find(kValueSeparator);
	if (equals == std::string_view::npos) {
		error = "malformed setting " + quoted(text) + " in board " + quoted(board) +
		        ": expected SLOT=ID";
		return false;
	}
	const std::string_view name = text.substr(0, equals);
	Key key = Key::kSeed;
	// The slot names share their table with the simulated chip's keys, so "seed" is found as well
	// and has to be turned away here: it names no slot. On any failure pin may be half filled, and
	// the callers drop it.
	if (!find_key(name, key, pin.slot) || key == Key::kSeed) {
		error =
		    "unknown slot " + quoted(name) + " in board " + quoted(board) + ": expected " + kSlots;
		return false;
	}
	pin.kind = key == Key::kTemperature ? SensorKind::kTemperature : SensorKind::kFan;
	const std::string_view value = text.substr(equals + 1);
	const std::optional<HwmonIdentity> identity = HwmonIdentity::Parse(value);
	if (!identity) {
		error = "bad channel " + quoted(value) + " for " + std::string(name) + " in board " +
		        quoted(board) + ": expected CHIP[/LABEL][@DEVICE]";
		return false;
	}
	pin.identity = *identity;
	return true;
}

// Starts at 1 because parts[0] is the model. A slot may be pinned once, with temperature and fan
// slots counted apart; one channel given to two slots is not refused here. On failure pins keeps
// the entries before the bad one.
bool parse_pins(std::string_view board, const std::vector<std::string_view>& parts,
                std::vector<PinnedSlot>& pins, std::string& error)
{
	for (size_t i = 1; i < parts.size(); i++) {
		PinnedSlot pin;
		if (!parse_pin(board, parts[i], pin, error))
			return false;
		for (const PinnedSlot& earlier : pins) {
			if (earlier.kind == pin.kind && earlier.slot == pin.slot) {
				error = "setting " + quoted(parts[i]) + " pins a slot pinned before in board " +
				        quoted(board);
				return false;
			}
		}
		pins.push_back(pin);
	}
	return true;
}

// `root` is the tree a local board rescans; another machine's board asks
// its far side again by itself.
std::shared_ptr<SimulatedChip> live_chip(ChipModel model, const std::shared_ptr<HwmonBoard>& hwmon,
                                         const std::string& root)
{
	// Start comes last, after the chip has its source of readings and a local board has the tree
	// to rescan. An empty root means there is no such tree.
	auto chip = std::make_shared<SimulatedChip>(model);
	chip->SetLiveReadings(hwmon);
	if (!root.empty())
		hwmon->RescanFrom(root);
	hwmon->Start();
	return chip;
}

// A board that fills no slot is still a valid board: the user gets this notice instead of an
// error.
std::string sensors_notice(const HwmonBoard& hwmon, const std::string& root)
{
	const std::string slots = hwmon.Describe();
	if (slots.empty())
		return "no sensor of " + printable(root) + " fills a slot: every slot reads as unconnected";
	return "this machine's sensors: " + slots;
}

// "hwmon[:MODEL][,SLOT=ID...]"; `body` is what follows "hwmon".
Board make_hwmon_board(std::string_view board, std::string_view body,
                       const BoardEnvironment& environment, std::string& error)
{
	const std::vector<std::string_view> parts = split(body, kSettingSeparator);
	ChipModel model = kDefaultModel;
	std::vector<PinnedSlot> pins;
	// Stops at the first problem, so error describes that one, and a bad option is refused before
	// the sensor tree is scanned.
	if (!parse_model(board, parts[0], model, error) || !parse_pins(board, parts, pins, error))
		return {};
	auto hwmon = std::make_shared<HwmonBoard>(
	    scan_hwmon_tree(environment.hwmonRoot, environment.readDeadline), pins,
	    environment.readDeadline);
	Board made{live_chip(model, hwmon, environment.hwmonRoot), hwmon, {}};
	made.notices.push_back(sensors_notice(*hwmon, environment.hwmonRoot));
	return made;
}

// The URL part of "remote:URL,..." is a plain http or https address: any
// credentials go in a file, never on the command line.
bool check_url(std::string_view board, std::string_view url, std::string& error)
{
	for (std::string_view scheme : kHttpSchemes) {
		if (!url.starts_with(scheme))
			continue;
		const std::string_view rest = url.substr(scheme.size());
		const std::string_view authority = rest.substr(0, rest.find('/'));
		if (authority.find('@') != std::string_view::npos) {
			error = "board " + kind_of(board) +
			        ": the URL holds credentials; put them in a file named by token=FILE";
			return false;
		}
		if (authority.empty())
			break;
		return true;
	}
	// Whatever precedes an '@' may be a secret: such a URL is not repeated.
	const std::string shown = url.find('@') == std::string_view::npos ? " " + quoted(url) : "";
	error = "bad URL" + shown + " in board " + quoted(kind_of(board)) +
	        ": expected http://HOST[:PORT]/... or https://...";
	return false;
}

// "max-age=45": how old a Prometheus server's samples may be, for a server
// that scrapes less often than the reader's three periods.
bool parse_max_age(std::string_view board, std::string_view text, RemoteSource& source,
                   std::string& error)
{
	const std::string_view value = text.substr(kMaxAgeKey.size());
	int64 seconds = 0;
	// Depends on source.kind, which both callers of parse_remote_board set before they parse.
	if (source.kind != RemoteSource::Kind::kQuery) {
		error = "board " + quoted(kNodeExporter) + " takes no max-age: its answers are live";
		return false;
	}
	// parse_whole refuses "45s", and the range refuses 0 and 3601, so maxAge is replaced only by a
	// value from one second to one hour.
	if (!parse_whole(value, seconds) || seconds < 1 || seconds > kLongestMaxAge) {
		error = "bad value " + quoted(value) + " for max-age in board " + quoted(kind_of(board)) +
		        ": expected whole seconds from 1 to 3600";
		return false;
	}
	source.maxAge = std::chrono::seconds(seconds);
	return true;
}

// One setting of a remote board: a source key, or a pin.
bool parse_remote_setting(std::string_view board, std::string_view text, RemoteSource& source,
                          std::vector<PinnedSlot>& pins, std::string& error)
{
	// Pairs a prefix, '=' included, with the member its value goes to, so that one loop serves all
	// the text settings of a source.
	struct SourceKey
	{
		std::string_view prefix;
		std::string RemoteSource::*field;
	};
	const SourceKey keys[] = {
	    {kInstanceKey, &RemoteSource::instance},
	    {kCredentialsKey, &RemoteSource::credentialsFile},
	    {kAuthoritiesKey, &RemoteSource::authorities},
	};
	// Source keys are tried before pins, because parse_pin would report "max-age" or "instance" as
	// an unknown slot.
	if (text.starts_with(kMaxAgeKey))
		return parse_max_age(board, text, source, error);
	for (const SourceKey& key : keys) {
		if (!text.starts_with(key.prefix))
			continue;
		if (key.field == &RemoteSource::instance && source.kind != RemoteSource::Kind::kQuery) {
			error = "board " + quoted(kNodeExporter) +
			        " takes no instance: its URL is the machine's own";
			return false;
		}
		// Copies the text into the source, which may therefore outlive the option string. An empty
		// value is refused, so "ca=" cannot pass for a setting left out.
		source.*key.field = text.substr(key.prefix.size());
		if ((source.*key.field).empty()) {
			error = "empty " + std::string(key.prefix) + " in board " + quoted(kind_of(board));
			return false;
		}
		return true;
	}
	PinnedSlot pin;
	if (!parse_pin(board, text, pin, error))
		return false;
	for (const PinnedSlot& earlier : pins) {
		if (earlier.kind == pin.kind && earlier.slot == pin.slot) {
			error = "setting " + quoted(text) + " pins a slot pinned before in board " +
			        quoted(kind_of(board));
			return false;
		}
	}
	pins.push_back(pin);
	return true;
}

// "remote:URL[,...]" or "prometheus:URL,instance=NAME[,...]"; `body` is
// what follows the kind. Messages may repeat the option once its URL is
// known to hold no credentials: the rest names files, never their secrets.
bool parse_remote_board(std::string_view board, std::string_view body, RemoteSource& source,
                        std::vector<PinnedSlot>& pins, std::string& error)
{
	// "remote" alone and "remote,temp0=x" both end here: a remote board has no default to fall
	// back on.
	if (body.empty() || body[0] != kModelSeparator) {
		error = "board " + quoted(kind_of(board)) + " needs a URL: " + kUsage;
		return false;
	}
	const std::vector<std::string_view> parts = split(body.substr(1), kSettingSeparator);
	// Has to come before the settings: messages from parse_pin quote the whole board text, URL
	// included.
	if (!check_url(board, parts[0], error))
		return false;
	source.url = parts[0];
	for (size_t i = 1; i < parts.size(); i++) {
		if (!parse_remote_setting(board, parts[i], source, pins, error))
			return false;
	}
	return true;
}

Board make_remote_board(std::string_view board, RemoteSource::Kind kind, std::string_view body,
                        const BoardEnvironment& environment, std::string& error)
{
	RemoteSource source;
	source.kind = kind;
	source.deadline = environment.requestDeadline;
	std::vector<PinnedSlot> pins;
	if (!parse_remote_board(board, body, source, pins, error))
		return {};
	// Checked after parsing because the instance may stand anywhere among the settings.
	// parse_remote_option leaves this check out, so a query board without an instance can still be
	// parsed to list what the server knows.
	if (kind == RemoteSource::Kind::kQuery && source.instance.empty()) {
		error = "board " + quoted(kPrometheus) +
		        " needs instance=NAME (deskbar --list-sensors --board prometheus:URL lists them)";
		return {};
	}
	auto remote = std::make_shared<RemoteSensors>(source, environment.remoteNotice);
	if (remote->InitCheck() != B_OK) {
		error = remote->ErrorText();
		return {};
	}
	auto hwmon = std::make_shared<HwmonBoard>(remote, pins);
	// The empty root keeps live_chip from rescanning this machine's tree. The model is fixed
	// because the URL takes the place where other boards name one.
	Board made{live_chip(kDefaultModel, hwmon, ""), hwmon, {}};
	const std::string slots = hwmon->Describe();
	made.notices.push_back(slots.empty() ? "no sensor of " + remote->Name() +
	                                           " fills a slot: every slot reads as unconnected"
	                                     : "sensors of " + remote->Name() + ": " + slots);
	return made;
}

// A machine with any sensor of its own shows it, and its empty slots read
// as unconnected inputs: the drifting readings are only for a machine
// without any.
Board make_automatic_board(const BoardEnvironment& environment)
{
	// Takes no error parameter, as both outcomes give a device. An empty scan falls back to a
	// simulated chip here, while an explicit "hwmon" keeps its board and reports every slot as
	// unconnected.
	std::vector<HwmonChannel> channels =
	    scan_hwmon_tree(environment.hwmonRoot, environment.readDeadline);
	if (channels.empty()) {
		return {std::make_shared<SimulatedChip>(kDefaultModel),
		        nullptr,
		        {"no hwmon sensors in " + printable(environment.hwmonRoot) + ": a simulated " +
		         chip_model_name(kDefaultModel) + " with drifting readings"}};
	}
	auto hwmon = std::make_shared<HwmonBoard>(std::move(channels), std::vector<PinnedSlot>(),
	                                          environment.readDeadline);
	Board made{live_chip(kDefaultModel, hwmon, environment.hwmonRoot), hwmon, {}};
	made.notices.push_back(sensors_notice(*hwmon, environment.hwmonRoot));
	return made;
}

// Real ports only where nothing else drives the chip and a chip we know
// answers; forced, each refusal becomes a warning.
Board open_real_ports(const BoardEnvironment& environment, std::string& error)
{
	// The owner is looked up before the port device is opened, so an unforced refusal leaves the
	// ports untouched. Forcing turns a known owner or an unrecognized chip into a notice, but not
	// a failure to open.
	Board made;
	// What /proc and /sys say is printed escaped, as a label is.
	const std::string owner = printable(kernel_chip_owner(environment.roots));
	if (!owner.empty()) {
		if (!environment.forcePorts) {
			error = "not using the real ports: " + owner +
			        ". Its driver already gives these readings, and --board hwmon shows them "
			        "(--force-ports uses the ports anyway)";
			return {};
		}
		made.notices.push_back("warning: " + owner +
		                       "; using the real ports beside it (--force-ports) corrupts its "
		                       "readings and ours");
	}
	auto ports = std::make_shared<DevPortDevice>(environment.portDevice,
	                                             environment.roots.proc + "/ioports");
	// forcePorts is not consulted: without a working port device there is nothing to return. A
	// warning collected above is dropped with the Board.
	if (ports->InitCheck() != B_OK) {
		error = ports->ErrorText();
		return {};
	}
	const ChipIdentity identity = identify_chip(*ports);
	if (identity.answer != ChipIdentity::Answer::kKnown) {
		if (!environment.forcePorts) {
			error = "not using the real ports: " + identity.description +
			        " at 0x295/0x296 (--force-ports uses them anyway)";
			return {};
		}
		made.notices.push_back("warning: real ports: " + identity.description +
		                       " at 0x295/0x296; using them anyway (--force-ports)");
	} else {
		made.notices.push_back("real ports: " + identity.description + " at 0x295/0x296");
	}
	made.device = ports;
	return made;
}

} // namespace

// Whole words are matched first, then the kinds that may carry a model or settings. On failure the
// Board has no device and error says why; on success error stays empty, because it is cleared at
// the start.
Board make_board(const std::string& option, const BoardEnvironment& environment, std::string& error)
{
	error.clear();
	const std::string_view text = option;
	if (text == kEmptyBus)
		return {std::make_shared<AbsentBus>(), nullptr, {}};
	if (text == kRealPorts)
		return open_real_ports(environment, error);
	if (text == kAutomatic)
		return make_automatic_board(environment);
	std::string_view body;
	if (has_kind(text, kSimulated, body)) {
		std::shared_ptr<PortDevice> chip = make_simulated_chip(text, body, error);
		if (chip == nullptr)
			return {};
		return {chip, nullptr, {}};
	}
	if (has_kind(text, kMachineSensors, body))
		return make_hwmon_board(text, body, environment, error);
	if (has_kind(text, kNodeExporter, body))
		return make_remote_board(text, RemoteSource::Kind::kMetrics, body, environment, error);
	if (has_kind(text, kPrometheus, body))
		return make_remote_board(text, RemoteSource::Kind::kQuery, body, environment, error);
	// These three words were matched whole above, so only forms such as "ports,x=1" get here. They
	// are told that the board takes no settings, while "portsx" falls through to the unknown board
	// message.
	if (has_kind(text, kRealPorts, body) || has_kind(text, kEmptyBus, body) ||
	    has_kind(text, kAutomatic, body)) {
		error = "board " + quoted(text) + " takes no model or settings: " + kUsage;
		return {};
	}
	error = "unknown board " + quoted(text) + ": " + kUsage;
	return {};
}

// For callers that need only the device: the environment is the default one and the notices are
// dropped. Null means failure, with the reason in error.
std::shared_ptr<PortDevice> make_board_device(const std::string& board, std::string& error)
{
	return make_board(board, BoardEnvironment(), error).device;
}

// False has two meanings: with an empty error the option names another kind of board, with a
// message it is a remote board that does not parse. After false, source and pins may be partly
// filled.
bool parse_remote_option(const std::string& option, RemoteSource& source,
                         std::vector<PinnedSlot>& pins, std::string& error)
{
	pins.clear();
	error.clear();
	std::string_view body;
	if (has_kind(option, kNodeExporter, body))
		source.kind = RemoteSource::Kind::kMetrics;
	else if (has_kind(option, kPrometheus, body))
		source.kind = RemoteSource::Kind::kQuery;
	else
		return false;
	return parse_remote_board(option, body, source, pins, error);
}

bool parse_hwmon_pins(const std::string& option, std::vector<PinnedSlot>& pins, std::string& error)
{
	pins.clear();
	error.clear();
	std::string_view body;
	// Unlike parse_remote_option, another kind of board counts as success and simply has no pins.
	if (!has_kind(option, kMachineSensors, body))
		return true;
	const std::vector<std::string_view> parts = split(body, kSettingSeparator);
	// The model is parsed only so that a wrong name is reported; its value is thrown away.
	ChipModel model = kDefaultModel;
	return parse_model(option, parts[0], model, error) && parse_pins(option, parts, pins, error);
}

} // namespace BPrivate
