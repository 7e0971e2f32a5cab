// Builds flattened-message bytes by hand for the codec tests: literal hex,
// numbers in a chosen byte order, and R5 or native framing around fields
// written out byte by byte.
#ifndef FLAT_BYTES_H
#define FLAT_BYTES_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "31 42 4f 46" -> {0x31, 0x42, 0x4f, 0x46}
inline Bytes hex(const std::string& text)
{
	Bytes bytes;
	std::istringstream in(text);
	std::string byte;
	while (in >> byte)
		bytes.push_back(static_cast<uint8_t>(std::strtoul(byte.c_str(), nullptr, 16)));
	return bytes;
}

class FlatBytes
{
public:
	explicit FlatBytes(bool bigEndian = false) : mBigEndian(bigEndian) {}

	FlatBytes& U8(uint8_t value)
	{
		mBytes.push_back(value);
		return *this;
	}
	FlatBytes& U16(uint16_t value) { return _Number(value, 2); }
	FlatBytes& U32(uint32_t value) { return _Number(value, 4); }
	FlatBytes& U64(uint64_t value) { return _Number(value, 8); }
	FlatBytes& Text(const std::string& text)
	{
		mBytes.insert(mBytes.end(), text.begin(), text.end());
		return *this;
	}
	FlatBytes& Raw(const Bytes& bytes)
	{
		mBytes.insert(mBytes.end(), bytes.begin(), bytes.end());
		return *this;
	}
	FlatBytes& Zeros(size_t count)
	{
		mBytes.insert(mBytes.end(), count, 0);
		return *this;
	}

	const Bytes& Get() const { return mBytes; }
	size_t Size() const { return mBytes.size(); }

private:
	FlatBytes& _Number(uint64_t value, int size)
	{
		for (int i = 0; i < size; i++) {
			const int shift = mBigEndian ? (size - 1 - i) * 8 : i * 8;
			mBytes.push_back(static_cast<uint8_t>(value >> shift));
		}
		return *this;
	}

	Bytes mBytes;
	bool mBigEndian;
};

// An R5 message around already written fields: magic, a checksum of zero
// (readers do not check it), the size, what, header flag 0x01, the fields
// and the terminator.
inline Bytes r5_message(uint32_t what, const Bytes& fields, bool bigEndian = false)
{
	FlatBytes message(bigEndian);
	message.U32('FOB1').U32(0).U32(static_cast<uint32_t>(17 + fields.size() + 1)).U32(what).U8(1);
	return message.Raw(fields).U8(0).Get();
}

// One R5 field with a single variable-size item: length, bytes, padding.
inline Bytes r5_variable_field(uint32_t type, const std::string& name, const Bytes& item,
                               bool bigEndian = false)
{
	const size_t padded = (4 + item.size() + 7) / 8 * 8;
	FlatBytes field(bigEndian);
	field.U8(0x09)
	    .U32(type)
	    .U32(static_cast<uint32_t>(padded))
	    .U8(static_cast<uint8_t>(name.size()));
	field.Text(name).U32(static_cast<uint32_t>(item.size())).Raw(item);
	return field.Zeros(padded - 4 - item.size()).Get();
}

#endif // FLAT_BYTES_H
