/*
 * Serves typed resources out of one file's block, which SetTo reads whole into memory and the
 * table indexes by type with id or name. Lookups then work on that memory alone: the table finds
 * an entry, and the entry's offset leads to the data in the block. Block and table change
 * together, and a set that fails leaves both empty, so later lookups find nothing.
 */
#include "Resources.h"

#include "ExecutableLayout.h"
#include "ResourceTable.h"

#include <File.h>

#include <vector>

using BPrivate::ExecutableLayout;
using BPrivate::ResourceEntry;
using BPrivate::ResourceLocation;

// The bytes and the index over them, kept together because the entries hold offsets into the
// block.
struct BResources::Data
{
	std::vector<uint8> block;
	BPrivate::ResourceTable table;

	// Counts down on matching entries only: with types A, B, A, asking for A at index 1 passes the
	// first entry and returns the third. Null when the type has too few.
	const ResourceEntry* EntryOfType(type_code type, int32 index) const
	{
		for (const ResourceEntry& entry : table.Entries()) {
			if (entry.type == type && index-- == 0)
				return &entry;
		}
		return nullptr;
	}
};

BResources::BResources() : mData(std::make_unique<Data>()), mInitStatus(B_NO_INIT)
{
}

BResources::BResources(const BFile* file, bool clobber) : BResources()
{
	SetTo(file, clobber);
}

// Defined here, where Data is complete, because the unique_ptr has to delete it.
BResources::~BResources() = default;

status_t BResources::SetTo(const BFile* file, bool clobber)
{
	// Comes before the checks, so a refused call also drops the resources of the file set earlier.
	Unset();
	if (file == nullptr || file->InitCheck() != B_OK)
		return mInitStatus = B_BAD_VALUE;
	if (clobber)
		return mInitStatus = B_NOT_ALLOWED;

	// Reading at an offset leaves the file's position alone, so the
	// caller's file is not changed by being read through.
	mInitStatus = _ReadFrom(const_cast<BFile*>(file));
	// A failed read or parse can leave bytes or entries behind, and the lookups do not check the
	// status.
	if (mInitStatus != B_OK)
		_Clear();
	return mInitStatus;
}

void BResources::Unset()
{
	_Clear();
	mInitStatus = B_NO_INIT;
}

void BResources::_Clear()
{
	mData->block.clear();
	mData->table.Clear();
}

status_t BResources::InitCheck() const
{
	return mInitStatus;
}

status_t BResources::_ReadFrom(BPositionIO* file)
{
	ResourceLocation location;
	status_t status = ExecutableLayout::Locate(file, &location);
	if (status != B_OK)
		return status;
	// Nothing past the located offset means there is no block: success with an empty table.
	if (location.offset >= location.fileSize)
		return B_OK;

	mData->block.resize(static_cast<size_t>(location.fileSize - location.offset));
	ssize_t read = file->ReadAt(location.offset, mData->block.data(), mData->block.size());
	if (read < 0)
		return static_cast<status_t>(read);
	// A short read is refused before parsing, as the rest of the block would still be the zeros
	// that resize put there.
	if (static_cast<size_t>(read) != mData->block.size())
		return B_IO_ERROR;
	return mData->table.Parse(mData->block);
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
	const ResourceEntry* entry = mData->table.Find(type, id);
	if (entry == nullptr)
		return nullptr;
	if (outSize != nullptr)
		*outSize = entry->size;
	// Points into the block, so the caller does not free it.
	return mData->block.data() + entry->offset;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
	const ResourceEntry* entry = mData->table.Find(type, name);
	if (entry == nullptr)
		return nullptr;
	if (outSize != nullptr)
		*outSize = entry->size;
	return mData->block.data() + entry->offset;
}

bool BResources::HasResource(type_code type, int32 id)
{
	return mData->table.Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name)
{
	return mData->table.Find(type, name) != nullptr;
}

bool BResources::GetResourceInfo(int32 byIndex, type_code* typeFound, int32* idFound,
                                 const char** nameFound, size_t* lengthFound)
{
	const std::vector<ResourceEntry>& entries = mData->table.Entries();
	// A negative index is ruled out before the cast, which would turn it into a huge unsigned
	// number.
	if (byIndex < 0 || static_cast<size_t>(byIndex) >= entries.size())
		return false;
	const ResourceEntry& entry = entries[byIndex];
	if (typeFound != nullptr)
		*typeFound = entry.type;
	if (idFound != nullptr)
		*idFound = entry.id;
	if (nameFound != nullptr)
		*nameFound = entry.name.c_str();
	if (lengthFound != nullptr)
		*lengthFound = entry.size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, int32 andIndex, int32* idFound,
                                 const char** nameFound, size_t* lengthFound)
{
	// EntryOfType looks for a count of exactly zero, so a negative index must not reach it.
	const ResourceEntry* entry = andIndex >= 0 ? mData->EntryOfType(byType, andIndex) : nullptr;
	if (entry == nullptr)
		return false;
	if (idFound != nullptr)
		*idFound = entry->id;
	if (nameFound != nullptr)
		*nameFound = entry->name.c_str();
	if (lengthFound != nullptr)
		*lengthFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, int32 andId, const char** nameFound,
                                 size_t* lengthFound)
{
	const ResourceEntry* entry = mData->table.Find(byType, andId);
	if (entry == nullptr)
		return false;
	if (nameFound != nullptr)
		*nameFound = entry->name.c_str();
	if (lengthFound != nullptr)
		*lengthFound = entry->size;
	return true;
}

bool BResources::GetResourceInfo(type_code byType, const char* andName, int32* idFound,
                                 size_t* lengthFound)
{
	const ResourceEntry* entry = mData->table.Find(byType, andName);
	if (entry == nullptr)
		return false;
	if (idFound != nullptr)
		*idFound = entry->id;
	if (lengthFound != nullptr)
		*lengthFound = entry->size;
	return true;
}
