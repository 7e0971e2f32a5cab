/*
 * Collects resources in memory and writes them as one block into a file. AddResource() checks and
 * copies each resource, Flatten() lays them out in the order _InTypeRuns() gives, and WriteTo()
 * asks ExecutableLayout where the block belongs and puts it there. A block already in the file is
 * replaced, not merged.
 */
#include "ResourceWriter.h"

#include "EndianWriter.h"
#include "ExecutableLayout.h"
#include "ResourceFormat.h"

#include <DataIO.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace BPrivate {

using namespace ResourceFormat;

namespace {

// The 16 bytes are the four words Flatten() writes first, which leaves 13 words of padding.
constexpr uint32 kHeaderPadWords = (kHeaderSize - 16) / 4;
// More zeros than this before the block means a segment alignment no real
// executable has; refusing it keeps a damaged file from growing huge.
constexpr off_t kMaximumAlignmentPadding = 1 << 20;

// Writes whole words, so it stops exactly at end only if the size and end are both multiples of 4.
// The writer must have started at the beginning of the block, as the pattern depends on the
// position in it.
void fill_with_pad_pattern(EndianWriter& writer, size_t end)
{
	while (writer.Size() < end)
		writer.Write32(pad_word(writer.Size()));
}

} // namespace

status_t ResourceWriter::AddResource(type_code type, int32 id, const char* name, const void* data,
                                     size_t size)
{
	// The format stores data sizes in 32 bits and name sizes, with the NUL, in 16, so the longest
	// name has 65534 characters.
	if ((data == nullptr && size > 0) || size > UINT32_MAX ||
	    (name != nullptr && strlen(name) + 1 > UINT16_MAX))
		return B_BAD_VALUE;
	for (const Resource& resource : mResources) {
		if (resource.type != type)
			continue;
		// Ids and names are each unique within a type, while unnamed resources never clash by
		// name.
		if (resource.id == id || (name != nullptr && resource.named && resource.name == name))
			return B_NAME_IN_USE;
	}

	const uint8* bytes = static_cast<const uint8*>(data);
	mResources.push_back(Resource{type, id, name != nullptr ? name : "", name != nullptr,
	                              std::vector<uint8>(bytes, bytes + size)});
	return B_OK;
}

std::vector<const ResourceWriter::Resource*> ResourceWriter::_InTypeRuns() const
{
	// The info table describes one run per type; keeping the index in the
	// same order lets both be written in one pass.
	std::vector<const Resource*> ordered;
	for (const Resource& resource : mResources)
		ordered.push_back(&resource);
	std::vector<type_code> typeOrder;
	for (const Resource& resource : mResources) {
		if (std::find(typeOrder.begin(), typeOrder.end(), resource.type) == typeOrder.end())
			typeOrder.push_back(resource.type);
	}
	// Ranks a type by its first appearance. The stable sort keeps insertion order within a type,
	// so types A, B, A come out as first A, second A, B.
	auto rank = [&](const Resource* resource) {
		return std::find(typeOrder.begin(), typeOrder.end(), resource->type) - typeOrder.begin();
	};
	std::stable_sort(ordered.begin(), ordered.end(),
	                 [&](const Resource* a, const Resource* b) { return rank(a) < rank(b); });
	return ordered;
}

// For one resource the index section is rounded up from 144 to 1536 bytes, so adminSize is 68 +
// 1536 = 1604 and the data starts at 1604 + 360 = 1964.
std::vector<uint8> ResourceWriter::Flatten(bool bigEndian) const
{
	std::vector<const Resource*> ordered = _InTypeRuns();
	uint32 count = static_cast<uint32>(ordered.size());
	uint32 adminSize = kIndexSectionOffset + index_section_size(count);

	EndianWriter writer(bigEndian);
	writer.Write32(kMagic);
	writer.Write32(count);
	writer.Write32(kIndexSectionOffset);
	writer.Write32(adminSize);
	for (uint32 i = 0; i < kHeaderPadWords; i++)
		writer.Write32(0);

	writer.Write32(kIndexSectionOffset);
	writer.Write32(index_section_size(count));
	writer.Write32(adminSize);
	writer.Write32(kUnknownSectionSize);
	// The info table's offset and size depend on the data and names still to come, so two zero
	// words hold their place until Patch32() fills them in.
	size_t infoPlace = writer.Size();
	writer.Write32(0);
	writer.Write32(0);
	fill_with_pad_pattern(writer, kIndexSectionOffset + kIndexHeaderSize);

	uint32 dataOffset = adminSize + kUnknownSectionSize;
	for (const Resource* resource : ordered) {
		writer.Write32(dataOffset);
		writer.Write32(static_cast<uint32>(resource->data.size()));
		writer.Write32(0);
		dataOffset += static_cast<uint32>(resource->data.size());
	}
	fill_with_pad_pattern(writer, adminSize);
	fill_with_pad_pattern(writer, adminSize + kUnknownSectionSize);

	for (const Resource* resource : ordered)
		writer.WriteBytes(resource->data.data(), resource->data.size());

	size_t infoOffset = writer.Size();
	for (size_t i = 0; i < ordered.size(); i++) {
		const Resource* resource = ordered[i];
		if (i == 0 || ordered[i - 1]->type != resource->type)
			writer.Write32(resource->type);
		writer.Write32(static_cast<uint32>(resource->id));
		// The index is 1-based and matches the entries above only because both loops walk the same
		// ordered list.
		writer.Write32(static_cast<uint32>(i + 1));
		uint16 nameSize = resource->named ? static_cast<uint16>(resource->name.size() + 1) : 0;
		writer.Write16(nameSize);
		writer.WriteBytes(resource->name.c_str(), nameSize);
		if (i + 1 == ordered.size() || ordered[i + 1]->type != resource->type) {
			writer.Write32(kInfoSeparator);
			writer.Write32(kInfoSeparator);
		}
	}
	std::span<const uint8> table(writer.Bytes().data() + infoOffset, writer.Size() - infoOffset);
	// The checksum is computed before Write32() appends, which matters because growing the buffer
	// may move the bytes that table points at.
	writer.Write32(info_table_checksum(table));
	writer.Write32(0);

	writer.Patch32(infoPlace, static_cast<uint32>(infoOffset));
	// The size includes the checksum and the zero word, so even a table without resources has size
	// 8.
	writer.Patch32(infoPlace + 4, static_cast<uint32>(writer.Size() - infoOffset));
	return std::move(writer.Bytes());
}

status_t ResourceWriter::WriteTo(BPositionIO* file) const
{
	ResourceLocation location;
	status_t status = ExecutableLayout::Locate(file, &location);
	if (status != B_OK)
		return status;

	// An ELF file dictates the byte order; otherwise the host's own is used.
	bool bigEndian = location.container == ResourceContainer::kElf
	                     ? location.bigEndian
	                     : std::endian::native == std::endian::big;
	std::vector<uint8> block = Flatten(bigEndian);

	std::vector<uint8> bytes;
	off_t start = location.dataEnd;
	if (location.container == ResourceContainer::kElf) {
		if (location.offset - location.dataEnd > kMaximumAlignmentPadding)
			return B_BAD_DATA;
		// Zeros up to the aligned start keep the executable's own bytes intact.
		bytes.assign(static_cast<size_t>(location.offset - location.dataEnd), 0);
	} else {
		// Empty and resource files are written from the start, magic included.
		start = 0;
		bytes.assign(std::begin(kResourceFileMagic), std::end(kResourceFileMagic));
	}
	bytes.insert(bytes.end(), block.begin(), block.end());

	ssize_t written = file->WriteAt(start, bytes.data(), bytes.size());
	if (written < 0)
		return static_cast<status_t>(written);
	if (static_cast<size_t>(written) != bytes.size())
		return B_IO_ERROR;
	// Cuts off what remains of a longer old block. For an ELF file with data end 1000 and offset
	// 1024, the new size is 1000 + 24 zeros + the block.
	return file->SetSize(start + static_cast<off_t>(bytes.size()));
}

} // namespace BPrivate
