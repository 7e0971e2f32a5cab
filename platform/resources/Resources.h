// Read access to the resources stored in a file: an executable or shared
// object carrying a resource block after its own bytes, or a stand-alone
// resource file. The block is read whole when the file is set, so the
// resources stay available after the caller closes the file, and a pointer
// that LoadResource returns lives as long as this object stays set to it.
//
// Resources are written by the build step, never at run time: asking to
// clobber a file's resources is refused. Data comes back as stored; a block
// of the other byte order is read, its data is not swapped.
#ifndef _RESOURCES_H
#define _RESOURCES_H

#include <SupportDefs.h>

#include <memory>

class BFile;
class BPositionIO;

class BResources
{
public:
	BResources();
	BResources(const BFile* file, bool clobber = false);
	virtual ~BResources();

	BResources(const BResources&) = delete;
	BResources& operator=(const BResources&) = delete;

	// An ELF file without a block, or an empty file, has no resources and
	// is B_OK; a file that is neither, or a damaged block, is B_BAD_DATA.
	status_t SetTo(const BFile* file, bool clobber = false);
	void Unset();
	status_t InitCheck() const;

	const void* LoadResource(type_code type, int32 id, size_t* outSize);
	const void* LoadResource(type_code type, const char* name, size_t* outSize);

	bool HasResource(type_code type, int32 id);
	bool HasResource(type_code type, const char* name);

	// By position among all resources, or among those of one type; the name
	// is "" for an unnamed resource and lives as long as the object's set.
	bool GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
	                     const char** nameFound, size_t* lengthFound);
	bool GetResourceInfo(type_code byType, int32 andIndex, int32* idFound, const char** nameFound,
	                     size_t* lengthFound);
	bool GetResourceInfo(type_code byType, int32 andId, const char** nameFound,
	                     size_t* lengthFound);
	bool GetResourceInfo(type_code byType, const char* andName, int32* idFound,
	                     size_t* lengthFound);

private:
	void _Clear();
	status_t _ReadFrom(BPositionIO* file);

	struct Data;
	std::unique_ptr<Data> mData;
	status_t mInitStatus;
};

#endif // _RESOURCES_H
