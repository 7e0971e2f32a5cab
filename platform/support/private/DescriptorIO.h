// Internal to the platform: whole reads and writes on a file descriptor. A
// signal that interrupts a transfer, or a transfer that moves fewer bytes
// than asked, is simply continued.
#ifndef _DESCRIPTOR_IO_H
#define _DESCRIPTOR_IO_H

#include <cstddef>

#include <sys/types.h>

namespace BPrivate {

// Reads until size bytes are in data or the end of the file comes first:
// the bytes read, or -1 with errno set when a read fails.
ssize_t read_fully(int descriptor, void* data, size_t size);

// Writes the size bytes of data: size, fewer when the descriptor stops
// taking any, or -1 with errno set when a write fails.
ssize_t write_fully(int descriptor, const void* data, size_t size);

} // namespace BPrivate

#endif // _DESCRIPTOR_IO_H
