// Byte streams: BDataIO reads and writes in sequence, BPositionIO adds a
// position and random access, BMemoryIO works on a caller's fixed buffer and
// BMallocIO on a buffer of its own that grows as it is written.
#ifndef _DATA_IO_H
#define _DATA_IO_H

#include <cstdio>
#include <sys/types.h>
#include <vector>

#include <SupportDefs.h>

class BDataIO
{
public:
	BDataIO();
	virtual ~BDataIO();

	// Bytes transferred (possibly fewer than asked, 0 at the end), or an
	// error. The base class supports neither direction.
	virtual ssize_t Read(void* buffer, size_t size);
	virtual ssize_t Write(const void* buffer, size_t size);
	virtual status_t Flush();

	// Loop until everything is transferred; a short transfer is B_IO_ERROR
	// unless the stream reported an error of its own. bytesTransferred may be
	// null.
	status_t ReadExactly(void* buffer, size_t size, size_t* bytesRead = nullptr);
	status_t WriteExactly(const void* buffer, size_t size, size_t* bytesWritten = nullptr);

private:
	BDataIO(const BDataIO&) = delete;
	BDataIO& operator=(const BDataIO&) = delete;
};

class BPositionIO : public BDataIO
{
public:
	BPositionIO();
	~BPositionIO() override;

	// Sequential access at the current position, which then moves on.
	ssize_t Read(void* buffer, size_t size) override;
	ssize_t Write(const void* buffer, size_t size) override;

	virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
	virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;

	// seekMode: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or an error.
	virtual off_t Seek(off_t position, uint32 seekMode) = 0;
	virtual off_t Position() const = 0;

	virtual status_t SetSize(off_t size);
	virtual status_t GetSize(off_t* size) const;
};

class BMemoryIO : public BPositionIO
{
public:
	BMemoryIO(void* data, size_t length);
	// Read-only: writes fail with B_NOT_ALLOWED.
	BMemoryIO(const void* data, size_t length);
	~BMemoryIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	// Only shrinking, or growing back up to the buffer's capacity.
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

private:
	char* mBuffer;
	size_t mLength;
	size_t mCapacity;
	off_t mPosition;
	bool mReadOnly;
};

class BMallocIO : public BPositionIO
{
public:
	BMallocIO();
	~BMallocIO() override;

	ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
	// Writing past the end grows the buffer; a gap reads as zero bytes.
	ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
	off_t Seek(off_t position, uint32 seekMode) override;
	off_t Position() const override;
	status_t SetSize(off_t size) override;
	status_t GetSize(off_t* size) const override;

	// Growth granularity in bytes.
	void SetBlockSize(size_t blockSize);

	const void* Buffer() const;
	size_t BufferLength() const;

private:
	std::vector<char> mData;
	size_t mBlockSize;
	off_t mPosition;
};

#endif // _DATA_IO_H
