// calidra_screenwatch: how long a program on the X server takes to answer
// the user on the screen, over many tries. Each try acts (a pointer move, a
// button, a key, through XTest) and times the answer: a window mapped, and
// the screen showing in it the pixels it showed once settled on the first
// try; or an area's pixels as they settled after the same keys the last
// time. Prints one line a try and then the medians, in microseconds.
#include <ToolUsage.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ScreenWatch.h"

namespace {

using screenwatch::Area;
using screenwatch::Mapped;
using screenwatch::Pixels;
using screenwatch::ScreenWatch;

constexpr char kUsage[] =
    "Usage: calidra_screenwatch [--tries N] MODE ARGUMENTS\n"
    "Times the answers on the screen ($DISPLAY) to input sent through XTest.\n"
    "\n"
    "  hover X Y AWAY_X AWAY_Y\n"
    "        the pointer from AWAY onto X,Y: until a window is mapped and\n"
    "        drawn; then back to AWAY, until it is gone\n"
    "  press X Y BUTTON\n"
    "        the pointer at X,Y, BUTTON pressed: until a window is mapped\n"
    "        and drawn; then released, and Escape until it is gone\n"
    "  keys X Y AREA PREFIX FIRST SECOND\n"
    "        the pointer at X,Y, the secondary button opens a menu, the\n"
    "        keys of PREFIX and then those of FIRST (on odd tries) or\n"
    "        SECOND are typed: from the last key until AREA (WxH+X+Y)\n"
    "        shows what it settled to after them before\n"
    "\n"
    "Keys are keysym names, separated by spaces (\"Down Right Return\").\n"
    "The first two tries only learn what the answer looks like, each\n"
    "answering the last; N tries (21) are timed after them.\n";

constexpr int kDefaultTries = 21;
constexpr int kLearningTries = 2;
constexpr int64_t kAnswerTimeout = 2000000;
// What the program shows once it had this long to settle is its answer.
constexpr int64_t kSettleTime = 400000;
// An answer is drawn once nothing more was drawn in its area for this long.
constexpr int64_t kQuietTime = 150000;
// Between tries, a pause of a random length, so that the tries fall at
// every phase of the program's own timers.
constexpr int64_t kPauseShortest = 100000;
constexpr int64_t kPauseLongest = 400000;
// Between the keys that find the item to choose: each may open a menu.
constexpr int64_t kKeyInterval = 60000;
constexpr unsigned int kSecondaryButton = 3;
constexpr int kEscapes = 4;
constexpr int kPresses = 3;

struct Timing
{
	int64_t mapped = -1;
	int64_t drawn = -1;
};

enum class Outcome { kTimed, kLookedOtherwise, kFailed };

struct Command
{
	std::string mode;
	std::vector<int> at;
	Area area;
	std::vector<std::string> prefix;
	std::vector<std::string> choices[2];
};

struct Options
{
	int tries = kDefaultTries;
	std::vector<std::string> arguments;
};

std::vector<std::string> split_keys(const std::string& keys)
{
	std::istringstream words(keys);
	std::vector<std::string> names;
	std::string name;
	while (words >> name)
		names.push_back(name);
	return names;
}

bool parse_area(const std::string& text, Area* area)
{
	return sscanf(text.c_str(), "%dx%d+%d+%d", &area->width, &area->height, &area->x, &area->y) ==
	           4 &&
	       area->width > 0 && area->height > 0;
}

double median(std::vector<int64_t> values)
{
	if (values.empty())
		return 0;
	std::sort(values.begin(), values.end());
	const size_t middle = values.size() / 2;
	return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// How two looks of an area differ: how many pixels, within which box.
std::string difference(const Pixels& now, const Pixels& settled, const Area& area)
{
	if (now.size() != settled.size()) {
		char text[128];
		snprintf(text, sizeof(text), "%zu pixels read in %dx%d+%d+%d, %zu the first time",
		         now.size(), area.width, area.height, area.x, area.y, settled.size());
		return text;
	}
	int count = 0;
	Area box{area.width, area.height, 0, 0};
	int right = -1;
	int bottom = -1;
	for (size_t i = 0; i < now.size(); i++) {
		if (now[i] == settled[i])
			continue;
		const int x = static_cast<int>(i % area.width);
		const int y = static_cast<int>(i / area.width);
		count++;
		box.x = std::min(box.x, x);
		box.y = std::min(box.y, y);
		right = std::max(right, x);
		bottom = std::max(bottom, y);
	}
	char text[128];
	snprintf(text, sizeof(text), "%d pixels differ, within %dx%d+%d+%d of the area", count,
	         right - box.x + 1, bottom - box.y + 1, box.x, box.y);
	return text;
}

class Tries
{
public:
	explicit Tries(ScreenWatch& watch) : mWatch(watch), mRandom(std::random_device{}()) {}

	void Pause()
	{
		std::uniform_int_distribution<int64_t> pause(kPauseShortest, kPauseLongest);
		mWatch.Idle(pause(mRandom));
	}

	// The window mapped in answer to what was sent at `sent`, and when it
	// was last drawn in. False when it shows other pixels than the first
	// time, once settled.
	Outcome TimeWindow(int64_t sent, Timing* timing, Mapped* mapped)
	{
		const std::optional<Mapped> shown = mWatch.WaitForMap(kAnswerTimeout);
		if (!shown) {
			fprintf(stderr, "calidra_screenwatch: no window was mapped\n");
			return Outcome::kFailed;
		}
		*mapped = *shown;
		timing->mapped = shown->when - sent;
		timing->drawn = mWatch.LastDrawingIn(shown->window, shown->when, kQuietTime) - sent;
		return _LooksAsFirst(mWatch.AreaOf(shown->window), &mWindowLook)
		           ? Outcome::kTimed
		           : Outcome::kLookedOtherwise;
	}

	// When area was last drawn in after the keys sent at `sent`. False when
	// it does not look as it did after the same keys the time before last
	// (the keys alternate), or looks the same after either.
	Outcome TimeArea(int64_t sent, const Area& area, int which, Timing* timing)
	{
		timing->drawn = mWatch.LastDrawing(area, sent, kQuietTime) - sent;
		if (!_LooksAsFirst(area, &mAreaLooks[which]))
			return Outcome::kLookedOtherwise;
		if (mLearning && which == 1 && mAreaLooks[1] == mAreaLooks[0]) {
			fprintf(stderr, "calidra_screenwatch: both choices look the same there\n");
			return Outcome::kFailed;
		}
		return Outcome::kTimed;
	}

	void StopLearning() { mLearning = false; }

	void Type(const std::vector<std::string>& keys)
	{
		for (const std::string& key : keys) {
			mWatch.TypeKey(key.c_str());
			mWatch.Idle(kKeyInterval);
		}
	}

private:
	// Learns the look while learning, once settled.
	bool _LooksAsFirst(const Area& area, Pixels* first)
	{
		if (mLearning) {
			mWatch.Idle(kSettleTime);
			*first = mWatch.Capture(area);
			return true;
		}
		const Pixels now = mWatch.Capture(area);
		if (now == *first)
			return true;
		fprintf(stderr, "calidra_screenwatch: a try ended looking otherwise: %s\n",
		        difference(now, *first, area).c_str());
		return false;
	}

	ScreenWatch& mWatch;
	std::mt19937 mRandom;
	bool mLearning = true;
	Pixels mWindowLook;
	Pixels mAreaLooks[2];
};

Outcome hover_try(ScreenWatch& watch, Tries& tries, const Command& command, Timing* timing)
{
	const int64_t sent = watch.MovePointer(command.at[0], command.at[1]);
	Mapped popup;
	const Outcome outcome = tries.TimeWindow(sent, timing, &popup);
	watch.MovePointer(command.at[2], command.at[3]);
	if (outcome != Outcome::kFailed && !watch.WaitForUnmap(popup.window, kAnswerTimeout))
		return Outcome::kFailed;
	return outcome;
}

Outcome press_try(ScreenWatch& watch, Tries& tries, const Command& command, Timing* timing)
{
	const unsigned int button = static_cast<unsigned int>(command.at[2]);
	const int64_t sent = watch.Button(button, true);
	Mapped menu;
	const Outcome outcome = tries.TimeWindow(sent, timing, &menu);
	watch.Button(button, false);
	if (outcome == Outcome::kFailed)
		return outcome;
	watch.Idle(kKeyInterval);
	watch.TypeKey("Escape");
	return watch.WaitForUnmap(menu.window, kAnswerTimeout) ? outcome : Outcome::kFailed;
}

// The keys alternate between the first choice and the second.
Outcome keys_try(ScreenWatch& watch, Tries& tries, const Command& command, int attempt,
                 Timing* timing)
{
	const int which = attempt % 2;
	std::optional<Mapped> menu;
	for (int press = 0; press < kPresses && !menu; press++) {
		if (press > 0) {
			fprintf(stderr, "calidra_screenwatch: the secondary button opened no menu: again\n");
			watch.TypeKey("Escape");
			watch.Idle(kSettleTime);
		}
		watch.Button(kSecondaryButton, true);
		menu = watch.WaitForMap(kAnswerTimeout);
		watch.Button(kSecondaryButton, false);
	}
	if (!menu) {
		fprintf(stderr, "calidra_screenwatch: the secondary button opened no menu\n");
		return Outcome::kFailed;
	}
	watch.Idle(kKeyInterval);
	tries.Type(command.prefix);
	std::vector<std::string> keys = command.choices[which];
	const std::string last = keys.back();
	keys.pop_back();
	tries.Type(keys);
	const Outcome outcome =
	    tries.TimeArea(watch.TypeKey(last.c_str()), command.area, which, timing);
	watch.Idle(kSettleTime);
	// A key lost on the way leaves the menu open, and the next press would
	// close it instead of opening one.
	for (int attempt = 0; attempt < kEscapes && watch.IsShown(menu->window); attempt++) {
		fprintf(stderr, "calidra_screenwatch: the keys left the menu open: Escape\n");
		watch.TypeKey("Escape");
		watch.Idle(kKeyInterval);
	}
	return watch.IsShown(menu->window) ? Outcome::kFailed : outcome;
}

struct Mode
{
	const char* name;
	size_t arguments;
};

constexpr Mode kModes[] = {{"hover", 4}, {"press", 3}, {"keys", 6}};

bool parse_command(const std::vector<std::string>& arguments, Command* command)
{
	if (arguments.empty())
		return false;
	command->mode = arguments[0];
	const size_t count = arguments.size() - 1;
	if (std::none_of(std::begin(kModes), std::end(kModes), [&](const Mode& mode) {
		    return command->mode == mode.name && count == mode.arguments;
	    }))
		return false;
	const size_t numbers = command->mode == "keys" ? 2 : count;
	for (size_t i = 1; i <= numbers; i++)
		command->at.push_back(atoi(arguments[i].c_str()));
	if (command->mode != "keys")
		return true;
	command->prefix = split_keys(arguments[4]);
	command->choices[0] = split_keys(arguments[5]);
	command->choices[1] = split_keys(arguments[6]);
	return parse_area(arguments[3], &command->area) && !command->choices[0].empty() &&
	       !command->choices[1].empty();
}

int run(const Options& options)
{
	Command command;
	if (!parse_command(options.arguments, &command))
		return BPrivate::print_tool_usage(kUsage, false);

	ScreenWatch watch;
	std::string error;
	if (!watch.Open(nullptr, &error)) {
		fprintf(stderr, "calidra_screenwatch: %s\n", error.c_str());
		return 1;
	}
	Tries tries(watch);
	// From where each try starts: off the program for a hover, on it else.
	if (command.mode == "hover")
		watch.MovePointer(command.at[2], command.at[3]);
	else
		watch.MovePointer(command.at[0], command.at[1]);
	watch.Idle(kSettleTime);
	std::vector<int64_t> mapped;
	std::vector<int64_t> drawn;
	int otherwise = 0;
	for (int attempt = 0; attempt < kLearningTries + options.tries; attempt++) {
		Timing timing;
		Outcome outcome = Outcome::kFailed;
		if (command.mode == "hover")
			outcome = hover_try(watch, tries, command, &timing);
		else if (command.mode == "press")
			outcome = press_try(watch, tries, command, &timing);
		else
			outcome = keys_try(watch, tries, command, attempt, &timing);
		if (outcome == Outcome::kFailed)
			return 1;
		if (attempt + 1 == kLearningTries)
			tries.StopLearning();
		if (attempt >= kLearningTries && outcome == Outcome::kLookedOtherwise) {
			otherwise++;
		} else if (attempt >= kLearningTries) {
			printf("try %d: mapped %lld us, drawn %lld us\n", attempt - kLearningTries + 1,
			       static_cast<long long>(timing.mapped), static_cast<long long>(timing.drawn));
			if (timing.mapped >= 0)
				mapped.push_back(timing.mapped);
			drawn.push_back(timing.drawn);
		}
		tries.Pause();
	}
	printf("median of %zu: mapped %.0f us, drawn %.0f us; %d tries left out, looking otherwise\n",
	       drawn.size(), mapped.empty() ? -1.0 : median(mapped), median(drawn), otherwise);
	return drawn.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	for (int i = 1; i < argc; i++) {
		if (BPrivate::is_help_option(argv[i]))
			return BPrivate::print_tool_usage(kUsage, true);
		if (strcmp(argv[i], "--tries") == 0 && i + 1 < argc) {
			options.tries = atoi(argv[++i]);
			if (options.tries < 1)
				return BPrivate::print_tool_usage(kUsage, false);
			continue;
		}
		options.arguments.push_back(argv[i]);
	}
	return run(options);
}
