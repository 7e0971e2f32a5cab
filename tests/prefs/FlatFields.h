// Reads the field list of a flattened message straight from its bytes (the
// little-endian 'FOB1' layout), so tests see what the file holds rather than
// what the message class makes of it.
#ifndef TESTS_PREFS_FLAT_FIELDS_H
#define TESTS_PREFS_FLAT_FIELDS_H

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// One entry of the field list. data holds the raw bytes as stored, so a field with several items
// keeps them all in one string, and the reader does not split them.
struct FlatField
{
	std::string name;
	uint32_t type;
	int32_t count;
	bool fixedSize;
	std::string data;
};

struct FlatMessage
{
	uint32_t what = 0;
	int32_t flattenedSize = 0;
	std::vector<FlatField> fields;
};

// Keeps only a reference to the bytes, so a reader built on a temporary string must finish within
// the same expression.
class FlatReader
{
public:
	explicit FlatReader(const std::string& bytes) : mBytes(bytes) {}

	// False on anything that does not parse.
	bool Read(FlatMessage* message)
	{
		constexpr uint32_t kMagic = 0x464F4231;
		uint32_t magic, checksum;
		uint8_t flags;
		if (!_Get(&magic) || magic != kMagic || !_Get(&checksum) ||
		    !_Get(&message->flattenedSize) || !_Get(&message->what) || !_Get(&flags))
			return false;
		// Optional header parts are skipped unread: 4 bytes for flag 0x02 and 16 for 0x04, so 20
		// with both. If that passes the end, the next _Get fails.
		mOffset += (flags & 0x02 ? 4 : 0) + (flags & 0x04 ? 16 : 0);

		for (;;) {
			uint8_t fieldFlags;
			if (!_Get(&fieldFlags))
				return false;
			// A flag byte without bit 0x01 ends the list, and whatever follows it is not looked
			// at.
			if ((fieldFlags & 0x01) == 0)
				return true;
			FlatField field;
			bool mini = fieldFlags & 0x02;
			field.fixedSize = fieldFlags & 0x04;
			if (!_Get(&field.type) || !_GetCount(fieldFlags, mini, &field.count))
				return false;
			int32_t dataSize;
			uint8_t nameLength;
			if (!_GetSize(mini, &dataSize) || !_Get(&nameLength) ||
			    !_GetBytes(nameLength, &field.name) || !_GetBytes(dataSize, &field.data))
				return false;
			message->fields.push_back(field);
		}
	}

private:
	template <typename T> bool _Get(T* value)
	{
		if (mOffset + sizeof(T) > mBytes.size())
			return false;
		memcpy(value, mBytes.data() + mOffset, sizeof(T));
		mOffset += sizeof(T);
		return true;
	}

	bool _GetCount(uint8_t fieldFlags, bool mini, int32_t* count)
	{
		// With flag 0x08 no count is stored and no byte is consumed.
		if (fieldFlags & 0x08) {
			*count = 1;
			return true;
		}
		if (!mini)
			return _Get(count);
		uint8_t small = 0;
		bool ok = _Get(&small);
		*count = small;
		return ok;
	}

	bool _GetSize(bool mini, int32_t* size)
	{
		// A negative size would become a huge size_t in _GetBytes.
		if (!mini)
			return _Get(size) && *size >= 0;
		uint8_t small = 0;
		bool ok = _Get(&small);
		*size = small;
		return ok;
	}

	bool _GetBytes(size_t count, std::string* bytes)
	{
		if (mOffset + count > mBytes.size())
			return false;
		bytes->assign(mBytes, mOffset, count);
		mOffset += count;
		return true;
	}

	const std::string& mBytes;
	size_t mOffset = 0;
};

#endif // TESTS_PREFS_FLAT_FIELDS_H
