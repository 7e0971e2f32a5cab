// An open file-system node: a file, a directory or a device.
#ifndef _NODE_H
#define _NODE_H

#include <Statable.h>
#include <StorageDefs.h>

struct entry_ref;
class BEntry;

class BNode : public BStatable
{
public:
	BNode();
	// Opens the node read-only; "/dev/..." paths go through the device root.
	BNode(const char* path);
	BNode(const entry_ref* ref);
	BNode(const BEntry* entry);
	virtual ~BNode();

	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;

	// B_OK while open; B_NO_INIT before any SetTo, else why the open failed.
	status_t InitCheck() const;

	status_t SetTo(const char* path);
	status_t SetTo(const entry_ref* ref);
	status_t SetTo(const BEntry* entry);
	virtual void Unset();

	// Writes the node's data through to the disk.
	status_t Sync();

	// Of the node that is open, not of whatever its path names now.
	status_t GetStat(struct stat* info) const override;

protected:
	// Opens the already resolved path with the given open(2) flags; a
	// directory is refused with B_IS_A_DIRECTORY when rejectDirectory is set.
	// Opening never waits: a FIFO without a writer opens for reading at once
	// (and one without a reader fails to open for writing), so asking what a
	// node is never hangs; reads and writes of the open node then block as
	// usual.
	status_t _Open(const char* realPath, int openFlags, bool rejectDirectory);
	int _Descriptor() const;
	// Closes the node and keeps status as the reason; returns it.
	status_t _Fail(status_t status);

private:
	void _Close();

	int mDescriptor;
	status_t mStatus;
};

#endif // _NODE_H
