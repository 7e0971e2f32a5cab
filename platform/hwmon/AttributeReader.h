// Reads small sysfs attributes: every attribute of a hwmon tree (`name`,
// labels, inputs, power states) goes through here, with the same rules.
//
// - Only what an attribute can be is read: a regular file, or a FIFO (which
//   stands in for a driver that blocks); a directory, a device node or a
//   socket is refused before anything is read from it.
// - At most kLargestAttribute bytes, of which the first line is the text.
// - A regular file is kept open and read again from offset 0 with pread, as
//   sysfs allows; it is opened again after an error.
// - Every read has a deadline. A driver can take long over an attribute, or
//   never answer (a hung bus, a FIFO in a test tree), and a read cannot be
//   interrupted: so the reads of a round are handed to a helper thread at
//   once, and a read that stops the round past its deadline is given up.
//   The helper stays with that read until it returns and the attribute is
//   not asked again meanwhile; a new helper reads the rest of the round
//   (ReadRound, whose caller waits) or the next round (Hand, whose caller
//   goes on and looks again when it has the next round to hand).
//
// The deadline is real time: it guards against real waits in the kernel,
// whatever clock the rest of the process runs on.
#ifndef _ATTRIBUTE_READER_H
#define _ATTRIBUTE_READER_H

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

// One attribute, as the reader keeps it between reads.
class Attribute;
using AttributeHandle = std::shared_ptr<Attribute>;

enum class ReadOutcome {
	kRead,
	// Missing, refused for its type, or the read failed.
	kUnreadable,
	kMissedDeadline,
	// An earlier read of it has not returned yet.
	kStuck,
	// Its gate said not to read it.
	kSkipped,
};

struct AttributeRead
{
	ReadOutcome outcome = ReadOutcome::kUnreadable;
	// The first line, without the line end; only with kRead.
	std::string text;
};

class AttributeReader
{
public:
	static constexpr std::chrono::milliseconds kDefaultDeadline{200};
	static constexpr size_t kLargestAttribute = 4096;

	// One read of a round. With a gate, the read is made only when the
	// gate's read (an earlier one of the same round) gave text that
	// `gateOpen` accepts.
	struct Request
	{
		AttributeHandle attribute;
		int32_t gate = -1;
	};
	using GateTest = bool (*)(const std::string& gateText);

	explicit AttributeReader(std::chrono::milliseconds deadline = kDefaultDeadline);
	// Leaves a helper that is still stuck in a read to finish on its own.
	~AttributeReader();

	AttributeReader(const AttributeReader&) = delete;
	AttributeReader& operator=(const AttributeReader&) = delete;

	static AttributeHandle Open(std::string path);

	// Reads every request in order on the helper thread, in one hand-off;
	// each read that blocks costs one deadline.
	std::vector<AttributeRead> ReadRound(const std::vector<Request>& round,
	                                     GateTest gateOpen = nullptr);
	// A round for the helper to read while the caller goes on: `finish`
	// takes the reads on the helper. Only after WaitUntilReady().
	using Finish = std::function<void(std::vector<AttributeRead>)>;
	void Hand(std::vector<Request> round, GateTest gateOpen, Finish finish);
	// Until the helper can take a round: it is through with the last one,
	// or stuck in a read past the deadline, which is then given up on (that
	// round is never finished) and a new helper takes the next. A round is
	// read in microseconds, so this waits only when rounds come faster than
	// that (a virtual clock) or a read is slow.
	void WaitUntilReady();
	// Whether the last round handed over is through, or stuck past the
	// deadline.
	bool IsSettled() const;
	// Waits for a round handed over to be through, as WaitUntilReady()
	// does: after it, no `finish` runs until the next Hand().
	void Quiesce();

	// One attribute, with the same rules: its text, or nothing.
	std::optional<std::string> Read(const std::string& path);

	static bool IsStuck(const AttributeHandle& attribute);

private:
	struct Helper;

	const std::chrono::milliseconds mDeadline;
	mutable std::mutex mHelperLock;
	std::shared_ptr<Helper> mHelper;
};

} // namespace BPrivate

#endif // _ATTRIBUTE_READER_H
