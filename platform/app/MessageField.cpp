/*
 * Keeps a field's items packed in one byte vector, where item i runs from ends[i - 1] (0 for the
 * first item) up to ends[i]. Append, Replace and Remove change data, ends and flatDataSize
 * together, so the flattened size is known without walking the items. Indexes must be below
 * Count(); the methods use them as given.
 */
#include "MessageField.h"

#include <cstring>
#include <limits>
#include <new>

#include "MessageFormat.h"

namespace BPrivate {

namespace {

// A variable-size item of 5 bytes counts as 16: 4 for its length plus 5, rounded up to a multiple
// of 8.
int64 flat_item_size(bool fixedSize, size_t size)
{
	if (fixedSize)
		return static_cast<int64>(size);
	return static_cast<int64>(r5_padded_item_size(size));
}

} // namespace

MessageField::MessageField(const char* fieldName, size_t nameLength, type_code fieldType,
                           bool isFixedSize)
    : name(fieldName, nameLength), type(fieldType), fixedSize(isFixedSize)
{
}

const uint8* MessageField::ItemData(int32 index) const
{
	const uint32 start = index == 0 ? 0 : ends[static_cast<size_t>(index) - 1];
	return data.data() + start;
}

size_t MessageField::ItemSize(int32 index) const
{
	// With ends {3, 8}, item 1 starts at 3 and is 5 bytes long.
	const uint32 start = index == 0 ? 0 : ends[static_cast<size_t>(index) - 1];
	return ends[static_cast<size_t>(index)] - start;
}

size_t MessageField::FixedItemSize() const
{
	return ends.empty() ? 0 : ends[0];
}

status_t MessageField::Append(const void* item, size_t size)
{
	// The first item of a fixed-size field sets the size that later ones must match.
	if (size == 0 || (fixedSize && !ends.empty() && size != FixedItemSize()))
		return B_BAD_VALUE;
	const int64 newFlatSize = flatDataSize + flat_item_size(fixedSize, size);
	// A huge size could turn negative as an int64 and slip under the limit in the sum, so it is
	// tested on its own too. The limit also keeps the end offsets within uint32.
	if (size > kMaxFlatFieldSize || newFlatSize > kMaxFlatFieldSize)
		return B_BAD_VALUE;
	try {
		const uint8* bytes = static_cast<const uint8*>(item);
		// An item taken from this very field would move while the field grows.
		std::vector<uint8> own;
		if (!data.empty() && bytes >= data.data() && bytes < data.data() + data.size()) {
			own.assign(bytes, bytes + size);
			bytes = own.data();
		}
		data.insert(data.end(), bytes, bytes + size);
		ends.push_back(static_cast<uint32>(data.size()));
	} catch (const std::bad_alloc&) {
		// When push_back is what failed, the new bytes are already in data; cutting back to the
		// last recorded end drops them.
		data.resize(ends.empty() ? 0 : ends.back());
		return B_NO_MEMORY;
	}
	flatDataSize = newFlatSize;
	return B_OK;
}

status_t MessageField::Replace(int32 index, const void* item, size_t size)
{
	const size_t oldSize = ItemSize(index);
	if (size == 0 || (fixedSize && size != oldSize))
		return B_BAD_VALUE;
	// Replacing 5 bytes by 13 in a variable-size field takes off 16 and adds 24.
	const int64 newFlatSize =
	    flatDataSize - flat_item_size(fixedSize, oldSize) + flat_item_size(fixedSize, size);
	if (size > kMaxFlatFieldSize || newFlatSize > kMaxFlatFieldSize)
		return B_BAD_VALUE;
	const size_t start = static_cast<size_t>(ItemData(index) - data.data());
	const uint8* bytes = static_cast<const uint8*>(item);
	if (size == oldSize) {
		// The new bytes may come from this field and overlap the old ones, which memcpy would not
		// allow.
		std::memmove(data.data() + start, bytes, size);
		return B_OK;
	}
	// Rebuilt aside, so that a failed allocation leaves the field as it was.
	try {
		std::vector<uint8> rebuilt;
		rebuilt.reserve(data.size() - oldSize + size);
		rebuilt.insert(rebuilt.end(), data.begin(),
		               data.begin() + static_cast<std::ptrdiff_t>(start));
		rebuilt.insert(rebuilt.end(), bytes, bytes + size);
		rebuilt.insert(rebuilt.end(), data.begin() + static_cast<std::ptrdiff_t>(start + oldSize),
		               data.end());
		data.swap(rebuilt);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	const int64 delta = static_cast<int64>(size) - static_cast<int64>(oldSize);
	// The replaced item's own end moves too; its start is the end before it and stays.
	for (size_t i = static_cast<size_t>(index); i < ends.size(); i++)
		ends[i] = static_cast<uint32>(ends[i] + delta);
	flatDataSize = newFlatSize;
	return B_OK;
}

void MessageField::Remove(int32 index)
{
	const size_t size = ItemSize(index);
	const size_t start = static_cast<size_t>(ItemData(index) - data.data());
	const auto at = data.begin() + static_cast<std::ptrdiff_t>(start);
	data.erase(at, at + static_cast<std::ptrdiff_t>(size));
	// Size and start had to be read before this. Removing item 1 from ends {3, 8, 10} leaves {3,
	// 10}, and the loop then takes off 5 to give {3, 5}.
	ends.erase(ends.begin() + index);
	for (size_t i = static_cast<size_t>(index); i < ends.size(); i++)
		ends[i] = static_cast<uint32>(ends[i] - size);
	flatDataSize -= flat_item_size(fixedSize, size);
}

} // namespace BPrivate
