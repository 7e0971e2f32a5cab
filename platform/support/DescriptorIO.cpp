#include "DescriptorIO.h"

#include <cerrno>

#include <unistd.h>

namespace BPrivate {

namespace {

// Calls transfer(offset) until size bytes have moved, it moves none or it
// fails with anything but an interruption.
template <typename Transfer> ssize_t transfer_fully(size_t size, Transfer&& transfer)
{
	size_t done = 0;
	while (done < size) {
		const ssize_t moved = transfer(done);
		if (moved < 0 && errno == EINTR)
			continue;
		if (moved < 0)
			return -1;
		if (moved == 0)
			break;
		done += static_cast<size_t>(moved);
	}
	return static_cast<ssize_t>(done);
}

} // namespace

ssize_t read_fully(int descriptor, void* data, size_t size)
{
	char* bytes = static_cast<char*>(data);
	return transfer_fully(size,
	                      [&](size_t done) { return read(descriptor, bytes + done, size - done); });
}

ssize_t write_fully(int descriptor, const void* data, size_t size)
{
	const char* bytes = static_cast<const char*>(data);
	return transfer_fully(
	    size, [&](size_t done) { return write(descriptor, bytes + done, size - done); });
}

} // namespace BPrivate
