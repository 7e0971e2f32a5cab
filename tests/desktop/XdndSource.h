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

	struct Outcome
	{
		bool statusSeen = false;
		bool statusAccepts = false;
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

	// Drags the offers over target to the root point (x, y) and drops them
	// there, waiting for the target's status and its finish (a bounded
	// time). A source that does not answer sends the drop and returns at
	// once, leaving the conversion unanswered.
	Outcome DragAndDrop(unsigned long target, int x, int y, const std::vector<Offer>& offers,
	                    bool answers = true);

private:
	struct State;
	std::unique_ptr<State> mState;
};

#endif // CALIDRA_TESTS_XDND_SOURCE_H
