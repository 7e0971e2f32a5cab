// A bounded cursor over flattened message bytes: every read checks the
// bytes left first, and numbers come out in host order whichever order the
// writer used.
#ifndef _MESSAGE_READER_H
#define _MESSAGE_READER_H

#include <cstring>

#include <SupportDefs.h>

namespace BPrivate {

inline uint16 swap_number(uint16 value)
{
	return __builtin_bswap16(value);
}

inline uint32 swap_number(uint32 value)
{
	return __builtin_bswap32(value);
}

inline uint64 swap_number(uint64 value)
{
	return __builtin_bswap64(value);
}

class MessageReader
{
public:
	MessageReader(const uint8* data, size_t size, bool swapped)
	    : mData(data), mSize(size), mOffset(0), mSwapped(swapped)
	{
	}

	size_t Offset() const { return mOffset; }
	size_t Remaining() const { return mSize - mOffset; }
	bool AtEnd() const { return mOffset == mSize; }

	[[nodiscard]] bool ReadUInt8(uint8* value)
	{
		if (Remaining() < 1)
			return false;
		*value = mData[mOffset++];
		return true;
	}

	[[nodiscard]] bool ReadUInt16(uint16* value) { return _ReadNumber(value); }
	[[nodiscard]] bool ReadUInt32(uint32* value) { return _ReadNumber(value); }

	[[nodiscard]] bool ReadInt32(int32* value)
	{
		uint32 raw = 0;
		if (!_ReadNumber(&raw))
			return false;
		*value = static_cast<int32>(raw);
		return true;
	}

	// A view of the next size bytes, which the cursor then steps over.
	[[nodiscard]] bool ReadBytes(size_t size, const uint8** bytes)
	{
		if (Remaining() < size)
			return false;
		*bytes = mData + mOffset;
		mOffset += size;
		return true;
	}

	[[nodiscard]] bool Skip(size_t size)
	{
		const uint8* ignored = nullptr;
		return ReadBytes(size, &ignored);
	}

private:
	template <typename Number> bool _ReadNumber(Number* value)
	{
		if (Remaining() < sizeof(Number))
			return false;
		Number raw;
		std::memcpy(&raw, mData + mOffset, sizeof(Number));
		mOffset += sizeof(Number);
		*value = mSwapped ? swap_number(raw) : raw;
		return true;
	}

	const uint8* mData;
	size_t mSize;
	size_t mOffset;
	bool mSwapped;
};

} // namespace BPrivate

#endif // _MESSAGE_READER_H
