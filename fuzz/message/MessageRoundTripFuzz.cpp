// Whatever Unflatten accepts, Flatten writes back so that it reads again as
// the same message: same what, same fields in the same order, same items.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <DataIO.h>
#include <Message.h>

namespace {

// Fields are walked by index, so a pair that swapped places counts as a difference. The equal name
// counts checked first mean the walk over a cannot miss an extra field in b.
bool same_fields(const BMessage& a, const BMessage& b)
{
	if (a.what != b.what || a.CountNames(B_ANY_TYPE) != b.CountNames(B_ANY_TYPE))
		return false;
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; a.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		const char* otherName = nullptr;
		type_code otherType = 0;
		int32 otherCount = 0;
		bool fixed = false;
		bool otherFixed = false;
		if (b.GetInfo(B_ANY_TYPE, i, &otherName, &otherType, &otherCount) != B_OK ||
		    std::strcmp(name, otherName) != 0 || type != otherType || count != otherCount)
			return false;
		// The lookup by index does not tell whether a field's items have a fixed size; only the
		// lookup by name does, so it is asked separately.
		a.GetInfo(name, &type, &fixed);
		b.GetInfo(name, &type, &otherFixed);
		if (fixed != otherFixed)
			return false;
		for (int32 item = 0; item < count; item++) {
			const void* data = nullptr;
			const void* otherData = nullptr;
			ssize_t size = 0;
			ssize_t otherSize = 0;
			// Sizes are compared before the bytes, so memcmp never runs past the shorter item.
			if (a.FindData(name, type, item, &data, &size) != B_OK ||
			    b.FindData(name, type, item, &otherData, &otherSize) != B_OK || size != otherSize ||
			    std::memcmp(data, otherData, size) != 0)
				return false;
		}
	}
	return true;
}

std::vector<char> flatten(const BMessage& message)
{
	// A negative size is an error code and must be caught before the cast makes it a huge
	// allocation.
	const ssize_t size = message.FlattenedSize();
	if (size < 0)
		abort();
	std::vector<char> bytes(static_cast<size_t>(size));
	if (message.Flatten(bytes.data(), size) != B_OK)
		abort();
	return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage original;
	BMemoryIO input(data, size);
	if (original.Unflatten(&input) != B_OK)
		return 0;

	const std::vector<char> first = flatten(original);
	BMemoryIO reread(first.data(), first.size());
	BMessage copy;
	if (copy.Unflatten(&reread) != B_OK || reread.Position() != static_cast<off_t>(first.size()))
		abort();
	// The second flattening is compared with the first, not with the input, which may hold bytes
	// after the message.
	if (!same_fields(original, copy) || copy.WasDropped() != original.WasDropped() ||
	    flatten(copy) != first)
		abort();
	return 0;
}
