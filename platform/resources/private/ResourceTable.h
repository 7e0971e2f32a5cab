// The table of contents of one resource block: which resources it holds and
// where each one's bytes lie inside the block. Parsing checks every offset,
// size and name against the block, so a damaged block is refused whole
// rather than read past.
#ifndef _RESOURCE_TABLE_H
#define _RESOURCE_TABLE_H

#include <SupportDefs.h>

#include <span>
#include <string>
#include <vector>

namespace BPrivate {

struct ResourceEntry
{
	type_code type = 0;
	int32 id = 0;
	// Empty for an unnamed resource.
	std::string name;
	// Where the resource's bytes lie, relative to the start of the block.
	uint32 offset = 0;
	uint32 size = 0;
};

class ResourceTable
{
public:
	// Reads the block's header, index and info table; a block that is not
	// whole and consistent is B_BAD_DATA and leaves the table empty.
	[[nodiscard]] status_t Parse(std::span<const uint8> block);
	void Clear();

	bool IsBigEndian() const { return mBigEndian; }
	// In the block's index order.
	const std::vector<ResourceEntry>& Entries() const { return mEntries; }

	// The first resource of that type with that id or name, or null.
	const ResourceEntry* Find(type_code type, int32 id) const;
	const ResourceEntry* Find(type_code type, const char* name) const;

private:
	status_t _ParseIndex(std::span<const uint8> block);
	status_t _ParseInfoTable(std::span<const uint8> block, uint32 offset, uint32 size);

	std::vector<ResourceEntry> mEntries;
	bool mBigEndian = false;
};

} // namespace BPrivate

#endif // _RESOURCE_TABLE_H
