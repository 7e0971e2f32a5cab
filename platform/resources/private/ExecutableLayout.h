// Where a file keeps its resource block. In an ELF file the block follows
// the last byte that any header, segment or section claims, aligned (ELF32:
// to the largest segment alignment, at least 32; ELF64: to 8); a
// stand-alone resource file starts with "RS\0\0" and the block follows.
#ifndef _EXECUTABLE_LAYOUT_H
#define _EXECUTABLE_LAYOUT_H

#include <SupportDefs.h>

#include <sys/types.h>

class BPositionIO;

namespace BPrivate {

enum class ResourceContainer { kEmpty, kResourceFile, kElf };

struct ResourceLocation
{
	ResourceContainer container = ResourceContainer::kEmpty;
	// The ELF's own byte order; a resource block tells its own by its magic.
	bool bigEndian = false;
	// The end of the bytes the container itself needs.
	off_t dataEnd = 0;
	// Where the block starts; at or past fileSize when there is none.
	off_t offset = 0;
	off_t fileSize = 0;
};

class ExecutableLayout
{
public:
	// B_BAD_DATA for a file that is neither empty, a resource file nor a
	// whole ELF file (a header, table, segment or section past its end).
	[[nodiscard]] static status_t Locate(BPositionIO* file, ResourceLocation* location);

private:
	static status_t _LocateInElf(BPositionIO* file, ResourceLocation* location);
};

} // namespace BPrivate

#endif // _EXECUTABLE_LAYOUT_H
