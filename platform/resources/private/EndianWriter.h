// Appends fixed-size integers to a growing byte buffer in a chosen byte
// order, and patches them at an earlier offset once a size is known.
#ifndef _ENDIAN_WRITER_H
#define _ENDIAN_WRITER_H

#include <SupportDefs.h>

#include <cstddef>
#include <vector>

namespace BPrivate {

class EndianWriter
{
public:
	explicit EndianWriter(bool bigEndian) : mBigEndian(bigEndian) {}

	const std::vector<uint8>& Bytes() const { return mBytes; }
	std::vector<uint8>& Bytes() { return mBytes; }
	size_t Size() const { return mBytes.size(); }

	void Write16(uint16 value) { _Append(value, 2); }
	void Write32(uint32 value) { _Append(value, 4); }

	void WriteBytes(const void* data, size_t size)
	{
		const uint8* bytes = static_cast<const uint8*>(data);
		mBytes.insert(mBytes.end(), bytes, bytes + size);
	}

	void Patch32(size_t offset, uint32 value)
	{
		for (size_t i = 0; i < 4; i++) {
			size_t shift = mBigEndian ? 8 * (3 - i) : 8 * i;
			mBytes[offset + i] = static_cast<uint8>(value >> shift);
		}
	}

private:
	void _Append(uint32 value, size_t size)
	{
		for (size_t i = 0; i < size; i++) {
			size_t shift = mBigEndian ? 8 * (size - 1 - i) : 8 * i;
			mBytes.push_back(static_cast<uint8>(value >> shift));
		}
	}

	std::vector<uint8> mBytes;
	bool mBigEndian;
};

} // namespace BPrivate

#endif // _ENDIAN_WRITER_H
