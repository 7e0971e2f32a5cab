/*
 * Turns message fields into the flat R5 layout and parses flat messages back, from memory or a
 * stream. Writing sums the field sizes first, then fills a buffer of that size. Reading picks a
 * parser by the magic, collects the result in a ParsedMessage and moves it into the BMessage only
 * once the whole input is accepted. Parsed and added items both pass through AppendItem, where
 * PrepareItem checks them and brings them to host byte order. A nested message re-enters
 * parse_message there, one level deeper, and is stored rewritten as R5.
 */
#include "MessageCodec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include <DataIO.h>
#include <Message.h>

#include "MessageField.h"
#include "MessageFormat.h"
#include "MessageReader.h"

namespace BPrivate {

namespace {

// The most a stream read grows its buffer by in one step, so a large length in a header costs
// memory only as the bytes arrive.
constexpr size_t kStreamChunkSize = 64 * 1024;
constexpr size_t kMagicSize = 4;
constexpr size_t kNativeFieldsBeforeSizes = 6;
constexpr char kDropPointField[] = "_drop_point_";
// Only sizes the name index in advance: 3200 bytes of input reserve room for 100 names. A wrong
// guess costs a rehash, not correctness.
constexpr size_t kR5TypicalFieldSize = 32;

// What a parse has gathered so far. The index holds positions rather than pointers, because fields
// moves its elements when it grows; both must gain and lose entries together.
struct ParsedMessage
{
	uint32 what = 0;
	bool wasDropped = false;
	std::vector<MessageField> fields;
	// Where each field's name stands in fields, keyed by the name's bytes in
	// the input, which outlives the parse: finding a field costs the same
	// however many came before it.
	std::unordered_map<std::string_view, size_t> index;
};

status_t parse_message(const uint8* data, size_t size, int32 depth, ParsedMessage* message);

// The R5 header checksum: big-endian words summed, the 1-3 bytes left over
// folded into a second sum.
uint32 r5_checksum(const uint8* bytes, size_t size)
{
	// Unsigned, so the sum wraps modulo 2^32. The bytes 00 00 00 01 02 03 give 1 for the full word
	// and 0x0203 for the tail, 0x0204 in all.
	uint32 sum = 0;
	size_t i = 0;
	for (; i + 4 <= size; i += 4) {
		sum += static_cast<uint32>(bytes[i]) << 24 | static_cast<uint32>(bytes[i + 1]) << 16 |
		       static_cast<uint32>(bytes[i + 2]) << 8 | static_cast<uint32>(bytes[i + 3]);
	}
	uint32 tail = 0;
	for (; i < size; i++)
		tail = (tail << 8) + bytes[i];
	return sum + tail;
}

uint32 host_uint32(const uint8* bytes)
{
	// Copied rather than read through a cast pointer, since the bytes may stand at an unaligned
	// address.
	uint32 value;
	std::memcpy(&value, bytes, sizeof(value));
	return value;
}

template <typename Number> void swap_in_place(uint8* bytes)
{
	Number value;
	std::memcpy(&value, bytes, sizeof(value));
	value = swap_number(value);
	std::memcpy(bytes, &value, sizeof(value));
}

void swap_word(uint8* bytes, size_t wordSize)
{
	switch (wordSize) {
	case 2:
		swap_in_place<uint16>(bytes);
		break;
	case 4:
		swap_in_place<uint32>(bytes);
		break;
	case 8:
		swap_in_place<uint64>(bytes);
		break;
	default:
		break;
	}
}

// Swaps a copy in scratch, leaving the input as it was. size must be a multiple of wordSize, or
// the last swap would run past the end; the callers check this first. The result is valid until
// scratch changes.
const uint8* swapped_copy(const uint8* data, size_t size, size_t wordSize,
                          std::vector<uint8>& scratch)
{
	scratch.assign(data, data + size);
	for (size_t offset = 0; offset < size; offset += wordSize)
		swap_word(scratch.data() + offset, wordSize);
	return scratch.data();
}

MessageField* find_field(std::vector<MessageField>& fields, std::string_view name)
{
	for (MessageField& field : fields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

// B_ANY_TYPE is the wildcard of lookups, so no field may carry it as its own type. The length
// limit matters because the R5 layout stores a name's length in one byte, while a native header
// has two bytes for it. An empty name passes.
status_t check_field_name(std::string_view name, type_code type)
{
	if (type == B_ANY_TYPE || name.size() > kR5MaxNameLength ||
	    name.find('\0') != std::string_view::npos)
		return B_BAD_VALUE;
	return B_OK;
}

// Appends an empty field with room for expectedBytes; never more than the
// input holds, so a size read from outside cannot make this allocate much.
status_t append_field(std::vector<MessageField>& fields, std::string_view name, type_code type,
                      bool fixedSize, size_t expectedBytes, MessageField** field)
{
	try {
		fields.emplace_back(name.data(), name.size(), type, fixedSize);
		// When this throws, the empty field is already in the vector. AddItem takes it out again,
		// and a failed parse discards all its fields.
		fields.back().data.reserve(expectedBytes);
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	*field = &fields.back();
	return B_OK;
}

// FieldFor for a message being read, through its index.
status_t parsed_field_for(ParsedMessage* message, std::string_view name, type_code type,
                          bool fixedSize, size_t expectedBytes, MessageField** field)
{
	status_t status = check_field_name(name, type);
	if (status != B_OK)
		return status;
	// A name that comes up again adds its items to the field already there. That field keeps its
	// own fixedSize, and a different type is refused.
	const auto known = message->index.find(name);
	if (known != message->index.end()) {
		*field = &message->fields[known->second];
		return (*field)->type == type ? B_OK : B_BAD_TYPE;
	}
	status = append_field(message->fields, name, type, fixedSize, expectedBytes, field);
	if (status != B_OK)
		return status;
	try {
		message->index.emplace(name, message->fields.size() - 1);
	} catch (const std::bad_alloc&) {
		// Without its index entry the field could not be found again and a repeated name would
		// create a second one, so the field goes too.
		message->fields.pop_back();
		return B_NO_MEMORY;
	}
	return B_OK;
}

// Appends to a buffer the caller has already sized; nothing here checks for its end. Numbers go
// out in host byte order.
class FlatWriter
{
public:
	explicit FlatWriter(uint8* buffer) : mBuffer(buffer), mOffset(0) {}

	void UInt8(uint8 value) { mBuffer[mOffset++] = value; }
	void UInt32(uint32 value) { Bytes(&value, sizeof(value)); }
	void Bytes(const void* data, size_t size)
	{
		std::memcpy(mBuffer + mOffset, data, size);
		mOffset += size;
	}
	void Zeros(size_t size)
	{
		std::memset(mBuffer + mOffset, 0, size);
		mOffset += size;
	}

private:
	uint8* mBuffer;
	size_t mOffset;
};

// Must agree byte for byte with write_r5_field: flags, type, count, data size, name length, name,
// data. One item under the name "x" takes 1 + 4 + 0 + 4 + 1 + 1 = 11 bytes before its data; with
// two items the count adds 4, making 15. The sum is 64-bit so that the limit in FlattenedSize is
// tested on the true total.
int64 r5_field_size(const MessageField& field)
{
	const int64 countSize = field.Count() > 1 ? 4 : 0;
	return 1 + 4 + countSize + 4 + 1 + static_cast<int64>(field.name.size()) + field.FlatDataSize();
}

void write_r5_field(FlatWriter& writer, const MessageField& field)
{
	const int32 count = field.Count();
	uint8 flags = kR5FieldValid;
	if (field.fixedSize)
		flags |= kR5FieldFixedSize;
	// The flag tells the reader that no count follows, so it and the count below must be decided
	// by the same test.
	if (count == 1)
		flags |= kR5FieldSingleItem;
	writer.UInt8(flags);
	writer.UInt32(field.type);
	if (count != 1)
		writer.UInt32(static_cast<uint32>(count));
	writer.UInt32(static_cast<uint32>(field.FlatDataSize()));
	writer.UInt8(static_cast<uint8>(field.name.size()));
	writer.Bytes(field.name.data(), field.name.size());
	if (field.fixedSize) {
		// Items of one size need no lengths of their own: the reader divides the block by the
		// count.
		writer.Bytes(field.data.data(), field.data.size());
		return;
	}
	for (int32 i = 0; i < count; i++) {
		const size_t size = field.ItemSize(i);
		writer.UInt32(static_cast<uint32>(size));
		writer.Bytes(field.ItemData(i), size);
		// The padded size includes the length word, so taking off that word and the item's bytes
		// leaves just the padding.
		writer.Zeros(r5_padded_item_size(size) - kR5ItemLengthSize - size);
	}
}

status_t add_fixed_items(MessageField& field, int32 count, const uint8* data, size_t size,
                         bool swapped, int32 depth)
{
	// count must be above zero, which both callers check. A block of 12 bytes with count 3 gives
	// items at 0, 4 and 8. A count larger than the block leaves a remainder and is refused here,
	// before the loop.
	if (size % static_cast<size_t>(count) != 0)
		return B_BAD_VALUE;
	const size_t itemSize = size / static_cast<size_t>(count);
	for (int32 i = 0; i < count; i++) {
		status_t status = MessageCodec::AppendItem(field, data + static_cast<size_t>(i) * itemSize,
		                                           itemSize, swapped, depth);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// Variable-size items of the R5 layout: each a length, the bytes and zero
// padding to 8, filling the block exactly.
status_t add_r5_variable_items(MessageField& field, int32 count, const uint8* data, size_t size,
                               bool swapped, int32 depth)
{
	MessageReader items(data, size, swapped);
	for (int32 i = 0; i < count; i++) {
		int32 length = 0;
		const uint8* bytes = nullptr;
		// The order matters: reading the bytes first proves that length fits in the block before
		// the padding is worked out from it.
		if (!items.ReadInt32(&length) || length <= 0 ||
		    !items.ReadBytes(static_cast<size_t>(length), &bytes) ||
		    !items.Skip(r5_padded_item_size(static_cast<size_t>(length)) - kR5ItemLengthSize -
		                static_cast<size_t>(length)))
			return B_BAD_VALUE;
		status_t status =
		    MessageCodec::AppendItem(field, bytes, static_cast<size_t>(length), swapped, depth);
		if (status != B_OK)
			return status;
	}
	return items.AtEnd() ? B_OK : B_BAD_VALUE;
}

// Variable-size items of the native layout: each a length and the bytes,
// without padding, filling the block exactly.
status_t add_native_variable_items(MessageField& field, uint32 count, const uint8* data,
                                   size_t size, int32 depth)
{
	MessageReader items(data, size, false);
	// Each item takes at least five bytes, a length and one byte of data, so an inflated count
	// soon fails a read instead of looping on.
	for (uint32 i = 0; i < count; i++) {
		uint32 length = 0;
		const uint8* bytes = nullptr;
		if (!items.ReadUInt32(&length) || length == 0 || !items.ReadBytes(length, &bytes))
			return B_BAD_VALUE;
		status_t status = MessageCodec::AppendItem(field, bytes, length, false, depth);
		if (status != B_OK)
			return status;
	}
	return items.AtEnd() ? B_OK : B_BAD_VALUE;
}

status_t parse_r5_field(MessageReader& reader, uint8 flags, bool swapped, int32 depth,
                        ParsedMessage* message)
{
	// With mini-data the count and the data size take one byte each instead of four. The bytes 3
	// and 12 then mean three items in 12 bytes, and in a fixed-size field each item has 4.
	const bool mini = (flags & kR5FieldMiniData) != 0;
	uint32 type = 0;
	if (!reader.ReadUInt32(&type))
		return B_BAD_VALUE;

	int32 count = 1;
	int32 dataSize = 0;
	uint8 small = 0;
	if ((flags & kR5FieldSingleItem) == 0) {
		if (mini ? !reader.ReadUInt8(&small) : !reader.ReadInt32(&count))
			return B_BAD_VALUE;
		if (mini)
			count = small;
	}
	if (mini ? !reader.ReadUInt8(&small) : !reader.ReadInt32(&dataSize))
		return B_BAD_VALUE;
	if (mini)
		dataSize = small;
	// Catches zero as well as negative sizes, so the casts to size_t and the division in
	// add_fixed_items below are well defined.
	if (count <= 0 || dataSize <= 0)
		return B_BAD_VALUE;

	uint8 nameLength = 0;
	const uint8* name = nullptr;
	const uint8* data = nullptr;
	if (!reader.ReadUInt8(&nameLength) || !reader.ReadBytes(nameLength, &name) ||
	    !reader.ReadBytes(static_cast<size_t>(dataSize), &data))
		return B_BAD_VALUE;

	const std::string_view fieldName(reinterpret_cast<const char*>(name), nameLength);
	const bool fixedSize = (flags & kR5FieldFixedSize) != 0;
	// Points into message->fields and holds only until another field is appended. The items are
	// added before the next field is parsed.
	MessageField* field = nullptr;
	status_t status = parsed_field_for(message, fieldName, type, fixedSize,
	                                   static_cast<size_t>(dataSize), &field);
	if (status != B_OK)
		return status;
	if (fixedSize)
		return add_fixed_items(*field, count, data, static_cast<size_t>(dataSize), swapped, depth);
	return add_r5_variable_items(*field, count, data, static_cast<size_t>(dataSize), swapped,
	                             depth);
}

status_t parse_r5(const uint8* data, size_t size, bool swapped, int32 depth, ParsedMessage* message)
{
	MessageReader reader(data, size, swapped);
	int32 flatSize = 0;
	uint8 headerFlags = 0;
	if (!reader.Skip(kMagicSize + sizeof(uint32)) || !reader.ReadInt32(&flatSize) ||
	    !reader.ReadUInt32(&message->what) || !reader.ReadUInt8(&headerFlags))
		return B_BAD_VALUE;
	// The size in the header must match the input exactly. For a nested message that input is the
	// item's whole data.
	if (flatSize < 0 || static_cast<size_t>(flatSize) != size)
		return B_BAD_VALUE;
	// Room for as many names as a message of this size plausibly holds (a
	// field takes a few dozen bytes), bounded by the input.
	message->index.reserve(size / kR5TypicalFieldSize);
	// The target block comes before the reply block when both are present. Their contents are
	// stepped over and not kept.
	if ((headerFlags & kR5HeaderHasTarget) != 0 && !reader.Skip(kR5TargetSize))
		return B_BAD_VALUE;
	if ((headerFlags & kR5HeaderHasReply) != 0 && !reader.Skip(kR5ReplySize))
		return B_BAD_VALUE;

	for (;;) {
		uint8 flags = 0;
		if (!reader.ReadUInt8(&flags))
			return B_BAD_VALUE;
		// A flags byte without the valid bit ends the field list; Write puts a zero there. Running
		// out of input before it is an error.
		if ((flags & kR5FieldValid) == 0)
			break;
		status_t status = parse_r5_field(reader, flags, swapped, depth, message);
		if (status != B_OK)
			return status;
	}
	return reader.AtEnd() ? B_OK : B_BAD_VALUE;
}

status_t parse_native_field(MessageReader& headers, const uint8* area, size_t areaSize, int32 depth,
                            ParsedMessage* message)
{
	uint16 flags = 0;
	uint16 nameLength = 0;
	uint32 type = 0;
	uint32 count = 0;
	uint32 dataSize = 0;
	uint32 offset = 0;
	// Read only to step over it: fields are found through the index built while parsing, not
	// through the chains stored in the input.
	uint32 nextInChain = 0;
	if (!headers.ReadUInt16(&flags) || !headers.ReadUInt16(&nameLength) ||
	    !headers.ReadUInt32(&type) || !headers.ReadUInt32(&count) ||
	    !headers.ReadUInt32(&dataSize) || !headers.ReadUInt32(&offset) ||
	    !headers.ReadUInt32(&nextInChain))
		return B_BAD_VALUE;
	// Added in 64 bits because the sum could wrap in 32: offset 0xFFFFFFF0 with 8 bytes of name
	// and 16 of data would come out as 8 and seem to fit.
	if (nameLength == 0 || count == 0 || dataSize == 0 ||
	    static_cast<uint64>(offset) + nameLength + dataSize > areaSize)
		return B_BAD_VALUE;

	// The name ends with its only NUL.
	const char* name = reinterpret_cast<const char*>(area + offset);
	if (name[nameLength - 1] != '\0' || std::memchr(name, '\0', nameLength - 1u) != nullptr)
		return B_BAD_VALUE;
	// The stored length counts the NUL. For "abc" it is 4, the name is the first 3 bytes and the
	// data starts at offset + 4.
	const std::string_view fieldName(name, nameLength - 1u);
	const uint8* data = area + offset + nameLength;

	const bool fixedSize = (flags & kNativeFieldFixedSize) != 0;
	// add_fixed_items takes a signed count, so a larger one would turn negative in the cast.
	if (fixedSize && count > static_cast<uint32>(INT32_MAX))
		return B_BAD_VALUE;
	MessageField* field = nullptr;
	status_t status = parsed_field_for(message, fieldName, type, fixedSize, dataSize, &field);
	if (status != B_OK)
		return status;
	if (fixedSize)
		return add_fixed_items(*field, static_cast<int32>(count), data, dataSize, false, depth);
	return add_native_variable_items(*field, count, data, dataSize, depth);
}

status_t parse_native(const uint8* data, size_t size, int32 depth, ParsedMessage* message)
{
	MessageReader reader(data, size, false);
	uint32 flags = 0;
	uint32 dataSize = 0;
	uint32 fieldCount = 0;
	if (!reader.Skip(kMagicSize) || !reader.ReadUInt32(&message->what) ||
	    !reader.ReadUInt32(&flags) || !reader.Skip(kNativeFieldsBeforeSizes * sizeof(int32)) ||
	    !reader.ReadUInt32(&dataSize) || !reader.ReadUInt32(&fieldCount))
		return B_BAD_VALUE;
	if ((flags & kNativeMessageValid) == 0)
		return B_BAD_VALUE;
	// Computed in 64 bits and compared with the real input size before fieldCount is used, so the
	// reserve below stays in proportion to the input.
	const uint64 total =
	    kNativeHeaderSize + static_cast<uint64>(fieldCount) * kNativeFieldHeaderSize + dataSize;
	if (total != size)
		return B_BAD_VALUE;
	message->index.reserve(fieldCount);

	const uint8* headerBytes = nullptr;
	const uint8* area = nullptr;
	// Steps over the rest of the header, whatever its length. The field headers follow, then one
	// area with names and data, into which each header's offset points.
	if (!reader.Skip(kNativeHeaderSize - reader.Offset()) ||
	    !reader.ReadBytes(static_cast<size_t>(fieldCount) * kNativeFieldHeaderSize, &headerBytes) ||
	    !reader.ReadBytes(dataSize, &area))
		return B_BAD_VALUE;

	MessageReader headers(headerBytes, static_cast<size_t>(fieldCount) * kNativeFieldHeaderSize,
	                      false);
	for (uint32 i = 0; i < fieldCount; i++) {
		status_t status = parse_native_field(headers, area, dataSize, depth, message);
		if (status != B_OK)
			return status;
	}
	return B_OK;
}

// The magic is read in host order, so finding the swapped R5 value means the sender had the other
// byte order. The native layout is accepted in host order only. The caller must ensure that the
// four bytes are there.
status_t parse_layout(const uint8* data, size_t size, int32 depth, ParsedMessage* message)
{
	switch (host_uint32(data)) {
	case kR5Magic:
		return parse_r5(data, size, false, depth, message);
	case kR5SwappedMagic:
		return parse_r5(data, size, true, depth, message);
	case kNativeMagic:
		return parse_native(data, size, depth, message);
	default:
		return B_NOT_A_MESSAGE;
	}
}

status_t parse_message(const uint8* data, size_t size, int32 depth, ParsedMessage* message)
{
	// Each nested message is parsed by a deeper call, so this bounds the recursion. The outermost
	// message read has depth 0.
	if (depth > kMaxNestingDepth)
		return B_BAD_VALUE;
	if (size < kMagicSize)
		return B_NOT_A_MESSAGE;
	status_t status = parse_layout(data, size, depth, message);
	if (status != B_OK)
		return status;
	// The R5 header has no room for the drop flag, so in every layout the
	// drop point that comes with the flag stands for it: a dropped message
	// stays dropped through any number of flattenings.
	const auto dropPoint = message->index.find(kDropPointField);
	message->wasDropped = dropPoint != message->index.end() &&
	                      message->fields[dropPoint->second].type == B_POINT_TYPE;
	return B_OK;
}

// Reads until buffer holds length bytes; the stream ending first means the
// message is cut short.
status_t fill_from_stream(BDataIO* stream, std::vector<uint8>& buffer, size_t length,
                          status_t shortStatus)
{
	// Bytes already in the buffer count towards length, so one buffer can be filled in stages.
	// Missing 150000 bytes, it asks for 65536, 65536 and 18928 if each read is full. It never asks
	// beyond length, which leaves whatever follows in the stream.
	while (buffer.size() < length) {
		const size_t have = buffer.size();
		const size_t want = std::min(length - have, kStreamChunkSize);
		try {
			buffer.resize(have + want);
		} catch (const std::bad_alloc&) {
			return B_NO_MEMORY;
		}
		const ssize_t got = stream->Read(buffer.data() + have, want);
		if (got < 0)
			return static_cast<status_t>(got);
		// Trims the buffer to what arrived, since a read may return less than asked and the loop
		// goes by the buffer's size.
		buffer.resize(have + static_cast<size_t>(got));
		if (got == 0)
			return shortStatus;
	}
	return B_OK;
}

} // namespace

// Checks one item and yields the bytes to store. These are the caller's own unless they have to
// change, in which case they stand in scratch; so stored is valid only while both data and scratch
// are.
status_t MessageCodec::PrepareItem(type_code type, const uint8* data, size_t size, bool swapped,
                                   int32 depth, std::vector<uint8>& scratch, const uint8** stored,
                                   size_t* storedSize)
{
	const TypeLayout layout = layout_of(type);
	*stored = data;
	*storedSize = size;
	switch (layout.layout) {
	case ItemLayout::kBytes:
		return B_OK;
	case ItemLayout::kWords:
		// A 16-byte item of 4-byte words passes and is swapped as four separate numbers; one of 15
		// bytes is refused.
		if (size % layout.wordSize != 0)
			return B_BAD_VALUE;
		if (swapped)
			*stored = swapped_copy(data, size, layout.wordSize, scratch);
		return B_OK;
	case ItemLayout::kSingleNumber:
		// The item's own size is the word size here, so an 8-byte value is swapped as a whole and
		// not as two halves.
		if (size != 4 && size != 8)
			return B_BAD_VALUE;
		if (swapped)
			*stored = swapped_copy(data, size, size, scratch);
		return B_OK;
	case ItemLayout::kRef:
		if (size < kRefHeaderSize)
			return B_BAD_VALUE;
		if (swapped) {
			scratch.assign(data, data + size);
			// Only the two numbers at the front depend on byte order; the bytes after them are
			// kept as they are.
			swap_word(scratch.data(), kRefDeviceSize);
			swap_word(scratch.data() + kRefDeviceSize, kRefDirectorySize);
			*stored = scratch.data();
		}
		return B_OK;
	case ItemLayout::kMessage: {
		// Whatever layout it came in, a nested message is kept as Write
		// writes it, so that flattening the outer one is plain copying.
		ParsedMessage nested;
		// swapped is not handed on, because a nested message has its own magic and so tells its
		// own byte order.
		status_t status = parse_message(data, size, depth + 1, &nested);
		if (status == B_OK)
			status = Write(nested.what, nested.fields, &scratch);
		if (status != B_OK)
			return status;
		*stored = scratch.data();
		*storedSize = scratch.size();
		return B_OK;
	}
	}
	return B_OK;
}

// Finds the field by a linear search or appends a new one. fixedSize and expectedBytes take effect
// only on creation. The pointer is good until fields grows or shrinks.
status_t MessageCodec::FieldFor(std::vector<MessageField>& fields, std::string_view name,
                                type_code type, bool fixedSize, size_t expectedBytes,
                                MessageField** field)
{
	status_t status = check_field_name(name, type);
	if (status != B_OK)
		return status;
	*field = find_field(fields, name);
	if (*field != nullptr)
		return (*field)->type == type ? B_OK : B_BAD_TYPE;
	return append_field(fields, name, type, fixedSize, expectedBytes, field);
}

status_t MessageCodec::AppendItem(MessageField& field, const void* data, size_t size, bool swapped,
                                  int32 depth)
{
	if (size == 0)
		return B_BAD_VALUE;
	std::vector<uint8> scratch;
	const uint8* stored = nullptr;
	size_t storedSize = 0;
	status_t status = PrepareItem(field.type, static_cast<const uint8*>(data), size, swapped, depth,
	                              scratch, &stored, &storedSize);
	if (status != B_OK)
		return status;
	return field.Append(stored, storedSize);
}

status_t MessageCodec::AddItem(std::vector<MessageField>& fields, std::string_view name,
                               type_code type, bool fixedSize, const void* data, size_t size,
                               bool swapped, int32 depth)
{
	// Tells a field created by this call from one that was there before. If the item fails, only
	// the new one is removed; an existing field keeps its items.
	const size_t fieldsBefore = fields.size();
	MessageField* field = nullptr;
	status_t status = FieldFor(fields, name, type, fixedSize, 0, &field);
	if (status == B_OK)
		status = AppendItem(*field, data, size, swapped, depth);
	// A field is never left without items.
	if (status != B_OK && fields.size() > fieldsBefore)
		fields.pop_back();
	return status;
}

ssize_t MessageCodec::FlattenedSize(const std::vector<MessageField>& fields)
{
	int64 size = kR5HeaderSize + kR5TerminatorSize;
	for (const MessageField& field : fields)
		size += r5_field_size(field);
	// The limit keeps the size representable in the header's 32-bit field. The error is returned
	// as a negative value, which callers must test before using the result as a size.
	if (size > kMaxFlatMessageSize)
		return B_BAD_VALUE;
	return static_cast<ssize_t>(size);
}

// buffer must hold FlattenedSize(fields) bytes, and that call must have succeeded, because its
// result is cast here without a test.
void MessageCodec::Write(uint32 what, const std::vector<MessageField>& fields, uint8* buffer)
{
	const uint32 size = static_cast<uint32>(FlattenedSize(fields));
	FlatWriter writer(buffer);
	writer.UInt32(kR5Magic);
	// Holds the checksum's place. The sum covers the header bytes after it, so it can be filled in
	// only once size, what and flags are written.
	writer.UInt32(0);
	writer.UInt32(size);
	writer.UInt32(what);
	writer.UInt8(kR5HeaderValid);
	const uint32 checksum =
	    r5_checksum(buffer + kMagicSize + sizeof(uint32), kR5HeaderSize - kMagicSize - 4);
	std::memcpy(buffer + kMagicSize, &checksum, sizeof(checksum));

	for (const MessageField& field : fields)
		write_r5_field(writer, field);
	writer.UInt8(0);
}

// Leaves bytes exactly as long as the message, replacing whatever they held.
status_t MessageCodec::Write(uint32 what, const std::vector<MessageField>& fields,
                             std::vector<uint8>* bytes)
{
	const ssize_t size = FlattenedSize(fields);
	if (size < 0)
		return static_cast<status_t>(size);
	try {
		bytes->resize(static_cast<size_t>(size));
	} catch (const std::bad_alloc&) {
		return B_NO_MEMORY;
	}
	Write(what, fields, bytes->data());
	return B_OK;
}

// How many bytes from the start of a message Length needs to see. It depends on the layout, so the
// magic has to be read first.
status_t MessageCodec::PrefixLength(uint32 magic, size_t* length)
{
	switch (magic) {
	case kR5Magic:
	case kR5SwappedMagic:
		*length = kR5SizePrefix;
		return B_OK;
	case kNativeMagic:
		*length = kNativeHeaderSize;
		return B_OK;
	default:
		return B_NOT_A_MESSAGE;
	}
}

// Reads the total length from the header alone; prefix must hold as many bytes as PrefixLength
// gave. Whether the rest agrees is left to the parser.
status_t MessageCodec::Length(const uint8* prefix, size_t* length)
{
	const uint32 magic = host_uint32(prefix);
	if (magic == kNativeMagic) {
		MessageReader reader(prefix + kNativeDataSizeOffset, 2 * sizeof(uint32), false);
		uint32 dataSize = 0;
		uint32 fieldCount = 0;
		if (!reader.ReadUInt32(&dataSize) || !reader.ReadUInt32(&fieldCount))
			return B_BAD_VALUE;
		const uint64 total =
		    kNativeHeaderSize + static_cast<uint64>(fieldCount) * kNativeFieldHeaderSize + dataSize;
		if (total > static_cast<uint64>(kMaxFlatMessageSize))
			return B_BAD_VALUE;
		*length = static_cast<size_t>(total);
		return B_OK;
	}
	if (magic != kR5Magic && magic != kR5SwappedMagic)
		return B_NOT_A_MESSAGE;
	// The size stands after the 4-byte magic and the 4-byte checksum, in the sender's byte order.
	MessageReader reader(prefix + 8, sizeof(int32), magic == kR5SwappedMagic);
	int32 flatSize = 0;
	if (!reader.ReadInt32(&flatSize) || flatSize < static_cast<int32>(kR5MinimumSize))
		return B_BAD_VALUE;
	*length = static_cast<size_t>(flatSize);
	return B_OK;
}

// The input is read to its end before the message changes, so a failure never leaves half of it
// behind: the fields are cleared and what keeps its earlier value.
status_t MessageCodec::Read(BMessage* message, const uint8* data, size_t size)
{
	ParsedMessage parsed;
	const status_t status = parse_message(data, size, 0, &parsed);
	if (status != B_OK) {
		message->mFields.clear();
		message->mWasDropped = false;
		return status;
	}
	message->what = parsed.what;
	message->mFields = std::move(parsed.fields);
	message->mWasDropped = parsed.wasDropped;
	return B_OK;
}

status_t MessageCodec::Read(BMessage* message, BDataIO* stream)
{
	std::vector<uint8> buffer;
	size_t prefixLength = 0;
	size_t length = 0;
	// Three stages on one buffer: the magic, the prefix that contains the size, then the rest. A
	// stream that ends within the magic holds no message; one that ends later holds a broken one.
	status_t status = fill_from_stream(stream, buffer, kMagicSize, B_NOT_A_MESSAGE);
	if (status == B_OK)
		status = PrefixLength(host_uint32(buffer.data()), &prefixLength);
	if (status == B_OK)
		status = fill_from_stream(stream, buffer, prefixLength, B_BAD_VALUE);
	if (status == B_OK)
		status = Length(buffer.data(), &length);
	// The prefix has already been taken from the stream. A shorter message would mean that bytes
	// beyond its end were consumed as well.
	if (status == B_OK && length < prefixLength)
		status = B_BAD_VALUE;
	if (status == B_OK)
		status = fill_from_stream(stream, buffer, length, B_BAD_VALUE);
	if (status != B_OK) {
		message->mFields.clear();
		message->mWasDropped = false;
		return status;
	}
	return Read(message, buffer.data(), buffer.size());
}

} // namespace BPrivate
