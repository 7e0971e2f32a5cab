/*
 * Implements byte streams in layers. The exact transfers loop over the virtual Read and Write; a
 * positioned stream builds those two from Position, ReadAt or WriteAt, and then Seek. The memory
 * streams supply these primitives, one over a buffer it is given and one over a vector that grows.
 * Errors travel as negative values in the same return as counts and positions, so callers test the
 * sign before using a result.
 */
#include "DataIO.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace {

constexpr size_t kDefaultBlockSize = 256;

// The position a seek asks for, or B_BAD_VALUE for a mode it does not know,
// a result before the start, or an overflow.
off_t seek_target(off_t position, uint32 seekMode, off_t current, off_t end)
{
	off_t base = 0;
	switch (seekMode) {
	case SEEK_SET:
		base = 0;
		break;
	case SEEK_CUR:
		base = current;
		break;
	case SEEK_END:
		base = end;
		break;
	default:
		return B_BAD_VALUE;
	}
	off_t target = 0;
	// From current position 10, an offset of -4 gives 6 and one of -11 is refused. A valid target
	// is never negative, which lets the caller tell it from an error.
	if (__builtin_add_overflow(base, position, &target) || target < 0)
		return B_BAD_VALUE;
	return target;
}

} // namespace

// #pragma mark - BDataIO

BDataIO::BDataIO() = default;

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void*, size_t)
{
	return B_UNSUPPORTED;
}

ssize_t BDataIO::Write(const void*, size_t)
{
	return B_UNSUPPORTED;
}

status_t BDataIO::Flush()
{
	return B_OK;
}

// Asks again for what is still lacking: for 10 bytes, a Read that gives 4 is followed by one for
// 6. A size of zero succeeds without calling Read.
status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead)
{
	char* out = static_cast<char*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		const ssize_t got = Read(out + done, size - done);
		if (got < 0) {
			status = static_cast<status_t>(got);
			break;
		}
		if (got == 0) {
			status = B_IO_ERROR;
			break;
		}
		done += static_cast<size_t>(got);
	}
	// Set on failure too, so the caller knows how much of the buffer was filled before the error
	// or the end.
	if (bytesRead != nullptr)
		*bytesRead = done;
	return status;
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten)
{
	const char* in = static_cast<const char*>(buffer);
	size_t done = 0;
	status_t status = B_OK;
	while (done < size) {
		const ssize_t put = Write(in + done, size - done);
		if (put < 0) {
			status = static_cast<status_t>(put);
			break;
		}
		if (put == 0) {
			status = B_IO_ERROR;
			break;
		}
		done += static_cast<size_t>(put);
	}
	if (bytesWritten != nullptr)
		*bytesWritten = done;
	return status;
}

// #pragma mark - BPositionIO

BPositionIO::BPositionIO() = default;

BPositionIO::~BPositionIO() = default;

// The position moves by the bytes actually read, not by those asked for; at the end or on an error
// it stays put.
ssize_t BPositionIO::Read(void* buffer, size_t size)
{
	const off_t position = Position();
	if (position < 0)
		return static_cast<ssize_t>(position);
	const ssize_t got = ReadAt(position, buffer, size);
	if (got > 0)
		Seek(position + got, SEEK_SET);
	return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
	const off_t position = Position();
	if (position < 0)
		return static_cast<ssize_t>(position);
	const ssize_t put = WriteAt(position, buffer, size);
	if (put > 0)
		Seek(position + put, SEEK_SET);
	return put;
}

status_t BPositionIO::SetSize(off_t)
{
	return B_UNSUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	// Seeking to the end and back leaves the stream as it was, so asking for
	// the size stays a const query.
	BPositionIO* self = const_cast<BPositionIO*>(this);
	const off_t current = Position();
	if (current < 0)
		return static_cast<status_t>(current);
	const off_t end = self->Seek(0, SEEK_END);
	// Goes back before the result is checked, so a failed seek to the end also takes this path.
	self->Seek(current, SEEK_SET);
	if (end < 0)
		return static_cast<status_t>(end);
	*size = end;
	return B_OK;
}

// #pragma mark - BMemoryIO

BMemoryIO::BMemoryIO(void* data, size_t length)
    : mBuffer(static_cast<char*>(data)), mLength(data != nullptr ? length : 0), mCapacity(mLength),
      mPosition(0), mReadOnly(false)
{
}

// The const is cast away only to share one buffer field; mReadOnly makes WriteAt and SetSize
// refuse before they change anything.
BMemoryIO::BMemoryIO(const void* data, size_t length)
    : mBuffer(const_cast<char*>(static_cast<const char*>(data))),
      mLength(data != nullptr ? length : 0), mCapacity(mLength), mPosition(0), mReadOnly(true)
{
}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= mLength)
		return 0;
	// The check above keeps this subtraction from wrapping below zero.
	const size_t count = std::min(size, mLength - static_cast<size_t>(position));
	std::memcpy(buffer, mBuffer + position, count);
	return static_cast<ssize_t>(count);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (mReadOnly)
		return B_NOT_ALLOWED;
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= mCapacity)
		return 0;
	// The limit is the capacity, not the length. With 10 bytes cut to length 4 by SetSize, writing
	// 5 at position 8 stores 2 and makes the length 10; bytes 4 to 7 keep what the buffer held.
	const size_t count = std::min(size, mCapacity - static_cast<size_t>(position));
	std::memcpy(mBuffer + position, buffer, count);
	mLength = std::max(mLength, static_cast<size_t>(position) + count);
	return static_cast<ssize_t>(count);
}

// A target beyond the length is accepted; reading there then gives 0.
off_t BMemoryIO::Seek(off_t position, uint32 seekMode)
{
	const off_t target = seek_target(position, seekMode, mPosition, static_cast<off_t>(mLength));
	if (target >= 0)
		mPosition = target;
	return target;
}

off_t BMemoryIO::Position() const
{
	return mPosition;
}

status_t BMemoryIO::SetSize(off_t size)
{
	if (mReadOnly)
		return B_NOT_ALLOWED;
	if (size < 0 || static_cast<uint64>(size) > mCapacity)
		return B_BAD_VALUE;
	// Neither the bytes nor the position change, so the position may now lie past the end.
	mLength = static_cast<size_t>(size);
	return B_OK;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(mLength);
	return B_OK;
}

// #pragma mark - BMallocIO

BMallocIO::BMallocIO() : mBlockSize(kDefaultBlockSize), mPosition(0)
{
}

BMallocIO::~BMallocIO() = default;

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	if (static_cast<uint64>(position) >= mData.size())
		return 0;
	const size_t count = std::min(size, mData.size() - static_cast<size_t>(position));
	std::memcpy(buffer, mData.data() + position, count);
	return static_cast<ssize_t>(count);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size)
{
	if (buffer == nullptr || position < 0)
		return B_BAD_VALUE;
	const uint64 end = static_cast<uint64>(position) + size;
	// The end must fit the signed types used for sizes and for the returned count.
	if (end > static_cast<uint64>(std::numeric_limits<ssize_t>::max()))
		return B_BAD_VALUE;
	if (end > mData.size()) {
		// Growing comes before the copy, so a failure here leaves the existing content as it was.
		// It also happens for a write of zero bytes beyond the end.
		const status_t status = SetSize(static_cast<off_t>(end));
		if (status != B_OK)
			return status;
	}
	std::memcpy(mData.data() + position, buffer, size);
	return static_cast<ssize_t>(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode)
{
	const off_t target =
	    seek_target(position, seekMode, mPosition, static_cast<off_t>(mData.size()));
	if (target >= 0)
		mPosition = target;
	return target;
}

off_t BMallocIO::Position() const
{
	return mPosition;
}

status_t BMallocIO::SetSize(off_t size)
{
	if (size < 0)
		return B_BAD_VALUE;
	const size_t newSize = static_cast<size_t>(size);
	// Capacity grows in whole blocks, so byte-by-byte writes stay cheap.
	try {
		if (newSize > mData.capacity()) {
			// Rounds up to whole blocks: 300 bytes with blocks of 256 reserve 2 blocks, 512 bytes,
			// while the size becomes just 300.
			const size_t blocks = (newSize + mBlockSize - 1) / mBlockSize;
			mData.reserve(blocks * mBlockSize);
		}
		// The zero fill is what makes a gap before a later write read as zeros. Shrinking keeps
		// the capacity.
		mData.resize(newSize, 0);
	} catch (const std::bad_alloc&) {
		// Allocation failures become a status here, so callers need not catch exceptions.
		return B_NO_MEMORY;
	} catch (const std::length_error&) {
		return B_NO_MEMORY;
	}
	return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
	if (size == nullptr)
		return B_BAD_VALUE;
	*size = static_cast<off_t>(mData.size());
	return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize)
{
	// At least 1, because SetSize divides by it. Existing capacity is not changed.
	mBlockSize = std::max<size_t>(blockSize, 1);
}

// The pointer holds only until the vector next reallocates, so fetch it again after a write or
// SetSize that grows the data.
const void* BMallocIO::Buffer() const
{
	return mData.data();
}

size_t BMallocIO::BufferLength() const
{
	return mData.size();
}
