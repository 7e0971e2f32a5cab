// BResourceSet: bitmaps made from archived resources, the search order and
// what happens to resources it cannot use.

#include <Bitmap.h>
#include <File.h>
#include <Message.h>
#include <ResourceSet.h>
#include <ResourceWriter.h>
#include <Resources.h>

#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using BPrivate::ResourceWriter;

namespace {

// A width x 1 bitmap whose pixel bytes count up from 1.
std::vector<uint8> flattened_bitmap(int32 width)
{
	// Bounds are inclusive, so the right edge is width - 1. A width of 3 gives 12 bytes with the
	// values 1 to 12.
	BBitmap bitmap(BRect(0, 0, width - 1, 0), B_RGBA32);
	uint8* bits = static_cast<uint8*>(bitmap.Bits());
	for (int32 i = 0; i < bitmap.BitsLength(); i++)
		bits[i] = static_cast<uint8>(i + 1);
	BMessage archive;
	EXPECT_EQ(bitmap.Archive(&archive), B_OK);
	std::vector<uint8> bytes(archive.FlattenedSize());
	EXPECT_EQ(archive.Flatten(reinterpret_cast<char*>(bytes.data()), bytes.size()), B_OK);
	return bytes;
}

std::vector<uint8> flattened(const BMessage& message)
{
	std::vector<uint8> bytes(message.FlattenedSize());
	EXPECT_EQ(message.Flatten(reinterpret_cast<char*>(bytes.data()), bytes.size()), B_OK);
	return bytes;
}

class ResourceSetTest : public testing::Test
{
protected:
	// Writes the resources to a new file and reads them back through the same BFile, which closes
	// on return. The caller must hand the result to mSet, since nothing else deletes it.
	BResources* Open(const char* name, const ResourceWriter& writer)
	{
		BFile file((mDirectory / name).c_str(), B_READ_WRITE | B_CREATE_FILE);
		EXPECT_EQ(writer.WriteTo(&file), B_OK);
		return new BResources(&file);
	}

	// Returns void because ASSERT needs that. A failed ASSERT leaves only this helper, and the
	// calling test goes on.
	static void Add(ResourceWriter& writer, type_code type, int32 id, const char* name,
	                const std::vector<uint8>& bytes)
	{
		ASSERT_EQ(writer.AddResource(type, id, name, bytes.data(), bytes.size()), B_OK);
	}

	ScratchDirectory mDirectory{"resources"};
	BResourceSet mSet;
};

} // namespace

TEST_F(ResourceSetTest, MakesEachBitmapOnceFromItsArchive)
{
	ResourceWriter writer;
	Add(writer, 'BBMP', 5, "Glyph", flattened_bitmap(3));
	ASSERT_EQ(mSet.AddResources(Open("glyphs", writer)), B_OK);

	const BBitmap* bitmap = mSet.FindBitmap("Glyph");
	ASSERT_NE(bitmap, nullptr);
	EXPECT_EQ(bitmap->Bounds(), BRect(0, 0, 2, 0));
	EXPECT_EQ(bitmap->ColorSpace(), B_RGBA32);
	ASSERT_EQ(bitmap->BitsLength(), 12);
	const uint8 expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
	EXPECT_EQ(0, memcmp(bitmap->Bits(), expected, sizeof(expected)));

	// A lookup by name alone means the type 'BBMP'. The equal pointer shows that the bitmap was
	// kept from the first call and not built again.
	EXPECT_EQ(mSet.FindBitmap('BBMP', "Glyph"), bitmap);
	// Lookup by id need not return the same object as lookup by name; only the pixels have to
	// agree. Repeating the id must give the same pointer, though.
	const BBitmap* byId = mSet.FindBitmap('BBMP', 5);
	ASSERT_NE(byId, nullptr);
	EXPECT_EQ(mSet.FindBitmap('BBMP', 5), byId);
	EXPECT_EQ(0, memcmp(byId->Bits(), expected, sizeof(expected)));
}

TEST_F(ResourceSetTest, MissingOrUnreadableBitmapsAreNull)
{
	// A readable message that names the class and the frame but has no colour space, so it fails
	// when the bitmap is made and not when the message is read.
	BMessage notABitmap('ARCV');
	notABitmap.AddString("class", "BBitmap");
	notABitmap.AddRect("_frame", BRect(0, 0, 2, 0));
	std::vector<uint8> cut = flattened_bitmap(3);
	// Half of a valid archive: it starts correctly and then breaks off.
	cut.resize(cut.size() / 2);

	ResourceWriter writer;
	Add(writer, 'BBMP', 1, "Garbage", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'e', 's', 's', 'a'});
	Add(writer, 'BBMP', 2, "NoColorSpace", flattened(notABitmap));
	Add(writer, 'BBMP', 3, "Cut", cut);
	Add(writer, 'ICON', 4, "OtherType", flattened_bitmap(3));
	Add(writer, 'BBMP', 5, "Empty", {});
	ASSERT_EQ(mSet.AddResources(Open("broken", writer)), B_OK);

	for (const char* name : {"Missing", "Garbage", "NoColorSpace", "Cut", "OtherType", "Empty"}) {
		SCOPED_TRACE(name);
		EXPECT_EQ(mSet.FindBitmap(name), nullptr);
	}
	// The cast makes the null a name, so that the overload taking a string is called.
	EXPECT_EQ(mSet.FindBitmap(static_cast<const char*>(nullptr)), nullptr);
	EXPECT_EQ(mSet.FindBitmap('BBMP', 9), nullptr);
	// The same archive is found once its type is given, so the null above came from the type and
	// not from the data.
	EXPECT_NE(mSet.FindBitmap('ICON', "OtherType"), nullptr);
}

TEST_F(ResourceSetTest, SearchesTheNewestResourcesFirst)
{
	// Both sets hold a 'BBMP' with the same id and name. Only the width tells them apart: 3 pixels
	// end at column 2, and 5 end at column 4.
	ResourceWriter older, newer;
	Add(older, 'BBMP', 1, "Glyph", flattened_bitmap(3));
	Add(older, 'CSTR', 2, "OnlyOlder", {'o', 0});
	Add(newer, 'BBMP', 1, "Glyph", flattened_bitmap(5));
	ASSERT_EQ(mSet.AddResources(Open("older", older)), B_OK);
	ASSERT_EQ(mSet.AddResources(Open("newer", newer)), B_OK);

	const BBitmap* glyph = mSet.FindBitmap("Glyph");
	ASSERT_NE(glyph, nullptr);
	EXPECT_EQ(glyph->Bounds().right, 4);
	const BBitmap* byId = mSet.FindBitmap('BBMP', 1);
	ASSERT_NE(byId, nullptr);
	EXPECT_EQ(byId->Bounds().right, 4);

	size_t size = 0;
	// The newer set has no such resource, so the search goes on to the older one.
	const void* older_only = mSet.FindResource('CSTR', "OnlyOlder", &size);
	ASSERT_NE(older_only, nullptr);
	EXPECT_EQ(size, 2u);
	// The id leads to the same bytes as the name, and a null size pointer is accepted.
	EXPECT_EQ(mSet.FindResource('CSTR', 2, nullptr), older_only);
}

TEST_F(ResourceSetTest, RefusesResourcesThatAreNotSetUpAndStillOwnsThem)
{
	EXPECT_EQ(mSet.AddResources(nullptr), B_BAD_VALUE);
	// The set takes over the object even when it refuses it, so the test does not delete it; a
	// caller that did would free it twice.
	EXPECT_EQ(mSet.AddResources(new BResources), B_NO_INIT);
	BFile text(mDirectory.Write("text", {'t', 'e', 'x', 't'}).c_str(), B_READ_ONLY);
	// The status that the BResources got from its file is passed on, here B_BAD_DATA.
	EXPECT_EQ(mSet.AddResources(new BResources(&text)), B_BAD_DATA);
	EXPECT_EQ(mSet.FindBitmap("Glyph"), nullptr);

	// A refused set does not hide those added before it.
	ResourceWriter writer;
	Add(writer, 'BBMP', 1, "Glyph", flattened_bitmap(1));
	ASSERT_EQ(mSet.AddResources(Open("good", writer)), B_OK);
	EXPECT_EQ(mSet.AddResources(new BResources), B_NO_INIT);
	EXPECT_NE(mSet.FindBitmap("Glyph"), nullptr);
}
