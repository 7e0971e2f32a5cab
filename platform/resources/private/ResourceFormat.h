// The layout of a resource block, as it is appended to an executable or
// stored in a stand-alone resource file. Offsets are relative to the start
// of the block; every integer is in the block's byte order.
//
//   header         68 bytes: magic, resource count, index section offset,
//                  admin section size (header + index section), padding
//   index section  a 132-byte header (its own offset and size, the unknown
//                  section's, the info table's) followed by one 12-byte
//                  entry (data offset, data size, pad) per resource, rounded
//                  up to a multiple of 0x600 and filled with the pad pattern
//   unknown        0x168 bytes of the pad pattern
//   data           the resources' bytes, back to back
//   info table     per run of one type: the type, then per resource its id,
//                  its 1-based index entry, the name size (NUL included, 0
//                  when unnamed) and the name; two 0xFFFFFFFF words close
//                  every run; then a checksum over the table and a 0 word
#ifndef _RESOURCE_FORMAT_H
#define _RESOURCE_FORMAT_H

#include <SupportDefs.h>

#include <span>

namespace BPrivate::ResourceFormat {

constexpr uint32 kMagic = 0x444F1000;
constexpr uint32 kSwappedMagic = 0x00104F44;

constexpr uint32 kHeaderSize = 68;
constexpr uint32 kHeaderMagicOffset = 0;
constexpr uint32 kHeaderCountOffset = 4;
constexpr uint32 kHeaderIndexSectionOffset = 8;
constexpr uint32 kHeaderAdminSizeOffset = 12;

constexpr uint32 kIndexSectionOffset = kHeaderSize;
constexpr uint32 kIndexSectionAlignment = 0x600;
constexpr uint32 kIndexHeaderSize = 132;
// Word positions inside the index section header.
constexpr uint32 kIndexHeaderSectionOffset = 0;
constexpr uint32 kIndexHeaderSectionSize = 4;
constexpr uint32 kIndexHeaderUnknownOffset = 8;
constexpr uint32 kIndexHeaderUnknownSize = 12;
constexpr uint32 kIndexHeaderInfoTableOffset = 16;
constexpr uint32 kIndexHeaderInfoTableSize = 20;
constexpr uint32 kIndexHeaderUsedSize = 24;
constexpr uint32 kIndexEntrySize = 12;

constexpr uint32 kUnknownSectionSize = 0x168;

constexpr uint32 kInfoSeparator = 0xFFFFFFFF;
constexpr uint32 kInfoEntryFixedSize = 10; // id, index, name size
constexpr uint32 kInfoTableEndSize = 8;    // checksum, terminator

// Unused space repeats these three words; which one lies at a position is
// decided by the position itself, so the fill reads the same wherever a
// section ends.
constexpr uint32 kPadPattern[3] = {0xFFFFFFFF, 0x000003E9, 0x00000000};

constexpr uint32 pad_word(uint64 offset)
{
	return kPadPattern[(offset / 4) % 3];
}

constexpr uint32 index_section_size(uint32 count)
{
	uint32 used = kIndexHeaderSize + count * kIndexEntrySize;
	return (used + kIndexSectionAlignment - 1) / kIndexSectionAlignment * kIndexSectionAlignment;
}

// Sum of the bytes taken as big-endian 32-bit groups, whatever the block's
// byte order; a short final group is shifted in byte by byte.
constexpr uint32 info_table_checksum(std::span<const uint8> bytes)
{
	uint32 sum = 0;
	size_t whole = bytes.size() / 4 * 4;
	for (size_t i = 0; i < whole; i += 4) {
		sum += (uint32(bytes[i]) << 24) | (uint32(bytes[i + 1]) << 16) |
		       (uint32(bytes[i + 2]) << 8) | uint32(bytes[i + 3]);
	}
	uint32 rest = 0;
	for (size_t i = whole; i < bytes.size(); i++)
		rest = (rest << 8) + bytes[i];
	return sum + rest;
}

// Containers the block is found in.
constexpr uint8 kResourceFileMagic[4] = {'R', 'S', 0, 0};
constexpr uint32 kResourceFileBlockOffset = 4;

} // namespace BPrivate::ResourceFormat

#endif // _RESOURCE_FORMAT_H
