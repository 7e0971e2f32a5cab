/*
 * Turns the raw bytes of a resource block into a list of entries. Parse() finds the byte order,
 * _ParseIndex() creates one entry per resource with its offset and size, and _ParseInfoTable()
 * then fills in type, id and name. The order is fixed, since each step uses what the one before
 * stored in mBigEndian and mEntries.
 */
#include "ResourceTable.h"

#include "EndianReader.h"
#include "ResourceFormat.h"

#include <cstring>

namespace BPrivate {

using namespace ResourceFormat;

namespace {

bool detect_byte_order(std::span<const uint8> block, bool* bigEndian)
{
	// Reading as little-endian on every host makes the result depend on the bytes alone: 00 10 4F
	// 44 gives kMagic, and 44 4F 10 00 gives kSwappedMagic, a big-endian block.
	uint32 magic;
	if (!EndianReader(block, false).Read32(kHeaderMagicOffset, &magic))
		return false;
	if (magic != kMagic && magic != kSwappedMagic)
		return false;
	*bigEndian = magic == kSwappedMagic;
	return true;
}

} // namespace

status_t ResourceTable::Parse(std::span<const uint8> block)
{
	Clear();
	if (!detect_byte_order(block, &mBigEndian))
		return B_BAD_DATA;

	status_t status = _ParseIndex(block);
	// The steps below fill mEntries as they go, so a late failure would otherwise leave
	// half-described entries behind.
	if (status != B_OK)
		Clear();
	return status;
}

void ResourceTable::Clear()
{
	mEntries.clear();
	mBigEndian = false;
}

const ResourceEntry* ResourceTable::Find(type_code type, int32 id) const
{
	// The result points into mEntries, so the next Parse() or Clear() invalidates it.
	for (const ResourceEntry& entry : mEntries) {
		if (entry.type == type && entry.id == id)
			return &entry;
	}
	return nullptr;
}

const ResourceEntry* ResourceTable::Find(type_code type, const char* name) const
{
	if (name == nullptr)
		return nullptr;
	for (const ResourceEntry& entry : mEntries) {
		if (entry.type == type && entry.name == name)
			return &entry;
	}
	return nullptr;
}

status_t ResourceTable::_ParseIndex(std::span<const uint8> block)
{
	EndianReader reader(block, mBigEndian);
	uint32 count = 0, indexOffset = 0, adminSize = 0;
	if (!reader.Read32(kHeaderCountOffset, &count) ||
	    !reader.Read32(kHeaderIndexSectionOffset, &indexOffset) ||
	    !reader.Read32(kHeaderAdminSizeOffset, &adminSize) || indexOffset != kIndexSectionOffset)
		return B_BAD_DATA;

	uint32 sectionOffset = 0, sectionSize = 0, infoOffset = 0, infoSize = 0;
	if (!reader.Read32(indexOffset + kIndexHeaderSectionOffset, &sectionOffset) ||
	    !reader.Read32(indexOffset + kIndexHeaderSectionSize, &sectionSize) ||
	    !reader.Read32(indexOffset + kIndexHeaderInfoTableOffset, &infoOffset) ||
	    !reader.Read32(indexOffset + kIndexHeaderInfoTableSize, &infoSize))
		return B_BAD_DATA;
	// The minimum size also keeps the subtraction in the count check from wrapping. The sum is
	// taken in 64 bits so that a huge section size cannot wrap round to match adminSize.
	if (sectionOffset != indexOffset || sectionSize < kIndexHeaderSize ||
	    uint64(indexOffset) + sectionSize != adminSize || !reader.Fits(indexOffset, sectionSize))
		return B_BAD_DATA;

	// The count must fit the index section, which also bounds what is
	// allocated for it by the block's real size.
	if (count > (sectionSize - kIndexHeaderSize) / kIndexEntrySize)
		return B_BAD_DATA;

	mEntries.resize(count);
	uint64 entryOffset = uint64(indexOffset) + kIndexHeaderSize;
	for (ResourceEntry& entry : mEntries) {
		uint32 dataOffset = 0, dataSize = 0, pad = 0;
		reader.Read32(entryOffset, &dataOffset);
		reader.Read32(entryOffset + 4, &dataSize);
		reader.Read32(entryOffset + 8, &pad);
		// A count larger than the number of entries written runs into the fill. Entries start at
		// 200 and are 12 bytes long, as is the pattern, so filled slots all read 0, 0xFFFFFFFF,
		// 0x3E9.
		bool isFill = dataOffset == pad_word(entryOffset) &&
		              dataSize == pad_word(entryOffset + 4) && pad == pad_word(entryOffset + 8);
		if (isFill || !reader.Fits(dataOffset, dataSize))
			return B_BAD_DATA;
		entry.offset = dataOffset;
		entry.size = dataSize;
		entryOffset += kIndexEntrySize;
	}

	return _ParseInfoTable(block, infoOffset, infoSize);
}

status_t ResourceTable::_ParseInfoTable(std::span<const uint8> block, uint32 offset, uint32 size)
{
	if (!EndianReader(block, mBigEndian).Fits(offset, size) || size < kInfoTableEndSize)
		return B_BAD_DATA;

	// Leaves out the closing checksum and zero word, since the checksum covers only what comes
	// before them.
	std::span<const uint8> table = block.subspan(offset, size - kInfoTableEndSize);
	uint32 checksum = 0, terminator = 0;
	EndianReader end(block.subspan(offset + table.size(), kInfoTableEndSize), mBigEndian);
	end.Read32(0, &checksum);
	end.Read32(4, &terminator);
	if (checksum != info_table_checksum(table) || terminator != 0)
		return B_BAD_DATA;

	EndianReader reader(table, mBigEndian);
	std::vector<bool> described(mEntries.size(), false);
	size_t describedCount = 0;
	uint64 position = 0;
	while (position < table.size()) {
		uint32 type = 0;
		if (!reader.Read32(position, &type))
			return B_BAD_DATA;
		position += 4;

		while (true) {
			uint32 first = 0, second = 0;
			if (!reader.Read32(position, &first) || !reader.Read32(position + 4, &second))
				return B_BAD_DATA;
			// Both words must match: an id of -1 also reads as 0xFFFFFFFF, but a valid index after
			// it never does.
			if (first == kInfoSeparator && second == kInfoSeparator) {
				position += 8;
				break;
			}

			uint16 nameSize = 0;
			if (!reader.Read16(position + 8, &nameSize))
				return B_BAD_DATA;
			uint64 nameOffset = position + kInfoEntryFixedSize;
			// Indexes count from 1, so 0 must be refused before the subtraction. An entry
			// described twice is refused too, which lets describedCount alone prove at the end
			// that none was left out.
			if (second == 0 || second > mEntries.size() || described[second - 1] ||
			    !reader.Fits(nameOffset, nameSize))
				return B_BAD_DATA;
			const char* name = reinterpret_cast<const char*>(table.data() + nameOffset);
			if (nameSize > 0 && name[nameSize - 1] != '\0')
				return B_BAD_DATA;

			ResourceEntry& entry = mEntries[second - 1];
			entry.type = type;
			entry.id = static_cast<int32>(first);
			// The name ends at its first NUL, even if nameSize covers more bytes.
			if (nameSize > 0)
				entry.name.assign(name, strnlen(name, nameSize));
			described[second - 1] = true;
			describedCount++;
			// An entry named "icon" has name size 5 and so moves the position by 10 + 5 = 15
			// bytes; nothing is padded to a word boundary.
			position = nameOffset + nameSize;
		}
	}

	// A resource the info table never names has no type and cannot be found.
	return describedCount == mEntries.size() ? B_OK : B_BAD_DATA;
}

} // namespace BPrivate
