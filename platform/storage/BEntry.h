// A named entry in a directory, which need not exist yet. entry_ref itself is
// declared in Entry.h; this is the object that turns paths into refs, refs
// into paths, and renames and removes entries.
#ifndef _B_ENTRY_H
#define _B_ENTRY_H

#include <string>

#include <Entry.h>
#include <StorageDefs.h>

class BPath;

// An entry_ref names its directory by device and inode, which Linux cannot
// turn back into a path. Every ref this process makes records its directory's
// path, keyed by (device, inode); a ref from elsewhere is looked up by
// checking likely directories (working directory, executable's directory,
// home, and their ancestors), then by a bounded walk of the device's mount
// point from /proc/self/mountinfo. A recorded path is checked against the
// inode before use, so a moved directory is not mistaken for the old one.
// device is st_dev truncated to 32 bits, directory the directory's st_ino.

class BEntry
{
public:
	BEntry();
	// The directory part must exist; the leaf need not. With traverse a
	// symbolic link is followed to what it names.
	BEntry(const char* path, bool traverse = false);
	BEntry(const entry_ref* ref, bool traverse = false);
	BEntry(const BEntry& other);
	~BEntry();

	BEntry& operator=(const BEntry& other);

	status_t InitCheck() const;
	status_t SetTo(const char* path, bool traverse = false);
	status_t SetTo(const entry_ref* ref, bool traverse = false);
	void Unset();

	bool Exists() const;
	bool IsFile() const;
	bool IsDirectory() const;

	status_t GetRef(entry_ref* ref) const;
	status_t GetPath(BPath* path) const;
	// name must hold B_FILE_NAME_LENGTH bytes.
	status_t GetName(char* name) const;
	status_t GetParent(BEntry* parent) const;

	// Moves the entry to path, a name relative to the entry's directory or an
	// absolute path, in one atomic step. An existing target is replaced only
	// with clobber, else B_FILE_EXISTS. The entry then names the new place.
	status_t Rename(const char* path, bool clobber = false);
	// Removes the file (or empty directory) the entry names.
	status_t Remove();

	bool operator==(const BEntry& other) const;
	bool operator!=(const BEntry& other) const;

private:
	std::string mPath;
	status_t mStatus;
};

// The ref of the entry at path; its directory must exist.
status_t get_ref_for_path(const char* path, entry_ref* ref);

#endif // _B_ENTRY_H
