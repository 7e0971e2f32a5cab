// Where resources go in an ELF file, and the writer that puts them there.
#include "ElfImage.h"

#include <DataIO.h>
#include <ExecutableLayout.h>
#include <ResourceTable.h>
#include <ResourceWriter.h>

#include <gtest/gtest.h>

#include <cstring>

using BPrivate::ExecutableLayout;
using BPrivate::ResourceContainer;
using BPrivate::ResourceLocation;
using BPrivate::ResourceTable;
using BPrivate::ResourceWriter;

namespace {

constexpr uint32 kLoad = 1;     // PT_LOAD
constexpr uint32 kNull = 0;     // PT_NULL, SHT_NULL
constexpr uint32 kProgBits = 1; // SHT_PROGBITS
constexpr uint32 kNoBits = 8;   // SHT_NOBITS

// Wraps the bytes in a read-only BMemoryIO, which does not copy them, so they need to outlive only
// this call. An empty vector becomes a file of size 0.
status_t locate(const std::vector<uint8>& bytes, ResourceLocation* location)
{
	BMemoryIO file(bytes.data(), bytes.size());
	return ExecutableLayout::Locate(&file, location);
}

// One image and the two positions expected from it.
struct Placement
{
	const char* what;
	ElfImage image;
	// Where the content described by the headers ends, which can be before the end of the file. In
	// the third case the section table ends last, at 0x211 + 2 * 40 = 0x261, although the file
	// runs on to 0x300.
	off_t dataEnd;
	// dataEnd rounded up to the alignment for the class. ELF64 uses 8 whatever the segments ask
	// for, so 0x3B3 becomes 0x3B8 despite an alignment of 0x1000. ELF32 uses the largest segment
	// alignment but at least 32, so 0x261 becomes 0x280.
	off_t offset;
};

// As a linker writes them: sections, then the section table at the end.
const Placement kPlacements[] = {
    {"ELF64: after the section table, aligned to 8",
     {true,
      false,
      {{kLoad, 0, 0x1F3, 0x1000}},
      {{kNull, 0, 0}, {kProgBits, 0x100, 0x1F0}, {kNoBits, 0x2F0, 0x5000}},
      0x2F3,
      0x3B3},
     0x3B3,
     0x3B8},
    {"ELF32: aligned to the largest segment alignment; null segments do not count",
     {false,
      true,
      {{kLoad, 0, 0x200, 0x1000}, {kLoad, 0x200, 0x10, 4}, {kNull, 0x9000, 0x9000, 0x10000}},
      {{kNull, 0, 0}, {kProgBits, 0x94, 0x16C}},
      0x210,
      0x260},
     0x260,
     0x1000},
    {"ELF32: aligned to at least 32",
     {false,
      false,
      {{kLoad, 0, 0x200, 4}},
      {{kNull, 0, 0}, {kProgBits, 0x54, 0x1AC}},
      0x211,
      0x300},
     0x261,
     0x280},
    {"ELF64: a segment reaching furthest",
     {true, true, {{kLoad, 0, 0x500, 8}}, {{kNull, 0, 0}, {kProgBits, 0x78, 0x10}}, 0x100, 0x505},
     0x500,
     0x500},
    {"ELF64: a section count kept in the first section",
     {true,
      false,
      {},
      {{kNull, 0, 0}, {kProgBits, 0x40, 0x10}, {kProgBits, 0x50, 0x10}},
      0x60,
      0x120,
      true},
     0x120,
     0x120},
};

} // namespace

TEST(ExecutableLayout, FindsWhereResourcesStart)
{
	for (const Placement& placement : kPlacements) {
		SCOPED_TRACE(placement.what);
		ResourceLocation location;
		ASSERT_EQ(locate(placement.image.Bytes(), &location), B_OK);
		EXPECT_EQ(location.container, ResourceContainer::kElf);
		EXPECT_EQ(location.bigEndian, placement.image.bigEndian);
		EXPECT_EQ(location.dataEnd, placement.dataEnd);
		EXPECT_EQ(location.offset, placement.offset);
	}
}

TEST(ExecutableLayout, AnEmptyTableTakesNoRoomWhereverItPoints)
{
	// The section table ends at 0x60 + 2 * 64 = 0xE0, which is also the file size and already a
	// multiple of 8, so both expected positions are the same.
	ElfImage image{true, false, {}, {{kNull, 0, 0}, {kProgBits, 0x40, 0x20}}, 0x60, 0xE0};
	std::vector<uint8> bytes = image.Bytes();
	// The program-header table offset, with no program headers.
	std::fill(bytes.begin() + 32, bytes.begin() + 40, 0xFF);
	ResourceLocation location;
	ASSERT_EQ(locate(bytes, &location), B_OK);
	EXPECT_EQ(location.dataEnd, 0xE0);
	EXPECT_EQ(location.offset, 0xE0);
}

TEST(ExecutableLayout, KnowsResourceFilesAndEmptyFiles)
{
	const std::vector<uint8> resourceFile = {'R', 'S', 0, 0, 1, 2, 3};
	ResourceLocation location;
	ASSERT_EQ(locate(resourceFile, &location), B_OK);
	EXPECT_EQ(location.container, ResourceContainer::kResourceFile);
	EXPECT_EQ(location.offset, 4);

	ASSERT_EQ(locate({}, &location), B_OK);
	EXPECT_EQ(location.container, ResourceContainer::kEmpty);
	// An empty file gets no exact offset here; resources just must not start before its end.
	EXPECT_GE(location.offset, location.fileSize);
}

TEST(ExecutableLayout, RefusesWhatIsNoWholeContainer)
{
	// Starts from an image that is accepted in size: its section table ends at 0x100 + 64 = 0x140,
	// within the 0x180 bytes. Each change then breaks one thing, and the limits are missed by a
	// single byte.
	auto elf = [](auto change) {
		ElfImage image{true, false, {{kLoad, 0, 0x100, 8}}, {{kNull, 0, 0}}, 0x100, 0x180};
		change(image);
		return image.Bytes();
	};
	struct Case
	{
		const char* what;
		std::vector<uint8> bytes;
	};
	std::vector<uint8> badClass = elf([](ElfImage&) {});
	badClass[4] = 3;
	std::vector<uint8> badOrder = elf([](ElfImage&) {});
	badOrder[5] = 0;
	// 40 bytes keep the identification intact but are fewer than the 64 of an ELF64 header.
	std::vector<uint8> truncated = elf([](ElfImage&) {});
	truncated.resize(40);
	const Case cases[] = {
	    {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
	    {"three bytes", {0x7F, 'E', 'L'}},
	    {"an unknown ELF class", badClass},
	    {"an unknown byte order", badOrder},
	    {"a header cut short", truncated},
	    {"a segment past the end", elf([](ElfImage& i) { i.segments[0].fileSize = 0x181; })},
	    {"a section past the end", elf([](ElfImage& i) {
		     // The second section header makes the table end at exactly 0x180, which still fits,
		     // so the failure comes from the section's own end, 0x100 + 0x81 = 0x181.
		     i.sections.push_back({kProgBits, 0x100, 0x81});
	     })},
	    {"a section table past the end", elf([](ElfImage& i) { i.sectionTableOffset = 0x141; })},
	    {"an alignment that is no power of two", elf([](ElfImage& i) {
		     // Switched to ELF32 because segment alignment does not affect the placement in ELF64.
		     i.is64 = false;
		     i.segments[0].alignment = 48;
	     })},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		ResourceLocation location;
		EXPECT_EQ(locate(test.bytes, &location), B_BAD_DATA);
	}
}

TEST(ResourceWriter, AppendsToAnElfAndReplacesWhatItAppendedBefore)
{
	// Taken by index, so the offsets 0x261 and 0x280 below depend on the order of kPlacements. The
	// byte order does not move them.
	ElfImage image = kPlacements[2].image;
	image.bigEndian = true;
	const std::vector<uint8> original = image.Bytes();
	BMallocIO file;
	ASSERT_EQ(file.WriteAt(0, original.data(), original.size()), ssize_t(original.size()));

	ResourceWriter first;
	ASSERT_EQ(first.AddResource('CSTR', 1, "first", "one", 4), B_OK);
	ASSERT_EQ(first.AddResource('CSTR', 2, "second", "two", 4), B_OK);
	ASSERT_EQ(first.WriteTo(&file), B_OK);

	// The second writer must find the same start as the first, which works because the position
	// comes from the ELF headers and not from the length of the file, by now changed.
	ResourceWriter second;
	ASSERT_EQ(second.AddResource('CSTR', 3, "third", "three", 6), B_OK);
	ASSERT_EQ(second.WriteTo(&file), B_OK);

	// Fetched after the last write, since a BMallocIO may move its buffer when it grows.
	const uint8* bytes = static_cast<const uint8*>(file.Buffer());
	ASSERT_GT(file.BufferLength(), 0x280u);
	EXPECT_EQ(0, memcmp(bytes, original.data(), 0x261));
	// The image had 0xAB in this gap, so zeros show that the writer clears the padding up to the
	// aligned start.
	for (size_t i = 0x261; i < 0x280; i++)
		ASSERT_EQ(bytes[i], 0) << i;
	const uint8 bigEndianMagic[] = {0x44, 0x4F, 0x10, 0x00};
	EXPECT_EQ(0, memcmp(bytes + 0x280, bigEndianMagic, 4));

	// The exact length shows that nothing of the old tail or of the first, two-entry block is left
	// behind the new one.
	std::vector<uint8> block = second.Flatten(true);
	ASSERT_EQ(file.BufferLength(), 0x280 + block.size());
	ResourceTable table;
	ASSERT_EQ(table.Parse(std::span(bytes + 0x280, block.size())), B_OK);
	ASSERT_EQ(table.Entries().size(), 1u);
	EXPECT_EQ(table.Entries()[0].name, "third");
}

TEST(ResourceWriter, MakesAStandAloneResourceFileOfAnEmptyOne)
{
	BMallocIO file;
	ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('CSTR', 1, "name", "value", 6), B_OK);
	ASSERT_EQ(writer.WriteTo(&file), B_OK);

	const uint8* bytes = static_cast<const uint8*>(file.Buffer());
	// Four bytes of file header, then the same magic number as in the ELF test but in
	// little-endian order. The table is therefore parsed from offset 4.
	const uint8 start[] = {'R', 'S', 0, 0, 0x00, 0x10, 0x4F, 0x44};
	ASSERT_GE(file.BufferLength(), sizeof(start));
	EXPECT_EQ(0, memcmp(bytes, start, sizeof(start)));
	ResourceTable table;
	ASSERT_EQ(table.Parse(std::span(bytes + 4, file.BufferLength() - 4)), B_OK);
	EXPECT_NE(table.Find('CSTR', "name"), nullptr);
}

TEST(ResourceWriter, LeavesAFileOfAnotherKindAlone)
{
	const char text[] = "not an executable";
	BMallocIO file;
	ASSERT_EQ(file.WriteAt(0, text, sizeof(text)), ssize_t(sizeof(text)));
	ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('CSTR', 1, "name", "value", 6), B_OK);
	// The refusal has to come before the first write, as the length and the bytes are compared
	// with the original afterwards.
	EXPECT_EQ(writer.WriteTo(&file), B_BAD_DATA);
	ASSERT_EQ(file.BufferLength(), sizeof(text));
	EXPECT_EQ(0, memcmp(file.Buffer(), text, sizeof(text)));
}
