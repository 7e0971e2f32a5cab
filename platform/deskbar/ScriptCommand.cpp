/*
 * Turns one line of text into a ScriptCommand, or into an error text and B_BAD_VALUE.
 * parse_script_line splits the line with Words, looks the first word up in kVerbs and hands the
 * words to the parser of that row, which checks their number and fills in the fields its verb
 * uses. A parser may leave fields half filled when it fails, since parse_script_line resets the
 * command before it returns the error. Nothing is kept between lines.
 */
#include <ScriptCommand.h>

#include <Errors.h>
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
	// Keeps a reference to the line, not a copy, so the string must outlive this object; From
	// still reads it.
	explicit Words(const std::string& line) : mLine(line)
	{
		size_t position = 0;
		while (true) {
			position = mLine.find_first_not_of(kBlanks, position);
			if (position == std::string::npos)
				break;
			// For a word that ends the line, end is npos: substr cuts the length to what is left,
			// and the next search, from npos, finds nothing and ends the loop.
			const size_t end = mLine.find_first_of(kBlanks, position);
			mStarts.push_back(position);
			mWords.push_back(mLine.substr(position, end - position));
			position = end;
		}
	}

	size_t Count() const { return mWords.size(); }
	const std::string& operator[](size_t index) const { return mWords[index]; }

	// From the index-th word to the end of the line, without trailing blanks.
	std::string From(size_t index) const
	{
		if (index >= mWords.size())
			return std::string();
		// Blanks between words are kept. In "load /a b  " word 1 starts at 5 and the last
		// non-blank is at 8, so 8 + 1 - 5 = 4 characters, "/a b", come back.
		const size_t last = mLine.find_last_not_of(kBlanks);
		return mLine.substr(mStarts[index], last + 1 - mStarts[index]);
	}

private:
	static constexpr char kBlanks[] = " \t\r\n";

	const std::string& mLine;
	std::vector<std::string> mWords;
	std::vector<size_t> mStarts;
};

template <typename Number> bool parse_number(const std::string& text, Number* value)
{
	const char* end = text.data() + text.size();
	const auto [stop, error] = std::from_chars(text.data(), end, *value);
	// The whole word must be the number: "12px" stops at the p and fails, as does a value too
	// large for Number. A failed call may still have changed *value.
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
	// Execute multiplies the milliseconds by 1000 to get microseconds; this limit keeps that
	// product within bigtime_t.
	constexpr bigtime_t kLongest = std::numeric_limits<bigtime_t>::max() / 1000;
	if (words.Count() == 2 && parse_number(words[1], &command->milliseconds) &&
	    command->milliseconds >= 0 && command->milliseconds <= kLongest)
		return true;
	*error = "sleep takes a number of milliseconds";
	return false;
}

bool parse_move(const Words& words, ScriptCommand* command, std::string* error)
{
	// The table has set the verb to kMove, which is replaced here. A bare "move item" has two
	// words and falls through to the error.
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

bool parse_press(const Words& words, ScriptCommand* command, std::string* error)
{
	if (words.Count() == 4 && parse_buttons(words[1], &command->buttons) &&
	    parse_point(words[2], words[3], &command->where))
		return true;
	*error = "press takes BUTTONS X Y, BUTTONS primary, secondary, tertiary or a number";
	return false;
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
	// The file is a single word, unlike the path of load, because a source may follow it.
	command->argument = words[1];
	command->snapshotSource = SnapshotSource::kScreen;
	if (words.Count() == 2 || (words.Count() == 3 && words[2] == "screen"))
		return true;
	for (const SnapshotSourceName& entry : kSnapshotSources) {
		// Both sources need a name after them: "snapshot a.png item" has three words and fails,
		// while "snapshot a.png item My Clock" gives the source "My Clock".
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

// Names must match exactly, case included. kMoveToItem has no row, since parse_move picks it.
constexpr VerbEntry kVerbs[] = {
    {"load", ScriptVerb::kLoad, parse_load},
    {"tick", ScriptVerb::kTick, parse_tick},
    {"sleep", ScriptVerb::kSleep, parse_sleep},
    {"move", ScriptVerb::kMove, parse_move},
    {"press", ScriptVerb::kPress, parse_press},
    {"release", ScriptVerb::kRelease, parse_no_arguments},
    {"snapshot", ScriptVerb::kSnapshot, parse_snapshot},
    {"quit", ScriptVerb::kQuit, parse_no_arguments},
};

} // namespace

status_t parse_script_line(const std::string& line, ScriptCommand* command, std::string* error)
{
	*command = ScriptCommand();
	const Words words(line);
	// A word is never empty, so words[0][0] exists once the count is not 0. A '#' further along
	// belongs to the arguments.
	if (words.Count() == 0 || words[0][0] == '#')
		return B_OK;

	for (const VerbEntry& entry : kVerbs) {
		if (words[0] != entry.name)
			continue;
		// Set before parsing, because parse_move may replace it.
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
