// An absolute path name held as a string. Building a path touches the file
// system only when it has to be normalised.
#ifndef _PATH_H
#define _PATH_H

#include <string>

#include <StorageDefs.h>

struct entry_ref;

class BPath
{
public:
	BPath();
	BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
	BPath(const BPath& other);
	BPath(const entry_ref* ref);
	~BPath();

	BPath& operator=(const BPath& other);
	BPath& operator=(const char* path);

	status_t InitCheck() const;

	// Joins dir and leaf (a relative name) with one slash. A relative result,
	// or one holding ".", "..", "//" or a trailing slash, is always made
	// absolute against the working directory and cleaned lexically. With
	// normalize the parent directory must exist and its symbolic links are
	// resolved (B_ENTRY_NOT_FOUND otherwise). A failure leaves the path
	// uninitialised with that status.
	status_t SetTo(const char* dir, const char* leaf = nullptr, bool normalize = false);
	status_t SetTo(const entry_ref* ref);
	void Unset();

	// Appends a relative path by the rules of SetTo; null or empty appends nothing.
	status_t Append(const char* path, bool normalize = false);

	// Null while uninitialised.
	const char* Path() const;
	// The last component; empty for "/".
	const char* Leaf() const;
	status_t GetParent(BPath* parent) const;

	bool operator==(const BPath& other) const;
	bool operator==(const char* path) const;
	bool operator!=(const BPath& other) const;
	bool operator!=(const char* path) const;

private:
	std::string mPath;
	status_t mStatus;
};

#endif // _PATH_H
