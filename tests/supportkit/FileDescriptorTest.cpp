// The descriptor owner, seen through a pipe: the read end meets the end of
// the file exactly when the last owner of the write end has closed it.
#include <FileDescriptor.h>

#include <utility>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using BPrivate::FileDescriptor;

bool is_open(int descriptor)
{
	return fcntl(descriptor, F_GETFD) != -1;
}

class FileDescriptorTest : public testing::Test
{
protected:
	void SetUp() override
	{
		int ends[2];
		ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
		mReadEnd = FileDescriptor(ends[0]);
		mWriteEnd = ends[1];
	}

	// True once every descriptor of the write end is closed.
	bool WriteEndClosed() const
	{
		char byte;
		return read(mReadEnd.Get(), &byte, 1) == 0;
	}

	FileDescriptor mReadEnd;
	int mWriteEnd = -1;
};

TEST_F(FileDescriptorTest, ClosesWhatItOwnsWhenItGoes)
{
	{
		const FileDescriptor owner(mWriteEnd);
		EXPECT_TRUE(owner.IsValid());
		EXPECT_FALSE(WriteEndClosed());
	}
	EXPECT_TRUE(WriteEndClosed());
	EXPECT_FALSE(is_open(mWriteEnd));
}

TEST_F(FileDescriptorTest, AMoveHandsOwnershipOnAndTheSourceClosesNothing)
{
	FileDescriptor target;
	{
		FileDescriptor source(mWriteEnd);
		target = std::move(source);
		EXPECT_FALSE(source.IsValid());
	}
	EXPECT_EQ(target.Get(), mWriteEnd);
	EXPECT_FALSE(WriteEndClosed());
	FileDescriptor constructed(std::move(target));
	EXPECT_FALSE(target.IsValid());
	EXPECT_EQ(constructed.Reset(), 0);
	EXPECT_TRUE(WriteEndClosed());
}

TEST_F(FileDescriptorTest, ReleaseGivesTheDescriptorUpOpen)
{
	int released = -1;
	{
		FileDescriptor owner(mWriteEnd);
		released = owner.Release();
		EXPECT_FALSE(owner.IsValid());
	}
	EXPECT_EQ(released, mWriteEnd);
	EXPECT_FALSE(WriteEndClosed());
	close(released);
}

TEST_F(FileDescriptorTest, ResetClosesTheOldDescriptorOnceAndKeepsTheNew)
{
	const int duplicate = dup(mWriteEnd);
	ASSERT_GE(duplicate, 0);
	FileDescriptor owner(mWriteEnd);
	EXPECT_EQ(owner.Reset(duplicate), 0);
	EXPECT_FALSE(is_open(mWriteEnd));
	EXPECT_FALSE(WriteEndClosed());
	// The same descriptor again is kept, not closed under its owner.
	EXPECT_EQ(owner.Reset(duplicate), 0);
	EXPECT_TRUE(is_open(duplicate));
	owner = FileDescriptor();
	EXPECT_TRUE(WriteEndClosed());
}

TEST(FileDescriptor, ANegativeDescriptorOwnsNothing)
{
	FileDescriptor failedOpen(open("/nonexistent/file", O_RDONLY));
	EXPECT_FALSE(failedOpen.IsValid());
	EXPECT_EQ(failedOpen.Get(), -1);
	EXPECT_EQ(failedOpen.Reset(), 0);
}

} // namespace
