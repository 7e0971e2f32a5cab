// The ELF reader's notes, on a small ELF64 file made here: a header, one
// PT_NOTE segment and the notes it covers, whose sizes the cases bend.
#include <DataIO.h>
#include <ElfReader.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using BPrivate::ElfReader;

constexpr uint64 kHeaderSize = 64;
constexpr uint64 kSegmentSize = 56;
// The notes start right behind the one program header, at 64 + 56 = 120.
constexpr uint64 kNotesOffset = kHeaderSize + kSegmentSize;

// Stores the low size bytes of value in little-endian order, growing the vector with zeros when
// the field ends past it; it never shrinks it. For example, 3 in 2 bytes becomes 03 00.
void put(std::vector<uint8>* bytes, uint64 offset, uint64 value, size_t size)
{
	if (bytes->size() < offset + size)
		bytes->resize(offset + size);
	for (size_t i = 0; i < size; i++)
		(*bytes)[offset + i] = static_cast<uint8>(value >> (8 * i));
}

// A note as a linker lays it out: sizes and type, then the padded name and
// text; textSize may claim more than the text has.
std::vector<uint8> note(const std::string& owner, uint32 type, const std::string& text,
                        uint32 textSize)
{
	std::vector<uint8> bytes;
	// The name's size counts its terminating NUL but not the padding: "GNU" gives 4.
	put(&bytes, 0, owner.size() + 1, 4);
	put(&bytes, 4, textSize, 4);
	put(&bytes, 8, type, 4);
	bytes.insert(bytes.end(), owner.begin(), owner.end());
	// The 1 is for the NUL, the 3 rounds up to a multiple of four. With "Calidra", 12 + 7 = 19
	// bytes become 20; the zeros added are both NUL and padding.
	bytes.resize((bytes.size() + 1 + 3) & ~size_t(3));
	bytes.insert(bytes.end(), text.begin(), text.end());
	bytes.resize((bytes.size() + 1 + 3) & ~size_t(3));
	return bytes;
}

std::vector<uint8> elf_with_notes(const std::vector<uint8>& notes)
{
	// After the magic come the 64-bit class, little-endian data and the version.
	std::vector<uint8> bytes = {0x7F, 'E', 'L', 'F', 2, 1, 1};
	put(&bytes, 16, 3, 2); // ET_DYN
	put(&bytes, 32, kHeaderSize, 8);
	put(&bytes, 54, kSegmentSize, 2);
	put(&bytes, 56, 1, 2);
	put(&bytes, kHeaderSize, ElfReader::kSegmentNote, 4);
	put(&bytes, kHeaderSize + 8, kNotesOffset, 8);
	put(&bytes, kHeaderSize + 32, notes.size(), 8);
	// The last field put ends at 104, so the header is filled up to 120, where its offset says the
	// notes begin.
	bytes.resize(kNotesOffset);
	bytes.insert(bytes.end(), notes.begin(), notes.end());
	return bytes;
}

TEST(ElfReaderNotes, TheNoteOfItsOwnerAndTypeIsFoundAndNoneIsReadPastItsSegment)
{
	// 9 is the eight characters of the text and its NUL.
	std::vector<uint8> twoNotes = note("GNU", 3, "build id", 9);
	const std::vector<uint8> stamp = note("Calidra", 1, "gcc, no sanitizer", 18);
	twoNotes.insert(twoNotes.end(), stamp.begin(), stamp.end());

	// The 4096 overruns a segment of 24 bytes; the last case's 8 bytes end before the 12 that a
	// note's sizes and type take.
	const struct
	{
		const char* name;
		std::vector<uint8> notes;
		status_t status;
		const char* text;
	} cases[] = {
	    {"after another owner's note", twoNotes, B_OK, "gcc, no sanitizer"},
	    {"of another type", note("Calidra", 2, "gcc", 4), B_NAME_NOT_FOUND, ""},
	    {"of an owner whose name only starts alike", note("Calidra2", 1, "gcc", 4),
	     B_NAME_NOT_FOUND, ""},
	    {"whose text claims more than its segment", note("Calidra", 1, "gcc", 4096), B_BAD_DATA,
	     ""},
	    {"cut inside its sizes", std::vector<uint8>(8, 0), B_BAD_DATA, ""},
	};
	for (const auto& entry : cases) {
		SCOPED_TRACE(entry.name);
		const std::vector<uint8> bytes = elf_with_notes(entry.notes);
		BMemoryIO file(bytes.data(), bytes.size());
		ElfReader elf(&file);
		ASSERT_EQ(elf.InitCheck(), B_OK) << elf.Fault();
		std::vector<ElfReader::Segment> segments;
		ASSERT_EQ(elf.ReadSegments(&segments), B_OK) << elf.Fault();
		std::string text;
		// A failed read must leave text empty, as the next check expects.
		EXPECT_EQ(elf.ReadNote(segments, "Calidra", 1, &text), entry.status);
		EXPECT_EQ(text, entry.text);
		if (entry.status == B_BAD_DATA) {
			EXPECT_STREQ(elf.Fault(), "has a note that runs past its segment");
		}
	}
}

} // namespace
