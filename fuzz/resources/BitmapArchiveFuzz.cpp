// A flattened bitmap archive, as a 'BBMP' resource holds one, unflattened
// and given to the archive constructor. A refused archive is harmless. An
// accepted one has a buffer that holds every row its bounds claim, read by
// ASan-checked accesses, and holds the archived pixels when their size fits
// and the cleared ones otherwise. One of ordinary size also archives again
// into the same bitmap, and BResourceSet, finding the same bytes as a
// resource of a file, makes the same bitmap or refuses it just the same.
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

// Bitmaps up to this size are read whole, archived again and looked up
// through a resource set; larger ones would only measure the machine's
// memory, so they get the cheaper checks.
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

// The bytes the buffer must hold: the archived pixels when their size fits,
// otherwise the cleared buffer, filled a chunk at a time.
class ExpectedPixels
{
public:
	ExpectedPixels(const BBitmap& bitmap, BMessage& archive)
	{
		ssize_t length = 0;
		if (archive.FindData("_data", B_RAW_TYPE, &mArchived, &length) != B_OK ||
		    length != bitmap.BitsLength())
			mArchived = nullptr;
		mCleared = (bitmap.Flags() & B_BITMAP_CLEAR_TO_WHITE) != 0 ? kWhite : 0;
	}

	bool Matches(const uint8* bits, size_t offset, size_t size) const
	{
		if (mArchived != nullptr)
			return memcmp(bits + offset, static_cast<const uint8*>(mArchived) + offset, size) == 0;
		static const std::vector<uint8> kZeros(kClearedChunk, 0);
		static const std::vector<uint8> kWhites(kClearedChunk, kWhite);
		const uint8* cleared = mCleared == kWhite ? kWhites.data() : kZeros.data();
		for (size_t done = 0; done < size; done += kClearedChunk) {
			if (memcmp(bits + offset + done, cleared, std::min(kClearedChunk, size - done)) != 0)
				return false;
		}
		return true;
	}

private:
	const void* mArchived = nullptr;
	uint8 mCleared = 0;
};

// Every byte of the buffer is read.
void check_pixels(const BBitmap& bitmap, const ExpectedPixels& expected)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	check(expected.Matches(bits, 0, static_cast<size_t>(bitmap.BitsLength())));
}

// Reading all of a buffer of up to 2 GiB would make such bitmaps the whole
// run, so only both ends of every row are read: what the painter indexes.
void check_row_ends(const BBitmap& bitmap, const ExpectedPixels& expected)
{
	const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
	const size_t rowBytes = static_cast<size_t>(bitmap.BytesPerRow());
	const size_t rows = static_cast<size_t>(bitmap.Bounds().IntegerHeight()) + 1;
	for (size_t row = 0; row < rows; row++) {
		check(expected.Matches(bits, row * rowBytes, 1) &&
		      expected.Matches(bits, row * rowBytes + rowBytes - 1, 1));
	}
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
		const ExpectedPixels expected(bitmap, archive);
		if (bitmap.BitsLength() > kCopiedBitsLimit) {
			check_row_ends(bitmap, expected);
			return 0;
		}
		check_pixels(bitmap, expected);
		check_archives_again(bitmap);
	}
	check_resource_set(data, size, accepted ? &bitmap : nullptr);
	return 0;
}
