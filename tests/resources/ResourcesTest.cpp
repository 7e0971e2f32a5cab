// BResources over real files: what it reads and what it refuses.
#include "ElfImage.h"

#include <File.h>
#include <ResourceWriter.h>
#include <Resources.h>

#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using BPrivate::ResourceWriter;

namespace {

constexpr uint32 kLoad = 1;

ElfImage small_executable()
{
	return ElfImage{true, false, {{kLoad, 0, 0x100, 0x1000}}, {{0, 0, 0}}, 0x100, 0x140};
}

class ResourcesFile : public testing::Test
{
protected:
	// The executable with these resources stored after its bytes.
	std::string WriteExecutable(const ResourceWriter& writer)
	{
		std::string path = mDirectory.Write("executable", small_executable().Bytes());
		// Opened without B_CREATE_FILE, because the executable must already be there for the
		// writer to store its resources after it.
		BFile file(path.c_str(), B_READ_WRITE);
		EXPECT_EQ(writer.WriteTo(&file), B_OK);
		return path;
	}

	ScratchDirectory mDirectory{"resources"};
};

} // namespace

TEST_F(ResourcesFile, ReadsWhatTheExecutableCarriesAfterTheFileIsClosed)
{
	ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('CSTR', 1, "be:deskbar_item_status", "enabled", 8), B_OK);
	ASSERT_EQ(writer.AddResource('BBMP', 20, "Glyph", "\x01\x02\x03", 3), B_OK);
	ASSERT_EQ(writer.AddResource('BBMP', 21, nullptr, "\x04", 1), B_OK);
	std::string path = WriteExecutable(writer);

	// Declared outside the block so that it outlives the file. All lookups below run after the
	// BFile is closed, so SetTo has to load everything they need.
	BResources resources;
	{
		BFile file(path.c_str(), B_READ_ONLY);
		ASSERT_EQ(resources.SetTo(&file), B_OK);
	}
	EXPECT_EQ(resources.InitCheck(), B_OK);

	size_t size = 0;
	const void* status = resources.LoadResource('CSTR', "be:deskbar_item_status", &size);
	ASSERT_NE(status, nullptr);
	EXPECT_EQ(size, 8u);
	EXPECT_STREQ(static_cast<const char*>(status), "enabled");
	const void* glyph = resources.LoadResource('BBMP', 20, &size);
	ASSERT_NE(glyph, nullptr);
	EXPECT_EQ(size, 3u);
	EXPECT_EQ(0, memcmp(glyph, "\x01\x02\x03", 3));
	// Id and name lead to the same memory, not to two copies.
	EXPECT_EQ(resources.LoadResource('BBMP', "Glyph", nullptr), glyph);

	EXPECT_TRUE(resources.HasResource('BBMP', 21));
	EXPECT_TRUE(resources.HasResource('BBMP', "Glyph"));
	// Id 20 and the name further down exist only under the other type, so neither may match here.
	EXPECT_FALSE(resources.HasResource('CSTR', 20));
	EXPECT_FALSE(resources.HasResource('BBMP', "be:deskbar_item_status"));
	EXPECT_EQ(resources.LoadResource('BBMP', 22, &size), nullptr);
	EXPECT_EQ(resources.LoadResource('BBMP', static_cast<const char*>(nullptr), &size), nullptr);

	type_code type;
	int32 id;
	const char* name;
	// With a single number, the index runs over all resources: 0 is the string, 1 and 2 are the
	// bitmaps.
	ASSERT_TRUE(resources.GetResourceInfo(0, &type, &id, &name, &size));
	EXPECT_EQ(type, type_code('CSTR'));
	EXPECT_STREQ(name, "be:deskbar_item_status");
	ASSERT_TRUE(resources.GetResourceInfo(2, &type, &id, &name, &size));
	EXPECT_EQ(id, 21);
	// A resource without a name reports an empty string and not null.
	EXPECT_STREQ(name, "");
	// Three resources have the indices 0 to 2, so 3 and -1 are the first values outside on each
	// side.
	EXPECT_FALSE(resources.GetResourceInfo(3, &type, &id, &name, &size));
	EXPECT_FALSE(resources.GetResourceInfo(-1, &type, &id, &name, &size));

	// Here the number is an index within the type: 1 is the second 'BBMP', with id 21.
	ASSERT_TRUE(resources.GetResourceInfo('BBMP', 1, &id, &name, &size));
	EXPECT_EQ(id, 21);
	EXPECT_FALSE(resources.GetResourceInfo('BBMP', 2, &id, &name, &size));
	// Without an id pointer among the arguments the number is the id, not an index. The same pair
	// of type and number can thus mean two things, depending on the overload.
	ASSERT_TRUE(resources.GetResourceInfo('BBMP', 20, &name, &size));
	EXPECT_STREQ(name, "Glyph");
	ASSERT_TRUE(resources.GetResourceInfo('BBMP', "Glyph", &id, &size));
	EXPECT_EQ(id, 20);
	EXPECT_EQ(size, 3u);
}

TEST_F(ResourcesFile, FilesWithoutResourcesHaveNone)
{
	for (const char* name : {"plain-executable", "empty"}) {
		SCOPED_TRACE(name);
		std::vector<uint8> bytes;
		if (strcmp(name, "empty") != 0)
			bytes = small_executable().Bytes();
		BFile file(mDirectory.Write(name, bytes).c_str(), B_READ_ONLY);
		BResources resources(&file);
		// Having no resources is not an error, and neither is a file of zero bytes.
		EXPECT_EQ(resources.InitCheck(), B_OK);
		// Null is allowed for every result the caller does not need.
		EXPECT_FALSE(resources.GetResourceInfo(0, nullptr, nullptr, nullptr, nullptr));
	}
}

TEST_F(ResourcesFile, RefusesWhatItCannotRead)
{
	std::vector<uint8> damaged = small_executable().Bytes();
	// Starts with the same four bytes as a little-endian resource block, so it is taken for one
	// and then fails. The array holds a NUL at its start, so its length must come from sizeof and
	// not from strlen.
	const char garbage[] = "\x00\x10\x4F\x44 and then nothing that makes sense";
	damaged.insert(damaged.end(), garbage, garbage + sizeof(garbage));
	std::string damagedPath = mDirectory.Write("damaged", damaged);
	std::string textPath = mDirectory.Write("text", {'#', '!', '/', 'b', 'i', 'n'});

	BFile damagedFile(damagedPath.c_str(), B_READ_ONLY);
	BFile textFile(textPath.c_str(), B_READ_ONLY);
	BFile unopened;
	BFile executable(mDirectory.Write("executable", small_executable().Bytes()).c_str(),
	                 B_READ_ONLY);
	struct Case
	{
		const char* what;
		const BFile* file;
		bool clobber;
		status_t expected;
	};
	const Case cases[] = {
	    {"no file", nullptr, false, B_BAD_VALUE},
	    {"a file not opened", &unopened, false, B_BAD_VALUE},
	    {"clobbering", &executable, true, B_NOT_ALLOWED},
	    {"a text file", &textFile, false, B_BAD_DATA},
	    {"an executable followed by a damaged block", &damagedFile, false, B_BAD_DATA},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.what);
		BResources resources;
		EXPECT_EQ(resources.SetTo(test.file, test.clobber), test.expected);
		// InitCheck must keep reporting the result of the last SetTo.
		EXPECT_EQ(resources.InitCheck(), test.expected);
	}
}

TEST_F(ResourcesFile, SettingAgainForgetsTheEarlierFile)
{
	ResourceWriter writer;
	ASSERT_EQ(writer.AddResource('CSTR', 1, "name", "value", 6), B_OK);
	BFile withResources(WriteExecutable(writer).c_str(), B_READ_ONLY);
	BFile text(mDirectory.Write("text", {'t', 'e', 'x', 't'}).c_str(), B_READ_ONLY);

	BResources resources(&withResources);
	ASSERT_TRUE(resources.HasResource('CSTR', 1));
	// A failed SetTo also drops what was loaded before; the object does not fall back to the
	// earlier file.
	EXPECT_EQ(resources.SetTo(&text), B_BAD_DATA);
	EXPECT_FALSE(resources.HasResource('CSTR', 1));
	// The same open BFile is read a second time, so nothing may depend on where the first reading
	// left off.
	EXPECT_EQ(resources.SetTo(&withResources), B_OK);
	resources.Unset();
	// Unset returns the object to the state of one that was never set, and lookups then find
	// nothing.
	EXPECT_EQ(resources.InitCheck(), B_NO_INIT);
	EXPECT_EQ(resources.LoadResource('CSTR', 1, nullptr), nullptr);
}
