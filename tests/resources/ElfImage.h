// Small synthetic ELF files: the headers the resource layout reads, with
// the program-header table right after the ELF header and the rest of the
// file filled with 0xAB, so that any byte the writer must keep is visible.
#ifndef _ELF_IMAGE_H
#define _ELF_IMAGE_H

#include <SupportDefs.h>

#include <algorithm>
#include <iterator>
#include <vector>

struct ElfSegment
{
	uint32 type;
	uint64 offset, fileSize, alignment;
};

struct ElfSection
{
	uint32 type;
	uint64 offset, size;
};

struct ElfImage
{
	bool is64 = true;
	bool bigEndian = false;
	std::vector<ElfSegment> segments;
	std::vector<ElfSection> sections;
	uint64 sectionTableOffset = 0;
	uint64 fileSize = 0;
	// The section count goes into the first section's size, the header says 0.
	bool extendedSectionCount = false;

	std::vector<uint8> Bytes() const
	{
		std::vector<uint8> bytes(fileSize, 0xAB);
		const uint8 ident[] = {0x7F, 'E', 'L', 'F', uint8(is64 ? 2 : 1), uint8(bigEndian ? 2 : 1),
		                       1,    0};
		std::copy(std::begin(ident), std::end(ident), bytes.begin());
		std::fill(bytes.begin() + 8, bytes.begin() + 16, 0);

		uint64 headerSize = is64 ? 64 : 52;
		uint64 segmentSize = is64 ? 56 : 32;
		uint64 sectionSize = is64 ? 64 : 40;
		size_t word = is64 ? 8 : 4;
		_Put(bytes, is64 ? 32 : 28, headerSize, word);
		_Put(bytes, is64 ? 40 : 32, sectionTableOffset, word);
		_Put(bytes, is64 ? 54 : 42, segmentSize, 2);
		_Put(bytes, is64 ? 56 : 44, segments.size(), 2);
		_Put(bytes, is64 ? 58 : 46, sectionSize, 2);
		_Put(bytes, is64 ? 60 : 48, extendedSectionCount ? 0 : sections.size(), 2);

		for (size_t i = 0; i < segments.size(); i++) {
			uint64 base = headerSize + i * segmentSize;
			const ElfSegment& segment = segments[i];
			_Put(bytes, base, segment.type, 4);
			_Put(bytes, base + (is64 ? 8 : 4), segment.offset, word);
			_Put(bytes, base + (is64 ? 32 : 16), segment.fileSize, word);
			_Put(bytes, base + (is64 ? 48 : 28), segment.alignment, word);
		}
		for (size_t i = 0; i < sections.size(); i++) {
			uint64 base = sectionTableOffset + i * sectionSize;
			const ElfSection& section = sections[i];
			uint64 size = extendedSectionCount && i == 0 ? sections.size() : section.size;
			_Put(bytes, base + 4, section.type, 4);
			_Put(bytes, base + (is64 ? 24 : 16), section.offset, word);
			_Put(bytes, base + (is64 ? 32 : 20), size, word);
		}
		return bytes;
	}

private:
	void _Put(std::vector<uint8>& bytes, uint64 offset, uint64 value, size_t size) const
	{
		if (offset + size > bytes.size())
			return;
		for (size_t i = 0; i < size; i++) {
			size_t shift = 8 * (bigEndian ? size - 1 - i : i);
			bytes[offset + i] = static_cast<uint8>(value >> shift);
		}
	}
};

#endif // _ELF_IMAGE_H
