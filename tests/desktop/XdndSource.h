// A drag source of the X drag-and-drop protocol (XDND version 5) of the
// test's own: a window of its own owning XdndSelection, which sends
// XdndEnter, XdndPosition and XdndDrop to the window it is told, answers the
// target's conversion with the data it offers, and reports what the target
// said back. Xlib stays in XdndSource.cpp.
#ifndef CALIDRA_TESTS_XDND_SOURCE_H
#define CALIDRA_TESTS_XDND_SOURCE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class XdndSource
{
public:
	// One type on offer and the property it converts to: format 8, 16 or
	// 32 and the items in memory as Xlib takes them (chars, shorts, longs).
	struct Offer
	{
		std::string type;
		int format;
		std::string bytes;
	};

	// How long a drag waits once it dropped: for the target's finish, for
	// the target to take the data, or not at all (a source that never
	// answers the conversion).
	enum class Until {
		kFinished,
		kDataTaken,
		kDropped,
	};

	struct Outcome
	{
		bool statusSeen = false;
		bool statusAccepts = false;
		bool dataTaken = false;
		bool finishedSeen = false;
		bool finishedAccepted = false;
	};

	static Offer Color(uint16_t red, uint16_t green, uint16_t blue, uint16_t alpha);
	static Offer ColorItems(const std::vector<uint16_t>& components);
	static Offer Text(const std::string& type, const std::string& text);

	explicit XdndSource(const std::string& display);
	~XdndSource();

	XdndSource(const XdndSource&) = delete;
	XdndSource& operator=(const XdndSource&) = delete;

	// The top-level window at the root point (x, y), where a source looks
	// for a target; 0 for none.
	unsigned long TopLevelAt(int x, int y) const;

	// Drags the offers over target to the root point (x, y) and drops them
	// there, waiting (a bounded time) for the target's status and then as
	// until says.
	Outcome DragAndDrop(unsigned long target, int x, int y, const std::vector<Offer>& offers,
	                    Until until = Until::kFinished);

private:
	struct State;
	std::unique_ptr<State> mState;
};

#endif // CALIDRA_TESTS_XDND_SOURCE_H
