// The code the process runs: the program with the libraries it was linked
// with, and the shared objects the platform loads at run time (item
// modules). A symbol is looked up in all of them, as the original platform
// looks one up in every loaded image.
#ifndef _LOADED_IMAGES_H
#define _LOADED_IMAGES_H

#include <string>

namespace BPrivate {

class LoadedImages
{
public:
	// Loads the shared object at path without adding its symbols to the
	// program's (two item modules may define the same names) and keeps it for
	// the rest of the process: objects it made, classes found in it and
	// threads it started must never point into unmapped code. The handle, or
	// null with the loader's reason in error.
	static void* Load(const std::string& path, std::string* error);

	// The address of name in the program or the libraries it was linked
	// with, else in the first loaded image that defines it, in the order
	// they were loaded; null when none does. Thread-safe.
	static void* FindSymbol(const char* name);
};

} // namespace BPrivate

#endif // _LOADED_IMAGES_H
