/*
 * Works out where a file's resource block lies or would be put, without reading the block itself.
 * Locate() tells empty files, stand-alone resource files and ELF files apart by their size and
 * first four bytes, and hands ELF files on to _LocateInElf(). That method picks the field
 * positions for the file's ELF class, loads both header tables, finds the furthest byte that
 * headers, tables, segments or sections reach, and aligns it. Reads at positions taken from
 * headers go through read_region(), which refuses a range outside the file before allocating
 * memory for it.
 */
#include "ExecutableLayout.h"

#include "EndianReader.h"
#include "ResourceFormat.h"

#include <DataIO.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace BPrivate {

namespace {

constexpr uint8 kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr size_t kElfIdentSize = 16;
constexpr size_t kElfClassIndex = 4;
constexpr size_t kElfDataIndex = 5;
constexpr uint8 kElfClass32 = 1;
constexpr uint8 kElfClass64 = 2;
constexpr uint8 kElfDataLittle = 1;
constexpr uint8 kElfDataBig = 2;

constexpr uint32 kSegmentNull = 0;        // PT_NULL
constexpr uint32 kSectionNull = 0;        // SHT_NULL
constexpr uint32 kSectionNoBits = 8;      // SHT_NOBITS
constexpr uint16 kExtendedCount = 0xFFFF; // PN_XNUM

constexpr uint64 kElf32MinimumAlignment = 32;
constexpr uint64 kElf64Alignment = 8;

// Field positions of the headers the layout depends on, per ELF class.
struct ElfClass
{
	uint8 id;
	uint32 headerSize;
	uint32 wordSize; // of offsets, sizes and alignments
	uint32 programTableOffset, sectionTableOffset;
	uint32 programEntrySize, programCount, sectionEntrySize, sectionCount;

	uint32 segmentSize;
	uint32 segmentType, segmentOffset, segmentFileSize, segmentAlign;

	uint32 sectionSize;
	uint32 sectionType, sectionOffset, sectionFileSize, sectionInfo;

	bool alignsToSegments;
};

// One row per class, in the field order of ElfClass, so a new field needs a value at the same
// place in both rows. For example, the program table offset is a 4-byte word at 28 in ELF32 and an
// 8-byte word at 32 in ELF64.
constexpr ElfClass kElfClasses[] = {
    {kElfClass32, 52, 4, 28, 32, 42, 44, 46, 48, 32, 0, 4, 16, 28, 40, 4, 16, 20, 28, true},
    {kElfClass64, 64, 8, 32, 40, 54, 56, 58, 60, 56, 0, 8, 32, 48, 64, 4, 24, 32, 44, false},
};

const ElfClass* find_elf_class(uint8 id)
{
	for (const ElfClass& elfClass : kElfClasses) {
		if (elfClass.id == id)
			return &elfClass;
	}
	return nullptr;
}

// Widens a word of either class to 64 bits, so the layout code below is written once for both. Any
// size other than 8 is read as 4 bytes.
bool read_word(const EndianReader& reader, uint64 offset, uint32 size, uint64* value)
{
	if (size == 8)
		return reader.Read64(offset, value);
	uint32 narrow;
	if (!reader.Read32(offset, &narrow))
		return false;
	*value = narrow;
	return true;
}

// Reads a region the headers point at; false when it is not inside the file.
bool read_region(BPositionIO* file, uint64 fileSize, uint64 offset, uint64 size,
                 std::vector<uint8>* bytes)
{
	// Subtracting after the first test cannot wrap, whereas offset + size could for huge header
	// values. In a 100-byte file, offset 90 with size 20 fails because 20 > 10.
	if (offset > fileSize || size > fileSize - offset)
		return false;
	bytes->resize(size);
	if (size == 0)
		return true;
	ssize_t read = file->ReadAt(static_cast<off_t>(offset), bytes->data(), size);
	return read >= 0 && static_cast<uint64>(read) == size;
}

// One table of headers, read whole; an empty one takes up no bytes, wherever
// its offset points.
struct HeaderTable
{
	std::vector<uint8> bytes;
	uint64 offset = 0;
	uint64 entrySize = 0;
	uint64 count = 0;

	// Meaningful only after read_table() succeeded, since its checks keep this sum within the
	// file.
	uint64 End() const { return count == 0 ? 0 : offset + entrySize * count; }
};

bool read_table(BPositionIO* file, uint64 fileSize, uint64 offset, uint64 entrySize, uint64 count,
                uint32 minimumEntrySize, HeaderTable* table)
{
	table->offset = offset;
	table->entrySize = entrySize;
	table->count = count;
	if (count == 0)
		return true;
	// The order of the tests matters. The minimum is above zero for both classes, so the division
	// is valid, and the division in turn keeps entrySize * count from overflowing. Entries larger
	// than the minimum are accepted, so callers must step by entrySize, not by the size in
	// ElfClass.
	return entrySize >= minimumEntrySize && count <= fileSize / entrySize &&
	       read_region(file, fileSize, offset, entrySize * count, &table->bytes);
}

// Alignments are powers of two (0 and 1 meaning none); anything else is not
// a layout a linker wrote.
bool align_up(uint64 value, uint64 alignment, uint64* aligned)
{
	if (alignment <= 1) {
		*aligned = value;
		return true;
	}
	if ((alignment & (alignment - 1)) != 0)
		return false;
	// The outer modulo adds nothing to a value that is already aligned. For alignment 32, 1000
	// leaves a remainder of 8 and gains 24 to give 1024, while 1024 stays as it is.
	return !__builtin_add_overflow(value, (alignment - value % alignment) % alignment, aligned);
}

} // namespace

status_t ExecutableLayout::Locate(BPositionIO* file, ResourceLocation* location)
{
	if (file == nullptr || location == nullptr)
		return B_BAD_VALUE;

	*location = ResourceLocation();
	off_t size;
	status_t status = file->GetSize(&size);
	if (status != B_OK)
		return status;
	location->fileSize = size;
	// Offset 4 lies past a file size of 0, which marks the block as absent, and leaves room for
	// the four magic bytes.
	if (size == 0) {
		location->offset = ResourceFormat::kResourceFileBlockOffset;
		return B_OK;
	}

	uint8 magic[4];
	// A file of one to three bytes ends here as a short read.
	if (file->ReadAt(0, magic, sizeof(magic)) != static_cast<ssize_t>(sizeof(magic)))
		return B_BAD_DATA;
	if (memcmp(magic, ResourceFormat::kResourceFileMagic, sizeof(magic)) == 0) {
		location->container = ResourceContainer::kResourceFile;
		location->dataEnd = ResourceFormat::kResourceFileBlockOffset;
		location->offset = ResourceFormat::kResourceFileBlockOffset;
		return B_OK;
	}
	if (memcmp(magic, kElfMagic, sizeof(magic)) == 0)
		return _LocateInElf(file, location);
	return B_BAD_DATA;
}

// Needs the fileSize that Locate() has stored. The remaining fields are set only at the very end,
// so a refused file keeps their defaults.
status_t ExecutableLayout::_LocateInElf(BPositionIO* file, ResourceLocation* location)
{
	uint64 fileSize = static_cast<uint64>(location->fileSize);
	std::vector<uint8> ident;
	if (!read_region(file, fileSize, 0, kElfIdentSize, &ident))
		return B_BAD_DATA;
	const ElfClass* elfClass = find_elf_class(ident[kElfClassIndex]);
	uint8 byteOrder = ident[kElfDataIndex];
	if (elfClass == nullptr || (byteOrder != kElfDataLittle && byteOrder != kElfDataBig))
		return B_BAD_DATA;
	bool bigEndian = byteOrder == kElfDataBig;

	std::vector<uint8> headerBytes;
	if (!read_region(file, fileSize, 0, elfClass->headerSize, &headerBytes))
		return B_BAD_DATA;
	EndianReader header(headerBytes, bigEndian);
	uint64 programOffset = 0, sectionOffset = 0;
	uint16 programEntrySize = 0, programCount = 0, sectionEntrySize = 0, sectionCount = 0;
	// These results go unchecked because headerBytes holds exactly headerSize bytes and every
	// header field position in kElfClasses lies inside them.
	read_word(header, elfClass->programTableOffset, elfClass->wordSize, &programOffset);
	read_word(header, elfClass->sectionTableOffset, elfClass->wordSize, &sectionOffset);
	header.Read16(elfClass->programEntrySize, &programEntrySize);
	header.Read16(elfClass->programCount, &programCount);
	header.Read16(elfClass->sectionEntrySize, &sectionEntrySize);
	header.Read16(elfClass->sectionCount, &sectionCount);

	// Counts too large for the header live in the first section header.
	uint64 realSectionCount = sectionCount;
	uint64 realProgramCount = programCount;
	// The section count is then in that header's size field and the program header count in its
	// info field. A file with 70000 sections stores 0 in the ELF header and 70000 in the first
	// section's size.
	if (sectionOffset != 0 && (sectionCount == 0 || programCount == kExtendedCount)) {
		HeaderTable first;
		if (!read_table(file, fileSize, sectionOffset, sectionEntrySize, 1, elfClass->sectionSize,
		                &first))
			return B_BAD_DATA;
		EndianReader firstSection(first.bytes, bigEndian);
		if (sectionCount == 0)
			read_word(firstSection, elfClass->sectionFileSize, elfClass->wordSize,
			          &realSectionCount);
		if (programCount == kExtendedCount) {
			uint32 info = 0;
			firstSection.Read32(elfClass->sectionInfo, &info);
			realProgramCount = info;
		}
	}
	// Offset 0 means there is no section table, so a count left in the header is ignored instead
	// of being read from the start of the file.
	if (sectionOffset == 0)
		realSectionCount = 0;

	HeaderTable segments, sections;
	if (!read_table(file, fileSize, programOffset, programEntrySize, realProgramCount,
	                elfClass->segmentSize, &segments) ||
	    !read_table(file, fileSize, sectionOffset, sectionEntrySize, realSectionCount,
	                elfClass->sectionSize, &sections))
		return B_BAD_DATA;

	// The ELF header is the lower bound, for a file with neither table.
	uint64 end = elfClass->headerSize;
	end = std::max(end, segments.End());
	end = std::max(end, sections.End());

	// Every extent is checked against the file, so the sums cannot overflow.
	uint64 largestAlignment = 0;
	EndianReader segmentReader(segments.bytes, bigEndian);
	for (uint64 i = 0; i < segments.count; i++) {
		uint64 base = i * segments.entrySize;
		uint32 type = kSegmentNull;
		uint64 offset = 0, size = 0, alignment = 0;
		segmentReader.Read32(base + elfClass->segmentType, &type);
		read_word(segmentReader, base + elfClass->segmentOffset, elfClass->wordSize, &offset);
		read_word(segmentReader, base + elfClass->segmentFileSize, elfClass->wordSize, &size);
		read_word(segmentReader, base + elfClass->segmentAlign, elfClass->wordSize, &alignment);
		// Skipped before the range check, because the other fields of a null entry carry no
		// meaning and must not get the file refused.
		if (type == kSegmentNull)
			continue;
		if (offset > fileSize || size > fileSize - offset)
			return B_BAD_DATA;
		end = std::max(end, offset + size);
		largestAlignment = std::max(largestAlignment, alignment);
	}

	EndianReader sectionReader(sections.bytes, bigEndian);
	for (uint64 i = 0; i < sections.count; i++) {
		uint64 base = i * sections.entrySize;
		uint32 type = kSectionNull;
		uint64 offset = 0, size = 0;
		sectionReader.Read32(base + elfClass->sectionType, &type);
		read_word(sectionReader, base + elfClass->sectionOffset, elfClass->wordSize, &offset);
		read_word(sectionReader, base + elfClass->sectionFileSize, elfClass->wordSize, &size);
		// A no-bits section such as .bss has a size in memory but takes up no file bytes, so
		// counting it would push the end too far or refuse a good file.
		if (type == kSectionNull || type == kSectionNoBits)
			continue;
		if (offset > fileSize || size > fileSize - offset)
			return B_BAD_DATA;
		end = std::max(end, offset + size);
	}

	// With an end of 1000, an ELF32 file whose largest alignment is 4096 gets offset 4096, and one
	// with alignment 4 gets 1024 through the minimum of 32. ELF64 ignores segment alignments and
	// stays at 1000, a multiple of 8.
	uint64 alignment = elfClass->alignsToSegments
	                       ? std::max(largestAlignment, kElf32MinimumAlignment)
	                       : kElf64Alignment;
	uint64 offset;
	// The limit keeps the value representable in the signed off_t. The offset may lie past the end
	// of the file, which means that no block is there yet.
	if (!align_up(end, alignment, &offset) || offset > uint64(INT64_MAX))
		return B_BAD_DATA;

	location->container = ResourceContainer::kElf;
	location->bigEndian = bigEndian;
	location->dataEnd = static_cast<off_t>(end);
	location->offset = static_cast<off_t>(offset);
	return B_OK;
}

} // namespace BPrivate
