// A regular file opened for reading, writing or both, with a current position.
#ifndef _FILE_H
#define _FILE_H

#include <string>

#include <DataIO.h>
#include <Node.h>
#include <StorageDefs.h>

class BFile : public BNode, public BPositionIO
{
public:
	BFile();
	// openMode: B_READ_ONLY, B_WRITE_ONLY or B_READ_WRITE, or-ed with
	// B_CREATE_FILE, B_ERASE_FILE, B_FAIL_IF_EXISTS, B_OPEN_AT_END.
	BFile(const char* path, uint32 openMode);
	BFile(const entry_ref* ref, uint32 openMode);
	BFile(const BEntry* entry, uint32 openMode);
	~BFile() override;

	status_t SetTo(const char* path, uint32 openMode);
	status_t SetTo(const entry_ref* ref, uint32 openMode);
	status_t SetTo(const BEntry* entry, uint32 openMode);
	void Unset() override;

	bool IsReadable() const;
	bool IsWritable() const;

	// A plain file standing in for a device under the device root (opened
	// read-only through a "/dev/..." path) behaves as a device that publishes
	// text: every read delivers the file's current content from its start,
	// whatever the position, also after the publisher replaced the file.
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;
	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;

	// seekMode: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or an error.
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;

	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	status_t _OpenResolved(const std::string& realPath, uint32 openMode, bool isDevicePath);
	ssize_t _ReadPublished(off_t position, void* buffer, size_t size) const;

	uint32 mOpenMode;
	// The resolved path of a device stand-in; empty for every other file.
	std::string mPublishedPath;
};

#endif // _FILE_H
