// Writes the seed inputs of the resource fuzz targets from the glyph
// resources the build makes, so the seeds hold real archives:
//
//   resource_fuzz_seeds GLYPHS OUTDIR
//
// OUTDIR/block gets resource files in both byte orders, an ELF64 and an
// ELF32 carrying a block, and an empty file; OUTDIR/bitmap gets flattened
// bitmap archives: a glyph, one of the oldest kind and one with padded rows.
#include <Bitmap.h>
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <ResourceWriter.h>
#include <Resources.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using BPrivate::ResourceWriter;

namespace {

constexpr type_code kBitmapType = 'BBMP';
constexpr int32 kGlyphsUsed = 2;
constexpr type_code kStringType = 'CSTR';
constexpr char kStatusText[] = "enabled";

// ELF header fields the resource locator reads (offsets per class).
constexpr uint8 kElfIdent[] = {0x7F, 'E', 'L', 'F'};
constexpr size_t kElfClassIndex = 4, kElfDataIndex = 5, kElfVersionIndex = 6;
constexpr uint8 kElfClass32 = 1, kElfClass64 = 2, kElfLittle = 1, kElfBig = 2;
constexpr size_t kElf64HeaderSize = 64, kElf32HeaderSize = 52, kElf32SegmentSize = 32;
constexpr uint32 kSegmentLoad = 1;
constexpr uint32 kSegmentAlignment = 64;

// Owns copies of a resource's name and bytes, so it outlives the BResources it was read from.
struct Glyph
{
	std::string name;
	std::vector<char> archive;
};

// Fills a buffer of fixed size in one byte order. Bytes start at zero, so a header field that is
// never put reads as 0. Put does not grow the buffer or check bounds: offset + size must stay
// within the size given at construction.
class ByteWriter
{
public:
	ByteWriter(size_t size, bool bigEndian) : mBytes(size, 0), mBigEndian(bigEndian) {}

	void Put(size_t offset, uint64 value, size_t size)
	{
		for (size_t i = 0; i < size; i++) {
			// The shift picks which byte of the value lands at position i. Putting 1 in two bytes
			// gives 00 01 in big-endian order (shifts 1, then 0) and 01 00 in little-endian order.
			size_t shift = mBigEndian ? size - 1 - i : i;
			mBytes[offset + i] = static_cast<uint8>(value >> (8 * shift));
		}
	}

	std::vector<uint8>& Bytes() { return mBytes; }

private:
	std::vector<uint8> mBytes;
	bool mBigEndian;
};

// Starts a header whose data byte agrees with the order the returned writer uses for later fields.
// The size must cover at least the seven bytes up to the version.
ByteWriter elf_ident(size_t size, uint8 elfClass, bool bigEndian)
{
	ByteWriter writer(size, bigEndian);
	std::vector<uint8>& bytes = writer.Bytes();
	std::copy(std::begin(kElfIdent), std::end(kElfIdent), bytes.begin());
	bytes[kElfClassIndex] = elfClass;
	bytes[kElfDataIndex] = bigEndian ? kElfBig : kElfLittle;
	bytes[kElfVersionIndex] = 1;
	return writer;
}

// A header with neither segments nor sections: the block follows it.
std::vector<uint8> bare_elf64()
{
	ByteWriter writer = elf_ident(kElf64HeaderSize, kElfClass64, false);
	writer.Put(52, kElf64HeaderSize, 2); // e_ehsize
	return writer.Bytes();
}

// One loadable segment over the headers, aligned wider than the minimum.
std::vector<uint8> elf32_with_segment()
{
	// The program header directly follows the ELF header, so the file is 52 + 32 = 84 bytes. The
	// segment's file offset stays 0, which makes its size of 84 span both headers.
	const size_t size = kElf32HeaderSize + kElf32SegmentSize;
	ByteWriter writer = elf_ident(size, kElfClass32, true);
	writer.Put(28, kElf32HeaderSize, 4);  // e_phoff
	writer.Put(40, kElf32HeaderSize, 2);  // e_ehsize
	writer.Put(42, kElf32SegmentSize, 2); // e_phentsize
	writer.Put(44, 1, 2);                 // e_phnum
	writer.Put(kElf32HeaderSize + 0, kSegmentLoad, 4);
	writer.Put(kElf32HeaderSize + 16, size, 4); // p_filesz
	// This is the segment's alignment. 84 is not a multiple of 64; the next multiple is 128.
	writer.Put(kElf32HeaderSize + 28, kSegmentAlignment, 4);
	return writer.Bytes();
}

// Succeeds only when the file has at least kGlyphsUsed bitmaps. On failure the vector may already
// hold the first one.
bool read_glyphs(const char* path, std::vector<Glyph>* glyphs)
{
	BFile file(path, B_READ_ONLY);
	BResources resources(&file);
	if (resources.InitCheck() != B_OK)
		return false;
	int32 id = 0;
	const char* name = nullptr;
	size_t size = 0;
	for (int32 i = 0; i < kGlyphsUsed; i++) {
		// The index only finds the resource; its id is what loads it.
		if (!resources.GetResourceInfo(kBitmapType, i, &id, &name, &size))
			return false;
		const char* data = static_cast<const char*>(resources.LoadResource(kBitmapType, id, &size));
		// The loaded data belongs to the local BResources and goes away on return, hence the copy.
		glyphs->push_back({name, std::vector<char>(data, data + size)});
	}
	return true;
}

// An existing file is replaced. A size of 0 leaves an empty file, which is how the "empty" seed is
// made with a null pointer.
bool write_file(const std::filesystem::path& path, const void* data, size_t size)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
	// A failed open leaves the stream in its failed state, so the write does nothing and this
	// gives false.
	return static_cast<bool>(out);
}

bool write_file(const std::filesystem::path& path, const BMallocIO& io)
{
	return write_file(path, io.Buffer(), io.BufferLength());
}

bool write_archive(const std::filesystem::path& path, const BMessage& archive)
{
	std::vector<char> bytes(static_cast<size_t>(archive.FlattenedSize()));
	return archive.Flatten(bytes.data(), static_cast<ssize_t>(bytes.size())) == B_OK &&
	       write_file(path, bytes.data(), bytes.size());
}

// One writer feeds every container, so the seeds differ in their wrapping and byte order but carry
// the same resources.
bool write_blocks(const std::filesystem::path& directory, const std::vector<Glyph>& glyphs)
{
	ResourceWriter writer;
	// Ids are handed out anew from 1, whatever the glyph file used. The text below can also take
	// id 1 because a resource is identified by type and id together.
	int32 id = 1;
	for (const Glyph& glyph : glyphs) {
		if (writer.AddResource(kBitmapType, id++, glyph.name.c_str(), glyph.archive.data(),
		                       glyph.archive.size()) != B_OK)
			return false;
	}
	// sizeof counts the terminating null, so 8 bytes are stored. The null name adds a resource
	// without a name.
	if (writer.AddResource(kStringType, 1, nullptr, kStatusText, sizeof(kStatusText)) != B_OK)
		return false;

	BMallocIO resourceFile, elf64, elf32;
	const std::vector<uint8> elf64Header = bare_elf64();
	const std::vector<uint8> elf32Header = elf32_with_segment();
	// The headers must be in place before WriteTo, which adds the block to what the stream already
	// holds. The empty stream becomes a stand-alone resource file instead.
	elf64.WriteAt(0, elf64Header.data(), elf64Header.size());
	elf32.WriteAt(0, elf32Header.data(), elf32Header.size());
	if (writer.WriteTo(&resourceFile) != B_OK || writer.WriteTo(&elf64) != B_OK ||
	    writer.WriteTo(&elf32) != B_OK)
		return false;

	// WriteTo is given no byte order, so the big-endian file is assembled here: four leading
	// bytes, then the block flattened with true.
	std::vector<uint8> bigEndian = {'R', 'S', 0, 0};
	const std::vector<uint8> block = writer.Flatten(true);
	bigEndian.insert(bigEndian.end(), block.begin(), block.end());

	return write_file(directory / "glyphs-le.rsrc", resourceFile) &&
	       write_file(directory / "glyphs-be.rsrc", bigEndian.data(), bigEndian.size()) &&
	       write_file(directory / "elf64-le", elf64) && write_file(directory / "elf32-be", elf32) &&
	       write_file(directory / "empty", nullptr, 0);
}

// No flags field and no row size: the two bools stand for the flags.
BMessage oldest_kind_archive()
{
	// Rect edges are inclusive, so the frame is 3 pixels by 2. At one byte per pixel, each row is
	// 3 bytes padded to 4, giving 8 in all; the zeros are the padding.
	const uint8 pixels[] = {1, 2, 3, 0, 4, 5, 6, 0};
	BMessage archive;
	archive.AddString("class", "BBitmap");
	archive.AddRect("_frame", BRect(0, 0, 2, 1));
	archive.AddInt32("_cspace", B_CMAP8);
	archive.AddBool("_view_ok", true);
	archive.AddBool("_contiguous", false);
	archive.AddData("_data", B_RAW_TYPE, pixels, sizeof(pixels));
	return archive;
}

// Rows wider than they need be, cleared to white, without pixel data.
BMessage padded_rows_archive()
{
	BMessage archive;
	archive.AddRect("_frame", BRect(0, 0, 4, 2));
	archive.AddInt32("_cspace", B_GRAY1);
	archive.AddInt32("_bmflags", B_BITMAP_CLEAR_TO_WHITE);
	// Five one-bit pixels fit in a single byte, so 8 bytes per row is mostly padding. Three rows
	// make a 24-byte buffer.
	archive.AddInt32("_rowbytes", 8);
	return archive;
}

bool write_bitmaps(const std::filesystem::path& directory, const std::vector<Glyph>& glyphs)
{
	// Needs at least one glyph, which a successful read_glyphs ensures.
	const Glyph& glyph = glyphs.front();
	return write_file(directory / ("glyph-" + glyph.name), glyph.archive.data(),
	                  glyph.archive.size()) &&
	       write_archive(directory / "oldest-kind", oldest_kind_archive()) &&
	       write_archive(directory / "padded-rows", padded_rows_archive());
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		fprintf(stderr, "usage: resource_fuzz_seeds GLYPHS OUTDIR\n");
		return 2;
	}
	std::vector<Glyph> glyphs;
	// The glyphs are read before any directory is made, so an unusable input leaves no output
	// behind.
	if (!read_glyphs(argv[1], &glyphs)) {
		fprintf(stderr, "resource_fuzz_seeds: %s: no glyph resources\n", argv[1]);
		return 1;
	}
	const std::filesystem::path out = argv[2];
	std::error_code error;
	// With an error code passed, a failure here does not throw. It is not examined, since writing
	// into a missing directory fails below and is reported there.
	std::filesystem::create_directories(out / "block", error);
	std::filesystem::create_directories(out / "bitmap", error);
	if (!write_blocks(out / "block", glyphs) || !write_bitmaps(out / "bitmap", glyphs)) {
		fprintf(stderr, "resource_fuzz_seeds: cannot write the seeds to %s\n", argv[2]);
		return 1;
	}
	return 0;
}
