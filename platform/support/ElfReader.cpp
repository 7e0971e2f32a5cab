/*
 * Decodes ELF headers of either class and byte order into segments, sections and note text. The
 * constructor checks the identification and the file header and keeps the result in mStatus,
 * without which the later reads do nothing. ReadSegments and ReadSections first settle the entry
 * counts, then load the whole table and decode it through _Word and _Integer, whose width and byte
 * order come from mClass and mBigEndian. ReadNote works on segments the caller got earlier from
 * ReadSegments. Offsets and sizes from the file are checked against mFileSize before they are
 * read, and refusals go through _Refuse, which records the reason.
 */
#include "ElfReader.h"

#include "DataIO.h"
#include "EndianReader.h"

#include <cstring>

namespace BPrivate {

namespace {

constexpr uint8 kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr uint64 kElfIdentSize = 16;
constexpr uint64 kElfClassIndex = 4;
constexpr uint64 kElfDataIndex = 5;
constexpr uint8 kElfDataLittle = 1;
constexpr uint8 kElfDataBig = 2;
constexpr uint64 kTypeOffset = 16;
constexpr uint16 kExtendedCount = 0xFFFF; // PN_XNUM

// Field positions of the headers, per ELF class.
struct ElfLayout
{
	uint8 id;
	uint32 headerSize;
	uint32 wordSize; // of offsets, sizes and alignments
	uint32 programTableOffset, sectionTableOffset;
	uint32 programEntrySize, programCount, sectionEntrySize, sectionCount;

	// The least a program header entry may measure. A file may use larger entries, since the
	// readers step by the size its header gives.
	uint32 segmentSize;
	uint32 segmentType, segmentOffset, segmentFileSize, segmentAlign;

	uint32 sectionSize;
	uint32 sectionType, sectionOffset, sectionFileSize, sectionInfo;
};

// The values follow the member order of ElfLayout, so a new member needs its value at the same
// place in both rows. In the 64-bit row, for instance, the program table's offset is read at byte
// 32 of the file header and a segment's file size at byte 32 of its entry.
constexpr ElfLayout kElfLayouts[] = {
    {ElfReader::kClass32, 52, 4, 28, 32, 42, 44, 46, 48, 32, 0, 4, 16, 28, 40, 4, 16, 20, 28},
    {ElfReader::kClass64, 64, 8, 32, 40, 54, 56, 58, 60, 56, 0, 8, 32, 48, 64, 4, 24, 32, 44},
};

const ElfLayout* find_layout(uint8 id)
{
	for (const ElfLayout& layout : kElfLayouts) {
		if (layout.id == id)
			return &layout;
	}
	return nullptr;
}

// Compares by subtraction because offset + size could wrap around. With a file of 100 bytes,
// offset 90 and size 20 fail as 20 > 10, while offset 100 with size 0 passes.
bool lies_inside(uint64 offset, uint64 size, uint64 fileSize)
{
	return offset <= fileSize && size <= fileSize - offset;
}

// Reads [offset, offset + size), which the caller has checked lies inside
// the file.
bool read_region(BPositionIO* file, uint64 offset, uint64 size, std::vector<uint8>* bytes)
{
	bytes->resize(size);
	if (size == 0)
		return true;
	// A short read counts as a failure, so callers never decode bytes that were not filled in.
	const ssize_t read = file->ReadAt(static_cast<off_t>(offset), bytes->data(), size);
	return read >= 0 && static_cast<uint64>(read) == size;
}

} // namespace

ElfReader::ElfReader(BPositionIO* file) : mFile(file)
{
	// Without a file mStatus stays B_NO_INIT, which every later read returns before it touches
	// mFile.
	if (mFile != nullptr)
		mStatus = _ReadHeader();
}

uint64 ElfReader::HeaderSize() const
{
	// mClass is 0 until a known class has been recognised, and no layout has that id, so the size
	// is then 0.
	const ElfLayout* layout = find_layout(mClass);
	return layout != nullptr ? layout->headerSize : 0;
}

uint64 ElfReader::ProgramTableEnd() const
{
	return mProgramCount == 0 ? 0 : mProgramOffset + mProgramEntrySize * mProgramCount;
}

uint64 ElfReader::SectionTableEnd() const
{
	return mSectionCount == 0 ? 0 : mSectionOffset + mSectionEntrySize * mSectionCount;
}

status_t ElfReader::ReadSegments(std::vector<Segment>* segments)
{
	segments->clear();
	std::vector<uint8> table;
	if (const status_t status = _ReadHeaderTable(kProgramHeaders, &table); status != B_OK)
		return status;
	// The table read succeeded, so the header was accepted and mClass has a layout; the pointer
	// cannot be null here.
	const ElfLayout& layout = *find_layout(mClass);
	for (uint64 i = 0; i < mProgramCount; i++) {
		const uint64 base = i * mProgramEntrySize;
		Segment segment;
		segment.type = static_cast<uint32>(_Integer(table, base + layout.segmentType, 4));
		segment.offset = _Word(table, base + layout.segmentOffset);
		segment.fileSize = _Word(table, base + layout.segmentFileSize);
		segment.alignment = _Word(table, base + layout.segmentAlign);
		// A refusal here leaves mStatus alone and the entries decoded so far in segments, so the
		// caller must go by the returned status and not by the vector.
		if (segment.type != kSegmentNull &&
		    !lies_inside(segment.offset, segment.fileSize, mFileSize))
			return _Refuse("is cut short: a segment lies past its end");
		segments->push_back(segment);
	}
	return B_OK;
}

status_t ElfReader::ReadSections(std::vector<Section>* sections)
{
	sections->clear();
	std::vector<uint8> table;
	if (const status_t status = _ReadHeaderTable(kSectionHeaders, &table); status != B_OK)
		return status;
	const ElfLayout& layout = *find_layout(mClass);
	for (uint64 i = 0; i < mSectionCount; i++) {
		const uint64 base = i * mSectionEntrySize;
		Section section;
		section.type = static_cast<uint32>(_Integer(table, base + layout.sectionType, 4));
		section.offset = _Word(table, base + layout.sectionOffset);
		section.size = _Word(table, base + layout.sectionFileSize);
		// SHT_NOBITS sections state a size that occupies no file space, so checking it would
		// refuse sound files.
		const bool takesBytes = section.type != kSectionNull && section.type != kSectionNoBits;
		if (takesBytes && !lies_inside(section.offset, section.size, mFileSize))
			return _Refuse("is cut short: a section lies past its end");
		sections->push_back(section);
	}
	return B_OK;
}

status_t ElfReader::ReadNote(const std::vector<Segment>& segments, const char* owner, uint32 type,
                             std::string* text)
{
	if (mStatus != B_OK)
		return mStatus;
	for (const Segment& segment : segments) {
		if (segment.type != kSegmentNote)
			continue;
		std::vector<uint8> notes;
		// The segments come from the caller, so their extents are checked again before a buffer of
		// that size is allocated.
		if (!lies_inside(segment.offset, segment.fileSize, mFileSize) ||
		    !read_region(mFile, segment.offset, segment.fileSize, &notes))
			return _Refuse("cannot be read");
		const status_t status = _FindNote(notes, owner, type, text);
		// Only a segment without a match lets the search go on; a malformed one ends it, even if a
		// later segment holds the note.
		if (status != B_NAME_NOT_FOUND)
			return status;
	}
	return B_NAME_NOT_FOUND;
}

status_t ElfReader::_FindNote(const std::vector<uint8>& notes, const char* owner, uint32 type,
                              std::string* text)
{
	// Each note: name size, text size and type, then the name and the text,
	// each padded to four bytes.
	constexpr uint64 kNoteHeaderSize = 12;
	constexpr uint64 kNoteAlignment = 4;
	// Rounds up to a multiple of four: 8 stays 8 and 9 becomes 12. The sizes are 32-bit values
	// held in 64 bits, so the sum cannot wrap.
	const auto padded = [](uint64 size) {
		return (size + kNoteAlignment - 1) & ~(kNoteAlignment - 1);
	};
	const std::string wanted(owner);
	uint64 offset = 0;
	while (offset < notes.size()) {
		if (!lies_inside(offset, kNoteHeaderSize, notes.size()))
			return _Refuse("has a note that runs past its segment");
		const uint64 nameSize = _Integer(notes, offset, 4);
		const uint64 textSize = _Integer(notes, offset + 4, 4);
		const uint64 noteType = _Integer(notes, offset + 8, 4);
		const uint64 nameOffset = offset + kNoteHeaderSize;
		// For a note at offset 0 with the eight-byte name "Calidra" and its NUL, the name starts
		// at 12 and the text at 20.
		const uint64 textOffset = nameOffset + padded(nameSize);
		// The text is checked without its padding, so the last note of a segment may end right
		// after its text.
		if (!lies_inside(nameOffset, padded(nameSize), notes.size()) ||
		    !lies_inside(textOffset, textSize, notes.size()))
			return _Refuse("has a note that runs past its segment");
		// The stored size counts the terminating NUL, which is dropped here; a size of 0 must not
		// be decremented, as it would wrap.
		const std::string name(reinterpret_cast<const char*>(notes.data() + nameOffset),
		                       nameSize > 0 ? nameSize - 1 : 0);
		if (noteType == type && nameSize == wanted.size() + 1 && name == wanted) {
			const char* start = reinterpret_cast<const char*>(notes.data() + textOffset);
			// Stops at the first NUL but never beyond textSize, so a text without a terminator is
			// taken whole.
			text->assign(start, strnlen(start, textSize));
			return B_OK;
		}
		// With missing final padding this lands past the end, which simply ends the loop.
		offset = textOffset + padded(textSize);
	}
	return B_NAME_NOT_FOUND;
}

status_t ElfReader::_ReadHeader()
{
	off_t size;
	const status_t status = mFile->GetSize(&size);
	if (status != B_OK)
		return status;
	mFileSize = static_cast<uint64>(size);

	// The identification is read on its own first, because its class byte decides how long the
	// full header is.
	std::vector<uint8> ident;
	if (mFileSize < kElfIdentSize || !read_region(mFile, 0, kElfIdentSize, &ident))
		return _Refuse("is too short for an ELF header");
	if (std::memcmp(ident.data(), kElfMagic, sizeof(kElfMagic)) != 0)
		return _Refuse("is not an ELF file");
	const ElfLayout* layout = find_layout(ident[kElfClassIndex]);
	const uint8 byteOrder = ident[kElfDataIndex];
	if (layout == nullptr || (byteOrder != kElfDataLittle && byteOrder != kElfDataBig))
		return _Refuse("is an ELF file of an unknown class or byte order");
	// Both must be set before the fields below are decoded, since _Word and _Integer depend on
	// them.
	mClass = layout->id;
	mBigEndian = byteOrder == kElfDataBig;

	std::vector<uint8> header;
	if (mFileSize < layout->headerSize || !read_region(mFile, 0, layout->headerSize, &header))
		return _Refuse("is too short for an ELF header");
	mType = static_cast<uint16>(_Integer(header, kTypeOffset, 2));
	mProgramOffset = _Word(header, layout->programTableOffset);
	mSectionOffset = _Word(header, layout->sectionTableOffset);
	mProgramEntrySize = _Integer(header, layout->programEntrySize, 2);
	mProgramCount = _Integer(header, layout->programCount, 2);
	mSectionEntrySize = _Integer(header, layout->sectionEntrySize, 2);
	mSectionCount = _Integer(header, layout->sectionCount, 2);
	// Offset 0 means there is no section table, whatever the count says. Clearing the count also
	// keeps _ReadExtendedCounts from looking for a first section header.
	if (mSectionOffset == 0)
		mSectionCount = 0;
	return B_OK;
}

status_t ElfReader::_ReadHeaderTable(HeaderTable which, std::vector<uint8>* table)
{
	if (mStatus != B_OK)
		return mStatus;
	// The counts may live in the first section header, so they are known only now.
	if (const status_t status = _ReadExtendedCounts(); status != B_OK)
		return status;
	const ElfLayout& layout = *find_layout(mClass);
	if (which == kProgramHeaders)
		return _ReadTable(mProgramOffset, mProgramEntrySize, mProgramCount, layout.segmentSize,
		                  "is cut short: its program headers lie past its end", table);
	return _ReadTable(mSectionOffset, mSectionEntrySize, mSectionCount, layout.sectionSize,
	                  "is cut short: its section headers lie past its end", table);
}

status_t ElfReader::_ReadExtendedCounts()
{
	// A section count of 0 beside a real table offset, or a program count of PN_XNUM, marks a
	// count that did not fit its 16-bit field.
	const bool extendedSections = mSectionOffset != 0 && mSectionCount == 0;
	const bool extendedPrograms = mSectionOffset != 0 && mProgramCount == kExtendedCount;
	if (mExtendedCountsRead || (!extendedSections && !extendedPrograms))
		return B_OK;
	const ElfLayout& layout = *find_layout(mClass);
	std::vector<uint8> first;
	const status_t status =
	    _ReadTable(mSectionOffset, mSectionEntrySize, 1, layout.sectionSize,
	               "is cut short: its section headers lie past its end", &first);
	if (status != B_OK)
		return status;
	if (extendedSections)
		mSectionCount = _Word(first, layout.sectionFileSize);
	if (extendedPrograms)
		mProgramCount = _Integer(first, layout.sectionInfo, 4);
	// The true counts may again be 0 or 0xFFFF, so the values alone cannot show that they were
	// already replaced. After a failure the flag stays false and the next call tries again.
	mExtendedCountsRead = true;
	return B_OK;
}

// Keeps the pointer and not a copy, so fault must outlive the reader; the callers pass string
// literals. It does not change mStatus.
status_t ElfReader::_Refuse(const char* fault)
{
	mFault = fault;
	return B_BAD_DATA;
}

status_t ElfReader::_ReadTable(uint64 offset, uint64 entrySize, uint64 count,
                               uint64 minimumEntrySize, const char* fault,
                               std::vector<uint8>* bytes)
{
	bytes->clear();
	if (count == 0)
		return B_OK;
	// This also rules out an entry size of 0 before the division below.
	if (entrySize < minimumEntrySize)
		return _Refuse("has headers smaller than their class has");
	// The count is checked first, so the table's size cannot overflow.
	if (count > mFileSize / entrySize || !lies_inside(offset, entrySize * count, mFileSize))
		return _Refuse(fault);
	if (!read_region(mFile, offset, entrySize * count, bytes))
		return _Refuse("cannot be read");
	return B_OK;
}

// Reads 4 or 8 bytes by class, and needs mClass set to a known one.
uint64 ElfReader::_Word(const std::vector<uint8>& bytes, uint64 offset) const
{
	return _Integer(bytes, offset, find_layout(mClass)->wordSize);
}

// Takes a size of 2, 4 or 8; anything but 2 and 4 is read as 8. The bytes 01 00 give 1 in
// little-endian order and 256 in big-endian.
uint64 ElfReader::_Integer(const std::vector<uint8>& bytes, uint64 offset, uint32 size) const
{
	// Every offset handed here lies inside a table of at least its entry
	// size; a short one reads as 0 all the same.
	const EndianReader reader(bytes, mBigEndian);
	uint64 value = 0;
	uint16 narrow16 = 0;
	uint32 narrow32 = 0;
	switch (size) {
	case 2:
		return reader.Read16(offset, &narrow16) ? narrow16 : 0;
	case 4:
		return reader.Read32(offset, &narrow32) ? narrow32 : 0;
	default:
		return reader.Read64(offset, &value) ? value : 0;
	}
}

} // namespace BPrivate
