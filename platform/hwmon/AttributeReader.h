// Reads small sysfs attributes with a deadline. A driver can take long over
// an attribute, or never answer (a hung bus, a FIFO in a test tree), and a
// read cannot be interrupted: so reads happen on a helper thread, and a read
// that misses its deadline is given up. The helper stays with that read
// until it returns, and the attribute is not asked again meanwhile; a new
// helper serves the other attributes.
//
// The deadline is real time: it guards against real waits in the kernel,
// whatever clock the rest of the process runs on.
#ifndef _ATTRIBUTE_READER_H
#define _ATTRIBUTE_READER_H

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BPrivate {

class AttributeReader
{
public:
	static constexpr std::chrono::milliseconds kDefaultDeadline{200};

	explicit AttributeReader(std::chrono::milliseconds deadline = kDefaultDeadline);
	// Leaves a helper that is still stuck in a read to finish on its own.
	~AttributeReader();

	AttributeReader(const AttributeReader&) = delete;
	AttributeReader& operator=(const AttributeReader&) = delete;

	// The attribute's first line, without the line end. Nothing when it
	// cannot be opened or read, when the read misses the deadline, or while
	// an earlier read of it is still stuck.
	std::optional<std::string> Read(const std::string& path);

	// Whether a read of that attribute is still stuck.
	bool IsStuck(const std::string& path);

private:
	struct Helper;

	void _ForgetFinished();

	const std::chrono::milliseconds mDeadline;
	std::shared_ptr<Helper> mHelper;
	std::vector<std::shared_ptr<Helper>> mStuck;
};

} // namespace BPrivate

#endif // _ATTRIBUTE_READER_H
