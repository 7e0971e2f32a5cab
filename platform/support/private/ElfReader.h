// Internal to the platform: the one reader of ELF headers, for whatever
// trusts a file's layout (the resource block that follows it, the module
// the dynamic loader maps). Every table and extent it hands out lies inside
// the file; anything else is refused with a reason.
#ifndef _ELF_READER_H
#define _ELF_READER_H

#include <SupportDefs.h>

#include <string>
#include <vector>

class BPositionIO;

namespace BPrivate {

class ElfReader
{
public:
	static constexpr uint8 kClass32 = 1;
	static constexpr uint8 kClass64 = 2;
	static constexpr uint32 kSegmentNull = 0;   // PT_NULL
	static constexpr uint32 kSegmentNote = 4;   // PT_NOTE
	static constexpr uint32 kSectionNull = 0;   // SHT_NULL
	static constexpr uint32 kSectionNoBits = 8; // SHT_NOBITS

	struct Segment
	{
		uint32 type = kSegmentNull;
		uint64 offset = 0, fileSize = 0, alignment = 0;
	};

	struct Section
	{
		uint32 type = kSectionNull;
		uint64 offset = 0, size = 0;
	};

	// Reads the ELF header; InitCheck() says whether that worked.
	explicit ElfReader(BPositionIO* file);

	// B_OK, or B_BAD_DATA with Fault() saying why; B_NO_INIT without a file.
	status_t InitCheck() const { return mStatus; }
	// Why the last read refused the file, as words that follow its name
	// ("is cut short: a segment lies past its end"); empty when none did.
	const char* Fault() const { return mFault; }

	uint8 Class() const { return mClass; }
	bool IsBigEndian() const { return mBigEndian; }
	uint16 Type() const { return mType; }
	uint64 FileSize() const { return mFileSize; }
	uint64 HeaderSize() const;
	uint64 ProgramEntrySize() const { return mProgramEntrySize; }
	// As the header says; PN_XNUM until a read finds the real count.
	uint64 ProgramCount() const { return mProgramCount; }
	// Where each table ends, once read; 0 for an empty one, wherever it
	// points.
	uint64 ProgramTableEnd() const;
	uint64 SectionTableEnd() const;

	// The program headers, each segment's bytes inside the file (PT_NULL
	// entries are handed out but not checked: they describe nothing).
	[[nodiscard]] status_t ReadSegments(std::vector<Segment>* segments);
	// The section headers, each section's bytes inside the file (SHT_NULL
	// and SHT_NOBITS take none).
	[[nodiscard]] status_t ReadSections(std::vector<Section>* sections);
	// The text of the first note of owner and type in the PT_NOTE segments
	// of segments (as ReadSegments gave them), its terminating NUL left off:
	// B_NAME_NOT_FOUND when there is none, B_BAD_DATA for a note segment
	// whose notes run past it.
	[[nodiscard]] status_t ReadNote(const std::vector<Segment>& segments, const char* owner,
	                                uint32 type, std::string* text);

private:
	status_t _ReadHeader();
	// Counts too large for the header live in the first section header.
	status_t _ReadExtendedCounts();
	status_t _Refuse(const char* fault);
	status_t _FindNote(const std::vector<uint8>& notes, const char* owner, uint32 type,
	                   std::string* text);
	enum HeaderTable { kProgramHeaders, kSectionHeaders };
	// The whole program or section header table, after the checks both need.
	status_t _ReadHeaderTable(HeaderTable which, std::vector<uint8>* table);
	status_t _ReadTable(uint64 offset, uint64 entrySize, uint64 count, uint64 minimumEntrySize,
	                    const char* fault, std::vector<uint8>* bytes);
	uint64 _Word(const std::vector<uint8>& bytes, uint64 offset) const;
	uint64 _Integer(const std::vector<uint8>& bytes, uint64 offset, uint32 size) const;

	BPositionIO* mFile;
	status_t mStatus = B_NO_INIT;
	const char* mFault = "";
	uint64 mFileSize = 0;
	uint8 mClass = 0;
	bool mBigEndian = false;
	uint16 mType = 0;
	uint64 mProgramOffset = 0, mProgramEntrySize = 0, mProgramCount = 0;
	uint64 mSectionOffset = 0, mSectionEntrySize = 0, mSectionCount = 0;
	bool mExtendedCountsRead = false;
};

} // namespace BPrivate

#endif // _ELF_READER_H
