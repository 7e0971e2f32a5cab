// Bounds-checked reads of fixed-size integers from a byte buffer in a chosen
// byte order. Every read reports whether it fitted, so a parser of outside
// data never reads past the buffer however the data lies.
#ifndef _ENDIAN_READER_H
#define _ENDIAN_READER_H

#include <SupportDefs.h>

#include <cstddef>
#include <span>

namespace BPrivate {

class EndianReader
{
public:
	EndianReader(std::span<const uint8> bytes, bool bigEndian)
	    : mBytes(bytes), mBigEndian(bigEndian)
	{
	}

	size_t Size() const { return mBytes.size(); }
	bool IsBigEndian() const { return mBigEndian; }
	std::span<const uint8> Bytes() const { return mBytes; }

	bool Fits(uint64 offset, uint64 size) const
	{
		return offset <= mBytes.size() && size <= mBytes.size() - offset;
	}

	bool Read16(uint64 offset, uint16* value) const
	{
		uint64 wide;
		if (!_Read(offset, 2, &wide))
			return false;
		*value = static_cast<uint16>(wide);
		return true;
	}

	bool Read32(uint64 offset, uint32* value) const
	{
		uint64 wide;
		if (!_Read(offset, 4, &wide))
			return false;
		*value = static_cast<uint32>(wide);
		return true;
	}

	bool Read64(uint64 offset, uint64* value) const { return _Read(offset, 8, value); }

private:
	bool _Read(uint64 offset, size_t size, uint64* value) const
	{
		if (!Fits(offset, size))
			return false;
		uint64 result = 0;
		for (size_t i = 0; i < size; i++) {
			size_t index = mBigEndian ? i : size - 1 - i;
			result = (result << 8) | mBytes[offset + index];
		}
		*value = result;
		return true;
	}

	std::span<const uint8> mBytes;
	bool mBigEndian;
};

} // namespace BPrivate

#endif // _ENDIAN_READER_H
