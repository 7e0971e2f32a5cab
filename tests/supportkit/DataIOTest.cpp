// The memory streams: bounds, positions and growth.
#include <gtest/gtest.h>

#include <cstring>

#include <DataIO.h>

namespace {

TEST(MemoryIOTest, ReadsAndWritesWithinItsBuffer)
{
	char buffer[8] = "abcdefg";
	// The 8 bytes include the terminating zero, so reading from 5 yields 'f', 'g' and 0.
	BMemoryIO stream(buffer, 8);
	char out[16] = {};
	EXPECT_EQ(3, stream.ReadAt(5, out, 16));
	EXPECT_STREQ("fg", out);
	EXPECT_EQ(0, stream.ReadAt(8, out, 1));
	EXPECT_EQ(B_BAD_VALUE, stream.ReadAt(-1, out, 1));

	// Two bytes remain from 6, so X and Y replace 'g' and the zero, and Z is dropped.
	EXPECT_EQ(6, stream.Seek(-2, SEEK_END));
	EXPECT_EQ(2, stream.Write("XYZ", 3));
	EXPECT_EQ(0, std::memcmp(buffer, "abcdefXY", 8));
	EXPECT_EQ(8, stream.Position());
	EXPECT_EQ(0, stream.Write("Z", 1));
	// 8 - 9 would be negative and 7 is no seek mode; both leave the position at 8.
	EXPECT_EQ(B_BAD_VALUE, stream.Seek(-9, SEEK_CUR));
	EXPECT_EQ(B_BAD_VALUE, stream.Seek(0, 7));
	EXPECT_EQ(8, stream.Position());
}

TEST(MemoryIOTest, ConstBufferIsReadOnly)
{
	const char data[] = "abc";
	BMemoryIO stream(static_cast<const void*>(data), 3);
	EXPECT_EQ(B_NOT_ALLOWED, stream.Write("x", 1));
	EXPECT_EQ(B_NOT_ALLOWED, stream.SetSize(1));
	char out[4] = {};
	EXPECT_EQ(B_OK, stream.ReadExactly(out, 3));
	EXPECT_STREQ("abc", out);
	// Starts at 99 so that the 0 below proves the failed call stored its count.
	size_t got = 99;
	EXPECT_EQ(B_IO_ERROR, stream.ReadExactly(out, 1, &got));
	EXPECT_EQ(0u, got);
}

TEST(MallocIOTest, GrowsAndFillsGapsWithZeros)
{
	BMallocIO stream;
	stream.SetBlockSize(3);
	// Bytes 0 to 3 were never written and must read as zero; WriteAt leaves the position at 0.
	EXPECT_EQ(2, stream.WriteAt(4, "hi", 2));
	EXPECT_EQ(6u, stream.BufferLength());
	const char expected[] = {0, 0, 0, 0, 'h', 'i'};
	EXPECT_EQ(0, std::memcmp(expected, stream.Buffer(), 6));
	EXPECT_EQ(0, stream.Position());

	EXPECT_EQ(6, stream.Seek(0, SEEK_END));
	EXPECT_EQ(1, stream.Write("!", 1));
	off_t size = 0;
	EXPECT_EQ(B_OK, stream.GetSize(&size));
	EXPECT_EQ(7, size);
	EXPECT_EQ(B_OK, stream.SetSize(2));
	char out[8] = {};
	// The position is still 7, past the new end at 2, so Read gets nothing while ReadAt from 0
	// gets both bytes.
	EXPECT_EQ(0, stream.Read(out, 8));
	EXPECT_EQ(2, stream.ReadAt(0, out, 8));
}

} // namespace
