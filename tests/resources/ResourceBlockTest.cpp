// The resource block as the writer lays it out and the table reads it back.
#include <ResourceTable.h>
#include <ResourceWriter.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using BPrivate::ResourceEntry;
using BPrivate::ResourceTable;
using BPrivate::ResourceWriter;

namespace {

// The top byte is widened to uint32 before the shift, because shifting it as an int could reach
// the sign bit. The caller must make sure that four bytes exist at the offset.
uint32 le32(const std::vector<uint8>& bytes, size_t offset)
{
	return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
	       uint32(bytes[offset + 3]) << 24;
}

// A named string and an unnamed two-byte resource of another type.
ResourceWriter two_resources()
{
	ResourceWriter writer;
	EXPECT_EQ(writer.AddResource('CSTR', 1, "x", "ab", 3), B_OK);
	// This array is gone by the time the callers flatten the writer, so AddResource has to keep
	// its own copy of the bytes.
	const uint8 raw[] = {1, 2};
	EXPECT_EQ(writer.AddResource('BBMP', 7, nullptr, raw, sizeof(raw)), B_OK);
	return writer;
}

// Holds only for the block of two_resources(): its data starts at 0x7AC and takes 3 + 2 bytes, so
// the info table follows at 0x7B1.
constexpr size_t kInfoTableOffset = 0x7B1;

} // namespace

TEST(ResourceBlock, LaysOutHeaderIndexDataAndInfoTable)
{
	std::vector<uint8> block = two_resources().Flatten(false);

	// After the magic come the resource count, 2, the offset of the index section, 0x44, and the
	// admin size, 0x644, which is the header's 0x44 plus the index's 0x600.
	const uint8 header[] = {0x00, 0x10, 0x4F, 0x44, 0x02, 0, 0, 0, 0x44, 0, 0, 0, 0x44, 0x06, 0, 0};
	EXPECT_EQ(0, memcmp(block.data(), header, sizeof(header)));

	// The index section header: itself, the unknown section, the info table.
	EXPECT_EQ(le32(block, 0x44), 0x44u);
	EXPECT_EQ(le32(block, 0x48), 0x600u);
	// The sections follow each other without gaps: 0x644 + 0x168 = 0x7AC, where the resource data
	// begins.
	EXPECT_EQ(le32(block, 0x4C), 0x644u);
	EXPECT_EQ(le32(block, 0x50), 0x168u);
	EXPECT_EQ(le32(block, 0x54), kInfoTableOffset);
	EXPECT_EQ(le32(block, 0x58), 54u);
	// Three words repeat every twelve bytes, in step with the offset in the block and not with the
	// section. That is why the pattern goes on unbroken across the end of the index at 0x644.
	EXPECT_EQ(le32(block, 0x5C), 0x00000000u);
	EXPECT_EQ(le32(block, 0x60), 0xFFFFFFFFu);
	EXPECT_EQ(le32(block, 0x64), 0x000003E9u);

	// One entry per resource, then the fill pattern by position.
	EXPECT_EQ(le32(block, 0xC8), 0x7ACu);
	EXPECT_EQ(le32(block, 0xCC), 3u);
	EXPECT_EQ(le32(block, 0xD4), 0x7AFu);
	EXPECT_EQ(le32(block, 0xD8), 2u);
	EXPECT_EQ(le32(block, 0xE0), 0x00000000u);
	EXPECT_EQ(le32(block, 0xE4), 0xFFFFFFFFu);
	EXPECT_EQ(le32(block, 0xE8), 0x000003E9u);
	EXPECT_EQ(le32(block, 0x640), 0x000003E9u);
	EXPECT_EQ(le32(block, 0x644), 0x00000000u);
	EXPECT_EQ(le32(block, 0x7A8), 0x000003E9u);

	const uint8 data[] = {'a', 'b', 0, 1, 2};
	EXPECT_EQ(0, memcmp(block.data() + 0x7AC, data, sizeof(data)));

	// Each type opens with its code, here in little-endian order, and its run closes with eight
	// 0xFF bytes. A resource has its id, an index that counts from 1, the name length with its
	// NUL, and the name. An unnamed one has length 0 and no NUL. The checksum 0xAFA40D80 and a
	// zero word end the table.
	const uint8 infoTable[] = {
	    0x52, 0x54, 0x53, 0x43, 0x01, 0,    0,    0,    0x01, 0, 0, 0, 0x02, 0, 'x', 0, //
	    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                                 //
	    0x50, 0x4D, 0x42, 0x42, 0x07, 0,    0,    0,    0x02, 0, 0, 0, 0x00, 0,         //
	    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,                                 //
	    0x80, 0x0D, 0xA4, 0xAF, 0,    0,    0,    0};
	// Must be an ASSERT, since the comparison below reads up to the end of the table.
	ASSERT_EQ(block.size(), kInfoTableOffset + sizeof(infoTable));
	EXPECT_EQ(0, memcmp(block.data() + kInfoTableOffset, infoTable, sizeof(infoTable)));
}

TEST(ResourceBlock, ReadsBackInEitherByteOrder)
{
	for (bool bigEndian : {false, true}) {
		SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
		std::vector<uint8> block = two_resources().Flatten(bigEndian);
		ResourceTable table;
		ASSERT_EQ(table.Parse(block), B_OK);
		EXPECT_EQ(table.IsBigEndian(), bigEndian);
		ASSERT_EQ(table.Entries().size(), 2u);

		const ResourceEntry* named = table.Find('CSTR', "x");
		ASSERT_NE(named, nullptr);
		EXPECT_EQ(named->id, 1);
		// Offsets count from the start of the block, not of the data section. Reading up to the
		// NUL works because the stored three bytes include it.
		EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.data() + named->offset)), "ab");

		const ResourceEntry* unnamed = table.Find('BBMP', 7);
		ASSERT_NE(unnamed, nullptr);
		EXPECT_EQ(unnamed->name, "");
		EXPECT_EQ(unnamed->size, 2u);
		EXPECT_EQ(block[unnamed->offset + 1], 2);

		// Id 7 and the name "x" both exist, but under the other type; a lookup has to match the
		// type as well.
		EXPECT_EQ(table.Find('CSTR', 7), nullptr);
		EXPECT_EQ(table.Find('BBMP', "x"), nullptr);
	}
}

TEST(ResourceBlock, IndexGrowsInWholeSectionsAndTypesStayInOneRun)
{
	// 117 entries fill the first 0x600 bytes exactly; one more needs another.
	for (int32 count : {117, 118}) {
		SCOPED_TRACE(count);
		ResourceWriter writer;
		for (int32 id = 0; id < count; id++) {
			// The types alternate as they are added, so the writer has to regroup them to pass the
			// check for two runs.
			type_code type = id % 2 == 0 ? 'EVEN' : 'ODD ';
			ASSERT_EQ(writer.AddResource(type, id, nullptr, &id, sizeof(id)), B_OK);
		}
		std::vector<uint8> block = writer.Flatten(false);
		// Entries start at 0xC8, and (0x644 - 0xC8) / 12 is exactly 117. One more entry needs a
		// second 0x600 bytes, which moves the end to 0xC44.
		EXPECT_EQ(le32(block, 12), count == 117 ? 0x644u : 0xC44u);

		ResourceTable table;
		ASSERT_EQ(table.Parse(block), B_OK);
		ASSERT_EQ(table.Entries().size(), size_t(count));
		// Grouped by type in the order the types first came.
		const std::vector<ResourceEntry>& entries = table.Entries();
		EXPECT_EQ(entries.front().type, type_code('EVEN'));
		EXPECT_EQ(entries.back().type, type_code('ODD '));
		size_t runs = 1;
		// Counts the places where the type changes. Two runs mean that no type appears again after
		// another one has begun.
		for (size_t i = 1; i < entries.size(); i++)
			runs += entries[i].type != entries[i - 1].type;
		EXPECT_EQ(runs, 2u);
		// Id 115 is odd and exists for both counts. Its data is the id itself, which shows that
		// the entry still points to its own bytes after the regrouping.
		const ResourceEntry* last = table.Find('ODD ', 115);
		ASSERT_NE(last, nullptr);
		EXPECT_EQ(le32(block, last->offset), 115u);
	}
}

// Within a type both id and name must be unique, while another type may use the same ones. Null
// data with a size above 0 is refused too. The final count of 2 shows that a refused resource
// leaves nothing behind.
TEST(ResourceBlock, WriterRefusesAmbiguousResources)
{
	ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('BBMP', 1, "a", "x", 1), B_OK);
	EXPECT_EQ(writer.AddResource('BBMP', 1, "b", "x", 1), B_NAME_IN_USE);
	EXPECT_EQ(writer.AddResource('BBMP', 2, "a", "x", 1), B_NAME_IN_USE);
	EXPECT_EQ(writer.AddResource('CSTR', 1, "a", "x", 1), B_OK);
	EXPECT_EQ(writer.AddResource('BBMP', 3, "c", nullptr, 1), B_BAD_VALUE);
	EXPECT_EQ(writer.CountResources(), 2);
}

TEST(ResourceBlock, EmptyBlockHasNoResources)
{
	ResourceTable table;
	ASSERT_EQ(table.Parse(ResourceWriter().Flatten(false)), B_OK);
	EXPECT_TRUE(table.Entries().empty());
}

// Damage at one place of a valid little-endian block, each of which must be
// refused rather than read.
struct Damage
{
	const char* what;
	// Changes the block in place and reseals the info table itself where the checksum would
	// otherwise give the damage away first.
	std::function<void(std::vector<uint8>&)> apply;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the same namespace
// as Damage.
void PrintTo(const Damage& damage, std::ostream* stream)
{
	*stream << damage.what;
}

class ResourceBlockDamage : public testing::TestWithParam<Damage>
{
};

namespace {

// Writes little-endian, so it suits only blocks flattened with false.
void put32(std::vector<uint8>& bytes, size_t offset, uint32 value)
{
	for (size_t i = 0; i < 4; i++)
		bytes[offset + i] = uint8(value >> (8 * i));
}

// Rewrites the info table checksum so that only the intended fault remains.
void reseal(std::vector<uint8>& bytes)
{
	uint32 sum = 0;
	// The last eight bytes are the checksum and the zero word, and neither is part of the sum.
	size_t end = bytes.size() - 8;
	size_t i = kInfoTableOffset;
	// Words are summed in big-endian order, modulo 2^32, even though the block is little-endian.
	// The undamaged table has 46 bytes to sum: eleven words and two bytes left over.
	for (; i + 4 <= end; i += 4)
		sum += uint32(bytes[i]) << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3];
	// Leftover bytes form a number of their own without padding: the two 0xFF bytes at the end add
	// 0xFFFF.
	uint32 rest = 0;
	for (; i < end; i++)
		rest = (rest << 8) + bytes[i];
	put32(bytes, end, sum + rest);
}

} // namespace

TEST_P(ResourceBlockDamage, IsRefused)
{
	// The offsets in the damage list are fixed numbers that fit exactly this block, so a change to
	// two_resources() means adjusting them.
	std::vector<uint8> block = two_resources().Flatten(false);
	GetParam().apply(block);
	ResourceTable table;
	EXPECT_EQ(table.Parse(block), B_BAD_DATA);
	EXPECT_TRUE(table.Entries().empty());
}

// Faults in the header, index and final words need no reseal, as the checksum covers only the info
// table. Several values sit just past a limit: 118 resources where 117 fit, 3 where two entries
// exist, 55 bytes where 54 remain. An offset of 0xFFFFFFFF plus the size 3 would wrap to 2 in 32
// bits.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceBlockDamage,
    testing::Values(
        Damage{"unknown magic", [](auto& b) { b[0] = 0x01; }},
        Damage{"index section elsewhere", [](auto& b) { put32(b, 8, 0x48); }},
        Damage{"admin size not header plus index", [](auto& b) { put32(b, 12, 0x648); }},
        Damage{"more resources than the index holds", [](auto& b) { put32(b, 4, 118); }},
        Damage{"more resources than entries", [](auto& b) { put32(b, 4, 3); }},
        Damage{"data past the block", [](auto& b) { put32(b, 0xCC, 0x10000); }},
        Damage{"data offset wraps", [](auto& b) { put32(b, 0xC8, 0xFFFFFFFF); }},
        Damage{"info table past the block", [](auto& b) { put32(b, 0x58, 55); }},
        Damage{"info table smaller than its end", [](auto& b) { put32(b, 0x58, 7); }},
        Damage{"checksum off by one", [](auto& b) { b[b.size() - 8]++; }},
        Damage{"terminator not 0", [](auto& b) { b[b.size() - 1] = 1; }},
        Damage{"index 0",
               [](auto& b) {
	               // Indices count from 1, so 0 belongs to no resource.
	               put32(b, kInfoTableOffset + 8, 0);
	               reseal(b);
               }},
        Damage{"index past the count",
               [](auto& b) {
	               put32(b, kInfoTableOffset + 8, 3);
	               reseal(b);
               }},
        Damage{"one index described twice",
               [](auto& b) {
	               // This is the index of the second resource; with 1 both descriptions claim the
	               // first entry and none is left for the second.
	               put32(b, kInfoTableOffset + 32, 1);
	               reseal(b);
               }},
        Damage{"name without its NUL",
               [](auto& b) {
	               // Overwrites the NUL after "x", while the stored length of 2 still counts it.
	               b[kInfoTableOffset + 15] = 'y';
	               reseal(b);
               }},
        Damage{"name longer than the table",
               [](auto& b) {
	               // The low byte of the name length: 2 becomes 255, more than the whole table of
	               // 54 bytes.
	               b[kInfoTableOffset + 12] = 0xFF;
	               reseal(b);
               }},
        Damage{"run not closed",
               [](auto& b) {
	               // The last of the eight 0xFF bytes that close the final run, right before the
	               // checksum.
	               b[b.size() - 9] = 0;
	               reseal(b);
               }}),
    [](const testing::TestParamInfo<Damage>& info) {
	    // GoogleTest allows only letters, digits and underscores in these names, and each must be
	    // unique: "index 0" becomes "index_0".
	    std::string name = info.param.what;
	    for (char& c : name) {
		    if (!isalnum(static_cast<unsigned char>(c)))
			    c = '_';
	    }
	    return name;
    });

TEST(ResourceBlock, EveryTruncationIsRefused)
{
	std::vector<uint8> block = two_resources().Flatten(true);
	// Runs from the empty block to one that lacks only its last byte.
	for (size_t size = 0; size < block.size(); size++) {
		ResourceTable table;
		ASSERT_EQ(table.Parse(std::span(block.data(), size)), B_BAD_DATA) << size;
	}
}

TEST(ResourceBlock, AnyDamagedByteStaysInsideTheBlock)
{
	// Whatever one flipped byte does to the block, what is accepted lies
	// inside it; the sanitizers watch the reads on the way.
	std::vector<uint8> original = two_resources().Flatten(false);
	for (size_t position = 0; position < original.size(); position++) {
		std::vector<uint8> block = original;
		block[position] ^= 0xFF;
		ResourceTable table;
		// Acceptance is no failure here: the info table's checksum does not cover the resource
		// data, for example.
		if (table.Parse(block) != B_OK)
			continue;
		// The sum is made in 64 bits, so that a huge offset cannot wrap round and look small.
		for (const ResourceEntry& entry : table.Entries())
			ASSERT_LE(uint64(entry.offset) + entry.size, block.size()) << position;
	}
}
