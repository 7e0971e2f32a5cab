// A flattened bitmap archive, as a 'BBMP' resource holds one, unflattened
// and given to the archive constructor. A refused archive is harmless. An
// accepted one has a buffer that holds every row its bounds claim (every
// byte is read, so ASan checks the whole buffer), holds the archived pixels
// when their size fits and the cleared ones otherwise, and archives again
// into the same bitmap. BResourceSet, finding the same bytes as a resource
// of a file, makes the same bitmap or refuses it just the same.
#include "MemoryFile.h"

#include <Bitmap.h>
#include <DataIO.h>
#include <File.h>
#include <Message.h>
#include <ResourceSet.h>
#include <ResourceWriter.h>
#include <Resources.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr type_code kBitmapType = 'BBMP';
constexpr int32 kResourceId = 1;
constexpr char kResourceName[] = "fuzzed";
constexpr uint8 kWhite = 0xFF;
constexpr size_t kClearedChunk = 64 << 10;

// Checks that copy the buffer are left to bitmaps up to this size: copies of
// larger ones would only measure the machine's memory, and the constructor's
// own handling of them is covered by the rest.
constexpr int32 kCopiedBitsLimit = 4 << 20;

void check(bool condition)
{
	if (!condition)
		abort();
}

// What the painter relies on: every row the bounds cover fits the buffer.
void check_shape(const BBitmap& bitmap)
{
	const BRect bounds = bitmap.Bounds();
	const int64 rows = static_cast<int64>(bounds.IntegerHeight()) + 1;
	const int32 minimumRow =
	    BBitmap::MinimumBytesPerRow(bitmap.ColorSpace(), bounds.IntegerWidth() + 1);
	check(bitmap.Bits() != nullptr && rows > 0 && minimumRow > 0 &&
	      bitmap.BytesPerRow() >= minimumRow && rows * bitmap.BytesPerRow() <= bitmap.BitsLength());
}

void check_pixels(const BBitmap& bitmap, BMessage& archive)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	const size_t length = static_cast<size_t>(bitmap.BitsLength());
	const void* archived = nullptr;
	ssize_t archivedLength = 0;
	if (archive.FindData("_data", B_RAW_TYPE, &archived, &archivedLength) == B_OK &&
	    archivedLength == bitmap.BitsLength()) {
		check(memcmp(bits, archived, length) == 0);
		return;
	}
	// Compared a chunk at a time: a byte loop under coverage tracing would make
	// every large bitmap the fuzzer's bottleneck.
	static const std::vector<uint8> kZeros(kClearedChunk, 0);
	static const std::vector<uint8> kWhites(kClearedChunk, kWhite);
	const uint8* cleared =
	    (bitmap.Flags() & B_BITMAP_CLEAR_TO_WHITE) != 0 ? kWhites.data() : kZeros.data();
	for (size_t done = 0; done < length; done += kClearedChunk)
		check(memcmp(bits + done, cleared, std::min(kClearedChunk, length - done)) == 0);
}

void check_same(const BBitmap& copy, const BBitmap& original)
{
	check(copy.InitCheck() == B_OK && copy.Bounds() == original.Bounds() &&
	      copy.ColorSpace() == original.ColorSpace() &&
	      copy.BytesPerRow() == original.BytesPerRow() &&
	      copy.BitsLength() == original.BitsLength() &&
	      memcmp(copy.Bits(), original.Bits(), static_cast<size_t>(original.BitsLength())) == 0);
}

void check_archives_again(const BBitmap& bitmap)
{
	BMessage archive;
	check(bitmap.Archive(&archive) == B_OK);
	BBitmap copy(&archive);
	check_same(copy, bitmap);
	check(copy.Flags() == bitmap.Flags());
}

// The input stored as the only resource of a stand-alone resource file.
void store_as_resource(MemoryFile& file, const uint8_t* data, size_t size)
{
	file.Rewrite(nullptr, 0);
	BFile opened(file.Path(), B_READ_WRITE);
	BPrivate::ResourceWriter writer;
	check(opened.InitCheck() == B_OK &&
	      writer.AddResource(kBitmapType, kResourceId, kResourceName, data, size) == B_OK &&
	      writer.WriteTo(&opened) == B_OK);
}

void check_resource_set(const uint8_t* data, size_t size, const BBitmap* direct)
{
	static MemoryFile file;
	store_as_resource(file, data, size);
	BFile opened(file.Path(), B_READ_ONLY);
	BResourceSet set;
	check(set.AddResources(new BResources(&opened)) == B_OK);

	const BBitmap* byId = set.FindBitmap(kBitmapType, kResourceId);
	const BBitmap* byName = set.FindBitmap(kResourceName);
	if (direct == nullptr) {
		check(byId == nullptr && byName == nullptr);
		return;
	}
	check(byId != nullptr && byName != nullptr);
	check_same(*byId, *direct);
	check_same(*byName, *direct);
	check(set.FindBitmap(kBitmapType, kResourceId) == byId);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMemoryIO stream(data, size);
	BMessage archive;
	if (archive.Unflatten(&stream) != B_OK)
		return 0;

	BBitmap bitmap(&archive);
	const bool accepted = bitmap.InitCheck() == B_OK;
	if (accepted) {
		check_shape(bitmap);
		check_pixels(bitmap, archive);
		if (bitmap.BitsLength() > kCopiedBitsLimit)
			return 0;
		check_archives_again(bitmap);
	}
	check_resource_set(data, size, accepted ? &bitmap : nullptr);
	return 0;
}
