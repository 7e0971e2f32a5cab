// A file's bytes as the resources kit reads them: where the container keeps
// its resource block, then the block's table. Nothing may read past the
// input, a refused block leaves the table empty, every accepted entry lies
// inside its block, and BResources reading the same bytes as a file agrees
// with both and hands back exactly the stored bytes.
//
// The input is also parsed whole as a bare block, so the table parser is
// reached without first having to grow a container around it.
#include "MemoryFile.h"

#include <DataIO.h>
#include <ExecutableLayout.h>
#include <File.h>
#include <ResourceFormat.h>
#include <ResourceTable.h>
#include <Resources.h>

#include <cstring>
#include <span>
#include <string>

using BPrivate::ExecutableLayout;
using BPrivate::ResourceContainer;
using BPrivate::ResourceEntry;
using BPrivate::ResourceLocation;
using BPrivate::ResourceTable;
namespace ResourceFormat = BPrivate::ResourceFormat;

namespace {

void check(bool condition)
{
	if (!condition)
		abort();
}

void check_location(const ResourceLocation& location, std::span<const uint8> file)
{
	check(location.fileSize == static_cast<off_t>(file.size()));
	switch (location.container) {
	case ResourceContainer::kEmpty:
		check(file.empty());
		break;
	case ResourceContainer::kResourceFile:
		check(file.size() >= sizeof(ResourceFormat::kResourceFileMagic) &&
		      memcmp(file.data(), ResourceFormat::kResourceFileMagic,
		             sizeof(ResourceFormat::kResourceFileMagic)) == 0 &&
		      location.offset == ResourceFormat::kResourceFileBlockOffset);
		break;
	case ResourceContainer::kElf:
		// The ELF's own bytes are all inside the file; the block may
		// start past its end only when there is none.
		check(location.dataEnd > 0 && location.dataEnd <= location.fileSize &&
		      location.offset >= location.dataEnd);
		break;
	}
}

status_t parse_and_check(std::span<const uint8> block, ResourceTable* table)
{
	const status_t status = table->Parse(block);
	if (status != B_OK) {
		check(table->Entries().empty() && !table->IsBigEndian());
		return status;
	}
	for (const ResourceEntry& entry : table->Entries()) {
		check(entry.offset <= block.size() && entry.size <= block.size() - entry.offset);
		check(entry.name.find('\0') == std::string::npos);
		const ResourceEntry* byId = table->Find(entry.type, entry.id);
		check(byId != nullptr && byId->type == entry.type && byId->id == entry.id);
		if (!entry.name.empty()) {
			const ResourceEntry* byName = table->Find(entry.type, entry.name.c_str());
			check(byName != nullptr && byName->type == entry.type && byName->name == entry.name);
		}
	}
	return B_OK;
}

// The resources as a file yields them: the same entries in the same order,
// each resource's bytes exactly those at its place in the input.
void check_resources(BResources& resources, const ResourceTable& table,
                     std::span<const uint8> block)
{
	const std::vector<ResourceEntry>& entries = table.Entries();
	for (size_t i = 0; i < entries.size(); i++) {
		type_code type = 0;
		int32 id = 0;
		const char* name = nullptr;
		size_t length = 0;
		check(resources.GetResourceInfo(static_cast<int32>(i), &type, &id, &name, &length));
		check(type == entries[i].type && id == entries[i].id && name == entries[i].name &&
		      length == entries[i].size);

		const ResourceEntry* first = table.Find(type, id);
		size_t size = 0;
		const void* data = resources.LoadResource(type, id, &size);
		check(data != nullptr && size == first->size &&
		      memcmp(data, block.data() + first->offset, size) == 0);
	}
	check(!resources.GetResourceInfo(static_cast<int32>(entries.size()), nullptr, nullptr, nullptr,
	                                 nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	const std::span<const uint8> input(data, size);
	ResourceTable bare;
	parse_and_check(input, &bare);

	BMemoryIO stream(data, size);
	ResourceLocation location;
	status_t expected = ExecutableLayout::Locate(&stream, &location);
	ResourceTable table;
	std::span<const uint8> block;
	if (expected == B_OK) {
		check_location(location, input);
		if (location.offset < location.fileSize) {
			block = input.subspan(static_cast<size_t>(location.offset));
			expected = parse_and_check(block, &table);
		}
	}

	static MemoryFile file;
	file.Rewrite(data, size);
	BFile opened(file.Path(), B_READ_ONLY);
	check(opened.InitCheck() == B_OK);
	BResources resources(&opened);
	check(resources.InitCheck() == expected);
	if (expected == B_OK)
		check_resources(resources, table, block);
	return 0;
}
