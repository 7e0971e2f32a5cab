// Which items the host was loading when it last ended. Loading an item runs
// its code, and code that takes the host down would take every later start
// down with it. So each load is marked in a file beside the remembered items
// before it begins and unmarked when it ends; a mark found at start is a
// load that never finished. Such an item is skipped once, tried again at the
// start after, and forgotten when that attempt does not finish either.
//
// One line per marked item: "FAILURES SKIPPED PATH".
#ifndef _ITEM_LOAD_JOURNAL_H
#define _ITEM_LOAD_JOURNAL_H

#include <SupportDefs.h>

#include <map>
#include <string>

namespace BPrivate {

class ItemLoadJournal
{
public:
	enum class Verdict {
		kLoad,
		// Its last load did not finish: left out this time, kept for the next.
		kSkip,
		// Its last two loads did not finish: left out for good.
		kForget,
	};

	// An empty path keeps no journal: every verdict is kLoad.
	explicit ItemLoadJournal(const std::string& filePath);

	// Reads the marks the last run left; a missing, unreadable or foreign
	// file leaves none.
	void Read();
	// What a start does with the item of path; a skip or a forgetting is
	// written down at once, so it happens once.
	Verdict VerdictAtStart(const std::string& path);
	// Marks the load as begun, on disk, before the item's code runs.
	void Begin(const std::string& path);
	// The load is over, whatever its outcome.
	void End(const std::string& path);

	const std::string& FilePath() const { return mFilePath; }

private:
	struct Mark
	{
		int32 failures = 0;
		bool skipped = false;
	};

	void _Write() const;

	std::string mFilePath;
	std::map<std::string, Mark> mMarks;
};

} // namespace BPrivate

#endif // _ITEM_LOAD_JOURNAL_H
