// Builds a resource block and stores it in a file: appended to an ELF
// executable or shared object (replacing any block it already carries), or
// as a stand-alone resource file. Used by the build step that gives the
// program its resources; nothing at run time writes resources.
#ifndef _RESOURCE_WRITER_H
#define _RESOURCE_WRITER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BPositionIO;

namespace BPrivate {

class ResourceWriter
{
public:
	// Copies the data. Two resources of one type may share neither an id nor
	// a name (B_NAME_IN_USE); a null name means unnamed.
	[[nodiscard]] status_t AddResource(type_code type, int32 id, const char* name, const void* data,
	                                   size_t size);
	int32 CountResources() const { return static_cast<int32>(mResources.size()); }

	// The block in the given byte order.
	std::vector<uint8> Flatten(bool bigEndian) const;

	// An ELF file gets the block after its last byte, in its own byte order;
	// an empty file or a stand-alone resource file becomes a stand-alone
	// resource file in the host's order. Anything else is B_BAD_DATA and is
	// left untouched.
	[[nodiscard]] status_t WriteTo(BPositionIO* file) const;

private:
	struct Resource
	{
		type_code type;
		int32 id;
		std::string name;
		bool named;
		std::vector<uint8> data;
	};

	std::vector<const Resource*> _InTypeRuns() const;

	std::vector<Resource> mResources;
};

} // namespace BPrivate

#endif // _RESOURCE_WRITER_H
