/*
 * Turns the host's board option into a port device. An exact "none" or "ports" is answered at
 * once, while text starting with "sim" is cut at the commas into an optional model and KEY=VALUE
 * settings. Those settings are parsed and checked for repeats before the chip is created, then
 * applied to it as pinned readings. Failures travel back as a null pointer or empty optional, with
 * one line of text in the caller's error string. The pieces are string views into the caller's
 * board string, so they must not outlive that call.
 */
#include "BoardSpec.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "AbsentBus.h"
#include "DevPortDevice.h"
#include "SimulatedChip.h"

namespace {

constexpr std::string_view kSimulated = "sim";
constexpr std::string_view kRealPorts = "ports";
constexpr std::string_view kEmptyBus = "none";
constexpr ChipModel kDefaultModel = ChipModel::W83697HF;
constexpr char kModelSeparator = ':';
constexpr char kSettingSeparator = ',';
constexpr char kValueSeparator = '=';

constexpr const char* kUsage = "expected sim[:MODEL][,KEY=VALUE...], ports or none";
constexpr const char* kModels = "w83697hf, w83781d, w83782d, lm78, lm87 or it8705f";
constexpr const char* kKeys = "temp0..temp3, fan0..fan3 or seed";

// What a pinned reading may be: what the chips can encode, and the fastest
// fan a count of one measures.
constexpr float kLowestCelsius = -128;
constexpr float kHighestCelsius = 127;
constexpr int32 kFastestFan = 1350000;

enum class Key { kTemperature, kFan, kSeed };

struct KeyName
{
	std::string_view prefix;
	Key key;
	// True when one channel digit must follow the prefix, false when the prefix is the whole name.
	bool indexed;
};

constexpr KeyName kKeyNames[] = {
    {"temp", Key::kTemperature, true},
    {"fan", Key::kFan, true},
    {"seed", Key::kSeed, false},
};

struct Setting
{
	Key key;
	int32 index;
	// A view into the board string, not a copy.
	std::string_view text; // "temp0=45.5", for messages
	float celsius = 0;
	int32 rpm = 0;
	uint32 seed = 0;
};

std::string quoted(std::string_view text)
{
	return "\"" + std::string(text) + "\"";
}

// Writes key and index only on a match. "temp2" leaves the rest "2" and gives index 2; "temp10"
// leaves two characters, "temp" none and "seed0" one too many, so all three are refused.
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
		if (known.indexed && rest.size() == 1 && rest[0] >= '0' &&
		    rest[0] < '0' + SimulatedChip::kMaxChannels) {
			key = known.key;
			index = rest[0] - '0';
			return true;
		}
	}
	return false;
}

// Succeeds only if the number uses up the whole text: "12x" stops at the x and fails, as does a
// value too large for Number. With an unsigned Number a minus sign is refused as well.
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
		const auto result = std::from_chars(value.data(), end, setting.celsius);
		// from_chars also accepts "nan" and "inf". A NaN compares false against both limits, so
		// without the isfinite test it would pass the range check.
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

std::optional<Setting> parse_setting(std::string_view text, std::string_view board,
                                     std::string& error)
{
	const size_t equals = text.find(kValueSeparator);
	if (equals == std::string_view::npos) {
		error = "malformed setting " + quoted(text) + " in board " + quoted(board) +
		        ": expected KEY=VALUE";
		return std::nullopt;
	}
	// The key and index are placeholders until find_key overwrites them; parse_value then picks
	// the field to fill by that key.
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

// Gives one part more than there are separators, empty ones included: "" yields one empty part,
// and ",seed=5" yields "" and "seed=5". Callers may therefore rely on parts[0] existing.
std::vector<std::string_view> split(std::string_view text, char separator)
{
	std::vector<std::string_view> parts;
	size_t start = 0;
	while (true) {
		const size_t end = text.find(separator, start);
		// For the last part end is npos, and substr clamps the huge count to what is left of the
		// text.
		parts.push_back(text.substr(start, end - start));
		if (end == std::string_view::npos)
			return parts;
		start = end + 1;
	}
}

// A chip for "sim[:MODEL][,KEY=VALUE...]"; `body` is what follows "sim".
std::shared_ptr<PortDevice> make_simulated_chip(std::string_view board, std::string_view body,
                                                std::string& error)
{
	std::vector<std::string_view> parts = split(body, kSettingSeparator);
	// parts[0] is "" or ":MODEL".
	ChipModel model = kDefaultModel;
	if (!parts[0].empty()) {
		// has_kind let the body through only if it was empty or began with a colon or comma, so a
		// non-empty first part starts with the colon dropped here. "sim:" leaves an empty name to
		// look up.
		const std::string_view name = parts[0].substr(1);
		const std::optional<ChipModel> found = find_chip_model(name);
		if (!found) {
			error = "unknown chip model " + quoted(name) + " in board " + quoted(board) +
			        ": expected " + kModels;
			return nullptr;
		}
		model = *found;
	}

	// Settings are collected first and applied later because the seed is a constructor argument
	// and may come last, as in "sim,temp0=45,seed=7".
	std::vector<Setting> settings;
	uint32 seed = 1;
	for (size_t i = 1; i < parts.size(); i++) {
		std::optional<Setting> setting = parse_setting(parts[i], board, error);
		if (!setting)
			return nullptr;
		// Compares key and index rather than text, so "temp0=40,temp0=50" is refused while temp0
		// and temp1 may stand together. The seed has index 0 in each case, so a second one is
		// caught too.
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
		const int32 count = isTemperature ? chip->TemperatureCount() : chip->FanCount();
		// find_key accepts indexes up to the limit shared by all models; only here is the chosen
		// model's own count known. A model with two fans has fan0 and fan1, so fan2 is an error.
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
	// The character after the kind must be a separator or the end, so "sim:lm78" and "sim,seed=3"
	// match but "simple" does not.
	if (!text.starts_with(kind))
		return false;
	body = text.substr(kind.size());
	return body.empty() || body[0] == kModelSeparator || body[0] == kSettingSeparator;
}

std::shared_ptr<PortDevice> open_real_ports(std::string& error)
{
	auto ports = std::make_shared<DevPortDevice>();
	if (ports->InitCheck() != B_OK) {
		error = ports->ErrorText();
		return nullptr;
	}
	// A claim by a kernel driver is reported but does not stop the ports from being used.
	if (!ports->Warning().empty())
		std::fprintf(stderr, "%s\n", ports->Warning().c_str());
	return ports;
}

} // namespace

std::shared_ptr<PortDevice> make_board_device(const std::string& board, std::string& error)
{
	error.clear();
	const std::string_view text = board;
	if (text == kEmptyBus)
		return std::make_shared<AbsentBus>();
	if (text == kRealPorts)
		return open_real_ports(error);
	std::string_view body;
	if (has_kind(text, kSimulated, body))
		return make_simulated_chip(text, body, error);
	// The bare words have already returned, so a match here carries something extra, such as
	// "ports,seed=1". It gets a more precise message than an unknown word like "portsx".
	if (has_kind(text, kRealPorts, body) || has_kind(text, kEmptyBus, body)) {
		error = "board " + quoted(text) + " takes no model or settings: " + kUsage;
		return nullptr;
	}
	error = "unknown board " + quoted(text) + ": " + kUsage;
	return nullptr;
}
