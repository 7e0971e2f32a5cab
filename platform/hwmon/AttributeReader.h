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
//   interrupted. A round read on a PeriodicWorker's thread (ReadHere, the
//   reader's rounds) makes each read a BlockingCall: a read past the
//   worker's limit leaves that thread to it, and a fresh thread of the
//   worker reads the next round, passing over the attribute until its read
//   has returned. A round whose caller waits (ReadRound, the scan) is
//   handed to a helper thread instead; a read that stops it past the
//   deadline is given up, the helper stays with that read, and a new
//   helper reads the rest.
//
// The deadline is real time: it guards against real waits in the kernel,
// whatever clock the rest of the process runs on.
#ifndef _ATTRIBUTE_READER_H
#define _ATTRIBUTE_READER_H

#include <chrono>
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
	// Reads every request in order on the calling thread, which is a
	// PeriodicWorker's with a limit, into `reads` (as many as requests).
	// False when the worker left this thread behind in a read: the caller
	// then returns at once, touching nothing it shares.
	static bool ReadHere(const std::vector<Request>& round, GateTest gateOpen,
	                     std::vector<AttributeRead>& reads);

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
