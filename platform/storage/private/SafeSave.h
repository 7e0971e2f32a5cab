// Platform-private: saving a file's whole new content so that a reader finds
// the old content or the new, never a part of it, and so that the save
// respects what it replaces.
#ifndef _SAFE_SAVE_H
#define _SAFE_SAVE_H

#include <sys/stat.h>

#include <string>

#include <SupportDefs.h>

namespace BPrivate {

class SafeSave
{
public:
	// Opens what path names, following links, for writing as a plain save
	// would: a missing file (or the missing target of a link) is created, a
	// file that may not be written is not opened. Opening never waits, so a
	// FIFO without a reader fails to open. Only regular files and the devices
	// and FIFOs written in place are kept open; anything else is refused.
	// A save whose target is a file only (a published file that readers
	// take whole) refuses devices and FIFOs too.
	enum Target { kFileOrDevice, kFileOnly };
	explicit SafeSave(const char* path, Target target = kFileOrDevice);
	~SafeSave();

	SafeSave(const SafeSave&) = delete;
	SafeSave& operator=(const SafeSave&) = delete;

	// B_OK when the file was opened; otherwise nothing can be saved.
	status_t InitCheck() const;

	// Makes data the file's whole content. A regular file is replaced: the
	// data goes to a new temporary file beside it, with the file's mode and,
	// where the process may keep it, its owner, which is then renamed over
	// it. A device or FIFO is written in place, as a plain save writes it,
	// failing rather than waiting. The save is then finished either way.
	[[nodiscard]] status_t Commit(const void* data, size_t size);

	// Removes the temporary files that saves of path by processes that have
	// ended left behind; a save still running keeps its own.
	static void RemoveStaleTemporaries(const char* path);

private:
	status_t _Replace(const void* data, size_t size);
	status_t _CreateTemporary(std::string* temporaryPath, int* descriptor) const;
	void _Close();

	status_t mStatus;
	int mDescriptor;
	struct stat mInfo;
	// The file's own path, links resolved, when it is a regular file.
	std::string mResolvedPath;
};

} // namespace BPrivate

#endif // _SAFE_SAVE_H
