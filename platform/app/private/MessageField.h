// One named field of a BMessage: its type and its items stored back to back,
// with the end offset of each item, so that fixed- and variable-size fields
// share one representation.
#ifndef _MESSAGE_FIELD_H
#define _MESSAGE_FIELD_H

#include <string>
#include <vector>

#include <SupportDefs.h>

namespace BPrivate {

struct MessageField
{
	MessageField(const char* name, size_t nameLength, type_code type, bool fixedSize);

	int32 Count() const { return static_cast<int32>(ends.size()); }
	const uint8* ItemData(int32 index) const;
	size_t ItemSize(int32 index) const;
	// The item size every item of a fixed-size field has.
	size_t FixedItemSize() const;

	// B_BAD_VALUE when the size does not fit a fixed-size field or would make
	// the field too large to flatten; B_NO_MEMORY when it cannot grow.
	[[nodiscard]] status_t Append(const void* data, size_t size);
	[[nodiscard]] status_t Replace(int32 index, const void* data, size_t size);
	void Remove(int32 index);

	// Bytes the field's data block takes when flattened: items packed when
	// fixed-size, each with its length and padded to 8 otherwise.
	int64 FlatDataSize() const { return flatDataSize; }

	std::string name;
	type_code type;
	bool fixedSize;
	std::vector<uint8> data;
	std::vector<uint32> ends;
	int64 flatDataSize = 0;
};

} // namespace BPrivate

#endif // _MESSAGE_FIELD_H
