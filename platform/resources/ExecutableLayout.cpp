/*
 * Works out the offset at which a file's resource block belongs. Locate() resets the result, takes
 * the file size and picks the container by the first four bytes; an ELF file goes on to
 * _LocateInElf(), which finds the furthest claimed byte and rounds it up. No step looks for the
 * block itself, so B_OK does not mean that one is there.
 */
#include "ExecutableLayout.h"

#include "ResourceFormat.h"

#include <DataIO.h>
#include <ElfReader.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace BPrivate {

namespace {

constexpr uint8 kElfMagic[4] = {0x7F, 'E', 'L', 'F'};

constexpr uint64 kElf32MinimumAlignment = 32;
constexpr uint64 kElf64Alignment = 8;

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
	// The outer modulo leaves an aligned value alone: at 32, 100 gains 28 and becomes 128, while
	// 96 gains 32 % 32 = 0.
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
	// The container stays kEmpty and dataEnd 0; the offset leaves room for the four magic bytes.
	if (size == 0) {
		location->offset = ResourceFormat::kResourceFileBlockOffset;
		return B_OK;
	}

	uint8 magic[4];
	// A file of one to three bytes ends here, as its read comes up short.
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

status_t ExecutableLayout::_LocateInElf(BPositionIO* file, ResourceLocation* location)
{
	ElfReader elf(file);
	std::vector<ElfReader::Segment> segments;
	std::vector<ElfReader::Section> sections;
	if (elf.InitCheck() != B_OK || elf.ReadSegments(&segments) != B_OK ||
	    elf.ReadSections(&sections) != B_OK)
		return B_BAD_DATA;

	// The reader checked every extent against the file: the sums cannot
	// overflow.
	uint64 end = std::max({elf.HeaderSize(), elf.ProgramTableEnd(), elf.SectionTableEnd()});
	uint64 largestAlignment = 0;
	for (const ElfReader::Segment& segment : segments) {
		if (segment.type == ElfReader::kSegmentNull)
			continue;
		end = std::max(end, segment.offset + segment.fileSize);
		largestAlignment = std::max(largestAlignment, segment.alignment);
	}
	for (const ElfReader::Section& section : sections) {
		// A no-bits section takes no space in the file, so its size must not move the end.
		if (section.type == ElfReader::kSectionNull || section.type == ElfReader::kSectionNoBits)
			continue;
		end = std::max(end, section.offset + section.size);
	}

	// With an end of 5000 and a largest alignment of 4096, ELF32 gives 8192, ELF64 stays at 5000.
	uint64 alignment = elf.Class() == ElfReader::kClass32
	                       ? std::max(largestAlignment, kElf32MinimumAlignment)
	                       : kElf64Alignment;
	uint64 offset;
	// The offset is never below end, so this bound covers both casts to off_t.
	if (!align_up(end, alignment, &offset) || offset > uint64(INT64_MAX))
		return B_BAD_DATA;

	location->container = ResourceContainer::kElf;
	location->bigEndian = elf.IsBigEndian();
	location->dataEnd = static_cast<off_t>(end);
	location->offset = static_cast<off_t>(offset);
	return B_OK;
}

} // namespace BPrivate
