/*
 * Turns one line of a script into a ScriptCommand. The line is split into words, the first word
 * selects a row of kVerbs, and that row's parser fills the fields its verb uses or returns false
 * with a text saying what the verb takes. A parser may leave fields half filled when it fails,
 * because parse_script_line clears the command before the parser runs and again after a failure.
 * Nothing is kept from one line to the next, and whether a file or an item exists is not looked at
 * here.
 */
#include <ScriptCommand.h>

#include <Errors.h>
#include <InterfaceDefs.h>
#include <View.h>

#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

namespace BPrivate {

namespace {

// The words of a line, with where each starts, so that a name or a path
// can run from its first word to the end of the line.
class Words
{
public:
	// Fills both vectors in step, so mStarts[i] is where mWords[i] begins: "load  /a b" gives the
	// words load, /a and b with the starts 0, 6 and 9.
	explicit Words(const std::string& line) : mLine(line)
	{
		size_t position = 0;
		while (true) {
			position = mLine.find_first_not_of(kBlanks, position);
			if (position == std::string::npos)
				break;
			const size_t end = mLine.find_first_of(kBlanks, position);
			mStarts.push_back(position);
			// For a word that reaches the end of the line, end is npos; substr cuts the oversized
			// count down to what is left, and the next search from npos ends the loop.
			mWords.push_back(mLine.substr(position, end - position));
			position = end;
		}
	}

	size_t Count() const { return mWords.size(); }
	const std::string& operator[](size_t index) const { return mWords[index]; }

	// From the index-th word to the end of the line, without trailing blanks.
	std::string From(size_t index) const
	{
		// An index past the last word gives an empty string, which callers take as a missing
		// argument.
		if (index >= mWords.size())
			return std::string();
		// There is at least one word here, so a last non-blank exists. With "load  /a b  " and
		// index 1 it is at 9, and substr(6, 4) gives "/a b", inner blanks kept.
		const size_t last = mLine.find_last_not_of(kBlanks);
		return mLine.substr(mStarts[index], last + 1 - mStarts[index]);
	}

private:
	static constexpr char kBlanks[] = " \t\r\n";

	// Only a reference: the line must outlive this object, so don't build one from a temporary
	// string.
	const std::string& mLine;
	std::vector<std::string> mWords;
	std::vector<size_t> mStarts;
};

// Succeeds only if the whole text is one decimal number that fits Number: "12x" stops early, and
// 300 is out of range for a uint8. Blanks and a leading '+' are refused too. *value may have been
// written even when the result is false, as with "12x".
template <typename Number> bool parse_number(const std::string& text, Number* value)
{
	const char* end = text.data() + text.size();
	const auto [stop, error] = std::from_chars(text.data(), end, *value);
	return error == std::errc() && stop == end;
}

struct ButtonName
{
	const char* name;
	uint32 buttons;
};

constexpr ButtonName kButtonNames[] = {
    {"primary", B_PRIMARY_MOUSE_BUTTON},
    {"secondary", B_SECONDARY_MOUSE_BUTTON},
    {"tertiary", B_TERTIARY_MOUSE_BUTTON},
};

// Names are tried first; anything else must be a number, used directly as the button mask, so one
// press can hold several buttons. Zero is refused since it would press nothing.
bool parse_buttons(const std::string& text, uint32* buttons)
{
	for (const ButtonName& entry : kButtonNames) {
		if (text == entry.name) {
			*buttons = entry.buttons;
			return true;
		}
	}
	return parse_number(text, buttons) && *buttons != 0;
}

// Coordinates are whole numbers and may be negative; *where is set only if both parse.
bool parse_point(const std::string& x, const std::string& y, BPoint* where)
{
	int32 left = 0;
	int32 top = 0;
	if (!parse_number(x, &left) || !parse_number(y, &top))
		return false;
	*where = BPoint(left, top);
	return true;
}

using Parser = bool (*)(const Words& words, ScriptCommand* command, std::string* error);

bool parse_load(const Words& words, ScriptCommand* command, std::string* error)
{
	command->argument = words.From(1);
	if (command->argument.empty())
		*error = "load needs the path of an executable";
	return !command->argument.empty();
}

bool parse_tick(const Words& words, ScriptCommand* command, std::string* error)
{
	// Set before anything is parsed, so a bare "tick" means one.
	command->count = 1;
	if (words.Count() == 1)
		return true;
	if (words.Count() == 2 && parse_number(words[1], &command->count) && command->count > 0)
		return true;
	*error = "tick takes one count of 1 or more";
	return false;
}

bool parse_sleep(const Words& words, ScriptCommand* command, std::string* error)
{
	// The runner multiplies by 1000 to get microseconds; this limit keeps that product within
	// bigtime_t.
	constexpr bigtime_t kLongest = std::numeric_limits<bigtime_t>::max() / 1000;
	if (words.Count() == 2 && parse_number(words[1], &command->milliseconds) &&
	    command->milliseconds >= 0 && command->milliseconds <= kLongest)
		return true;
	*error = "sleep takes a number of milliseconds";
	return false;
}

bool parse_move(const Words& words, ScriptCommand* command, std::string* error)
{
	// Tested before the coordinates, so "move item 5" looks for an item named 5. The verb set by
	// parse_script_line is replaced here, as both forms share the word "move".
	if (words.Count() >= 3 && words[1] == "item") {
		command->verb = ScriptVerb::kMoveToItem;
		command->argument = words.From(2);
		return true;
	}
	if (words.Count() == 3 && parse_point(words[1], words[2], &command->where))
		return true;
	*error = "move takes X Y, or item NAME";
	return false;
}

// X Y as the last two words from `first`, or `item NAME` to the end.
bool parse_place(const Words& words, size_t first, ScriptCommand* command)
{
	// Needs a word after "item", so command->item is never empty on success; the runner relies on
	// that to tell an item from a point.
	if (words.Count() > first + 1 && words[first] == "item") {
		command->item = words.From(first + 1);
		return true;
	}
	// A point must end the line: for press, where first is 2, exactly four words are accepted, as
	// in "press primary 10 20".
	return words.Count() == first + 2 &&
	       parse_point(words[first], words[first + 1], &command->where);
}

bool parse_press(const Words& words, ScriptCommand* command, std::string* error)
{
	// The count only makes words[1] and words[2] readable; parse_place checks the rest, and so
	// refuses "press primary item".
	if (words.Count() >= 3 && parse_buttons(words[1], &command->buttons) &&
	    parse_place(words, 2, command))
		return true;
	*error = "press takes BUTTONS X Y or BUTTONS item NAME, BUTTONS primary, secondary, "
	         "tertiary or a number";
	return false;
}

bool parse_menu_dump(const Words& words, ScriptCommand* command, std::string* error)
{
	command->argument = words.From(1);
	if (command->argument.empty())
		*error = "menu-dump needs a file to write";
	return !command->argument.empty();
}

// Labels run between " > " separators and keep their own blanks (a divisor
// item's label holds four in a row); only the blanks around them go.
bool parse_choose(const Words& words, ScriptCommand* command, std::string* error)
{
	// The blanks belong to the separator, so "A>B" is a single label.
	static constexpr char kSeparator[] = " > ";
	static constexpr char kBlanks[] = " \t";
	// Padded, so a '>' at either end parts off an empty label.
	const std::string text = " " + words.From(1) + " ";
	bool wellFormed = words.Count() > 1;
	size_t start = 0;
	while (wellFormed) {
		// For "choose File > Open" the text is " File > Open ". The separator is found at 5,
		// giving "File"; the search goes on at 8, finds none, and the rest gives "Open".
		const size_t end = text.find(kSeparator, start);
		std::string label = text.substr(start, end == std::string::npos ? end : end - start);
		const size_t first = label.find_first_not_of(kBlanks);
		// A label of nothing but blanks makes the whole line malformed, as in "choose > A", where
		// the padded text starts with a separator.
		wellFormed = first != std::string::npos;
		if (wellFormed)
			command->path.push_back(
			    label.substr(first, label.find_last_not_of(kBlanks) + 1 - first));
		if (end == std::string::npos)
			break;
		// sizeof counts the terminating null, so this steps over the separator's three characters.
		start = end + sizeof(kSeparator) - 1;
	}
	if (wellFormed)
		return true;
	command->path.clear();
	*error = "choose takes LABEL > LABEL > ... > LABEL";
	return false;
}

struct KeyName
{
	const char* name;
	char byte;
	int32 code;
};

constexpr KeyName kKeyNames[] = {
    {"Escape", B_ESCAPE, 0x01},   {"Return", B_RETURN, 0x47},   {"Up", B_UP_ARROW, 0x57},
    {"Down", B_DOWN_ARROW, 0x62}, {"Left", B_LEFT_ARROW, 0x61}, {"Right", B_RIGHT_ARROW, 0x63},
};

bool parse_key(const Words& words, ScriptCommand* command, std::string* error)
{
	for (const KeyName& entry : kKeyNames) {
		if (words.Count() == 2 && words[1] == entry.name) {
			command->key = entry.byte;
			command->keyCode = entry.code;
			return true;
		}
	}
	*error = "key takes Escape, Return, Up, Down, Left or Right";
	return false;
}

bool parse_drop_color(const Words& words, ScriptCommand* command, std::string* error)
{
	// The verb, four components and at least two words of place. The loop below stops at the first
	// bad component; 256 fails because it does not fit a uint8.
	bool valid = words.Count() >= 7;
	for (size_t component = 0; valid && component < 4; component++)
		valid = parse_number(words[1 + component], &command->color[component]);
	if (valid && parse_place(words, 5, command))
		return true;
	*error = "drop-color takes R G B A (0 to 255) and X Y or item NAME";
	return false;
}

bool parse_drop(const Words& words, ScriptCommand* command, std::string* error)
{
	// FILE is a single word because the place follows it: "drop my file 1 2" is refused, since
	// "file 1 2" is no place.
	if (words.Count() >= 4 && parse_place(words, 2, command)) {
		command->argument = words[1];
		return true;
	}
	*error = "drop takes FILE and X Y or item NAME";
	return false;
}

bool parse_send(const Words& words, ScriptCommand* command, std::string* error)
{
	if (words.Count() >= 3) {
		command->argument = words[words.Count() - 1];
		// NAME is every word between the verb and the file, joined by single blanks, so a run of
		// blanks inside it shrinks to one: "send My  Item f.msg" looks for "My Item".
		for (size_t index = 1; index + 1 < words.Count(); index++)
			command->source += (index > 1 ? " " : "") + words[index];
		return true;
	}
	*error = "send takes the item's NAME and a FILE";
	return false;
}

bool parse_alert_button(const Words& words, ScriptCommand* command, std::string* error)
{
	command->argument = words.From(1);
	if (command->argument.empty())
		*error = "alert-button needs a button's label";
	return !command->argument.empty();
}

bool parse_no_arguments(const Words& words, ScriptCommand*, std::string* error)
{
	if (words.Count() == 1)
		return true;
	*error = words[0] + " takes no arguments";
	return false;
}

struct SnapshotSourceName
{
	const char* name;
	SnapshotSource source;
};

constexpr SnapshotSourceName kSnapshotSources[] = {
    {"item", SnapshotSource::kItem},
    {"window", SnapshotSource::kWindow},
};

bool parse_snapshot_source(const Words& words, ScriptCommand* command)
{
	if (words.Count() < 2)
		return false;
	command->argument = words[1];
	command->snapshotSource = SnapshotSource::kScreen;
	// No third word means the screen; "screen" must be the last word.
	if (words.Count() == 2 || (words.Count() == 3 && words[2] == "screen"))
		return true;
	for (const SnapshotSourceName& entry : kSnapshotSources) {
		// FILE is one word here, while the name or title runs to the end of the line and must not
		// be missing.
		if (words[2] == entry.name && words.Count() >= 4) {
			command->snapshotSource = entry.source;
			command->source = words.From(3);
			return true;
		}
	}
	return false;
}

bool parse_snapshot(const Words& words, ScriptCommand* command, std::string* error)
{
	if (parse_snapshot_source(words, command))
		return true;
	*error = "snapshot takes FILE [screen | item NAME | window TITLE]";
	return false;
}

struct VerbEntry
{
	const char* name;
	ScriptVerb verb;
	Parser parse;
};

// Names are compared whole, so "drop" and "drop-color" may stand in any order. kNothing and
// kMoveToItem have no row: the first is the default of an empty command, the second is set by
// parse_move.
constexpr VerbEntry kVerbs[] = {
    {"load", ScriptVerb::kLoad, parse_load},
    {"tick", ScriptVerb::kTick, parse_tick},
    {"sleep", ScriptVerb::kSleep, parse_sleep},
    {"move", ScriptVerb::kMove, parse_move},
    {"press", ScriptVerb::kPress, parse_press},
    {"release", ScriptVerb::kRelease, parse_no_arguments},
    {"snapshot", ScriptVerb::kSnapshot, parse_snapshot},
    {"quit", ScriptVerb::kQuit, parse_no_arguments},
    {"menu-dump", ScriptVerb::kMenuDump, parse_menu_dump},
    {"choose", ScriptVerb::kChoose, parse_choose},
    {"key", ScriptVerb::kKey, parse_key},
    {"drop-color", ScriptVerb::kDropColor, parse_drop_color},
    {"drop", ScriptVerb::kDrop, parse_drop},
    {"send", ScriptVerb::kSend, parse_send},
    {"alert-button", ScriptVerb::kAlertButton, parse_alert_button},
};

} // namespace

status_t parse_script_line(const std::string& line, ScriptCommand* command, std::string* error)
{
	*command = ScriptCommand();
	const Words words(line);
	// A word is never empty, so its first character can be read. Blanks before the '#' are
	// allowed, and the command stays kNothing.
	if (words.Count() == 0 || words[0][0] == '#')
		return B_OK;

	for (const VerbEntry& entry : kVerbs) {
		if (words[0] != entry.name)
			continue;
		// Set before the parser runs, so that parse_move can put another verb in its place.
		command->verb = entry.verb;
		if (entry.parse(words, command, error))
			return B_OK;
		*command = ScriptCommand();
		return B_BAD_VALUE;
	}
	*error = "unknown command '" + words[0] + "'";
	return B_BAD_VALUE;
}

} // namespace BPrivate
