// A search path over several sets of resources, with bitmaps made from
// them on demand. Resources added later are searched first, so a newer set
// overrides an older one. The set owns every BResources object it was given
// and every bitmap it made; a bitmap is made once, at its first lookup, and
// lives as long as the set.
#ifndef _RESOURCE_SET_H
#define _RESOURCE_SET_H

#include <SupportDefs.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class BBitmap;
class BResources;

class BResourceSet
{
public:
	BResourceSet();
	~BResourceSet();

	BResourceSet(const BResourceSet&) = delete;
	BResourceSet& operator=(const BResourceSet&) = delete;

	// Takes ownership whatever the outcome: resources that are null
	// (B_BAD_VALUE) or failed to initialise (their InitCheck()) are deleted
	// and not added.
	status_t AddResources(BResources* resources);

	const void* FindResource(type_code type, int32 id, size_t* outSize);
	const void* FindResource(type_code type, const char* name, size_t* outSize);

	// The bitmap archived in that resource ('BBMP' by convention), or null
	// when no resource has it or its bytes are not a bitmap archive.
	const BBitmap* FindBitmap(type_code type, int32 id);
	const BBitmap* FindBitmap(type_code type, const char* name);
	const BBitmap* FindBitmap(const char* name);

private:
	// Newest first.
	std::vector<std::unique_ptr<BResources>> mResources;
	std::map<std::pair<type_code, int32>, std::unique_ptr<BBitmap>> mBitmapsById;
	std::map<std::pair<type_code, std::string>, std::unique_ptr<BBitmap>> mBitmapsByName;
};

#endif // _RESOURCE_SET_H
