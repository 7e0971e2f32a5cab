// An anonymous in-memory file that a fuzz target rewrites for every input, so
// that classes which only read through a BFile see the input as a file
// without anything touching the disk.
#ifndef _MEMORY_FILE_H
#define _MEMORY_FILE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

class MemoryFile
{
public:
	MemoryFile() : mDescriptor(memfd_create("fuzz-input", MFD_CLOEXEC))
	{
		if (mDescriptor < 0) {
			perror("memfd_create");
			abort();
		}
		mPath = "/proc/self/fd/" + std::to_string(mDescriptor);
	}

	~MemoryFile() { close(mDescriptor); }

	MemoryFile(const MemoryFile&) = delete;
	MemoryFile& operator=(const MemoryFile&) = delete;

	// Replaces the whole content; a failure is the harness's, never the
	// input's, so it stops the run.
	void Rewrite(const uint8_t* data, size_t size)
	{
		if (ftruncate(mDescriptor, 0) != 0)
			abort();
		size_t written = 0;
		while (written < size) {
			ssize_t result = pwrite(mDescriptor, data + written, size - written, written);
			if (result <= 0)
				abort();
			written += static_cast<size_t>(result);
		}
	}

	const char* Path() const { return mPath.c_str(); }

private:
	int mDescriptor;
	std::string mPath;
};

#endif // _MEMORY_FILE_H
