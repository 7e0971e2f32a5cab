#include "FileDescriptor.h"

#include <unistd.h>

namespace BPrivate {

int FileDescriptor::Release()
{
	const int descriptor = mDescriptor;
	mDescriptor = -1;
	return descriptor;
}

int FileDescriptor::Reset(int descriptor)
{
	const int previous = mDescriptor;
	mDescriptor = descriptor < 0 ? -1 : descriptor;
	// Closed even when interrupted, as on Linux: a second close could hit a
	// descriptor another thread has opened since.
	return previous >= 0 && previous != mDescriptor ? close(previous) : 0;
}

} // namespace BPrivate
