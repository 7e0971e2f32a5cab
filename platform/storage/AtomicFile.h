// A file whose whole new content is saved at once: a reader finds the old
// content or the new, never a part of it. A file that may not be written is
// not opened; a link stays a link, and the file it names is replaced with
// its mode and, where the process may keep it, its owner. Devices and FIFOs
// are written in place, failing rather than waiting for a reader.
//
//	BAtomicFile file(path);
//	if (file.InitCheck() == B_OK)
//		status = file.Commit(data, size);
#ifndef _ATOMIC_FILE_H
#define _ATOMIC_FILE_H

#include <memory>

#include <SupportDefs.h>

namespace BPrivate {
class SafeSave;
}

class BAtomicFile
{
public:
	explicit BAtomicFile(const char* path);
	~BAtomicFile();

	BAtomicFile(const BAtomicFile&) = delete;
	BAtomicFile& operator=(const BAtomicFile&) = delete;

	// B_OK when the file was opened; otherwise nothing can be saved.
	status_t InitCheck() const;

	// Makes data the file's whole content. The save is finished either way:
	// a second Commit() is refused.
	status_t Commit(const void* data, size_t size);

private:
	std::unique_ptr<BPrivate::SafeSave> mSave;
};

#endif // _ATOMIC_FILE_H
