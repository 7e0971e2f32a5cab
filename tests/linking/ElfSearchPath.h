// The library search path an ELF file names in its dynamic section: the
// entries of DT_RPATH and DT_RUNPATH, split at the colons, empty ones kept;
// and the libraries it needs (DT_NEEDED), which the loader looks up there.
#ifndef ELF_SEARCH_PATH_H
#define ELF_SEARCH_PATH_H

#include <optional>
#include <string>
#include <vector>

class ElfSearchPath
{
public:
	// The entries of an executable or shared object, or nothing for a file
	// that is none (an object file, a script, a 32-bit or cut-short file).
	static std::optional<ElfSearchPath> Read(const std::string& path);

	const std::vector<std::string>& Entries() const { return mEntries; }
	// The sonames of the libraries mapped with the file, in its order.
	const std::vector<std::string>& Needed() const { return mNeeded; }

	// Entries the loader would take relative to the current directory: an
	// empty one, or one neither absolute nor starting at the file's own
	// folder ($ORIGIN).
	std::vector<std::string> EntriesRelativeToTheCurrentDirectory() const;

private:
	std::vector<std::string> mEntries;
	std::vector<std::string> mNeeded;
};

#endif // ELF_SEARCH_PATH_H
