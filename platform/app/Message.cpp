/*
 * Keeps a message as a list of named fields, each with one type and one or more items, and adds,
 * finds, replaces, removes, prints and flattens them. The typed Add methods go through AddData,
 * the Find and Has methods through _FindItem, and the Replace methods through ReplaceData, so the
 * checks on name, type and index sit in few places. Refs and nested messages are turned into plain
 * bytes on the way in and parsed again on the way out. MessageCodec handles the flattened form as
 * well as the adding of items.
 */
#include "Message.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include <DataIO.h>

#include "MessageCodec.h"
#include "MessageField.h"
#include "MessageFormat.h"

using BPrivate::MessageCodec;
using BPrivate::MessageField;

namespace {

// mark_message_dropped writes these names and DropPoint reads them. They are ordinary fields, so
// CountNames, PrintToStream and Flatten include them.
constexpr char kDropPointField[] = "_drop_point_";
constexpr char kDropOffsetField[] = "_drop_offset_";

// Hands AddData the object's own bytes as one fixed-size item. The size comes from the deduced
// type, so it has to be the one the matching Find method expects: 4 bytes for an int32,
// sizeof(BPoint) for a point.
template <typename Value>
status_t add_fixed(BMessage* message, const char* name, type_code type, const Value& value)
{
	return message->AddData(name, type, &value, sizeof(value), true);
}

// A ref item: device, directory, then the name with its NUL when there is one.
std::vector<uint8> flat_ref(const entry_ref& ref)
{
	// The NUL is counted, so "foo" takes 4 bytes. A null name takes none, and the item then ends
	// right after the header, which is how FindRef recognises it.
	const size_t nameSize = ref.name != nullptr ? std::strlen(ref.name) + 1 : 0;
	std::vector<uint8> bytes(BPrivate::kRefHeaderSize + nameSize);
	std::memcpy(bytes.data(), &ref.device, BPrivate::kRefDeviceSize);
	std::memcpy(bytes.data() + BPrivate::kRefDeviceSize, &ref.directory,
	            BPrivate::kRefDirectorySize);
	if (nameSize != 0)
		std::memcpy(bytes.data() + BPrivate::kRefHeaderSize, ref.name, nameSize);
	return bytes;
}

// Takes the code as four bytes, highest first, and wants each one printable. 0x41424344 passes and
// is shown as 'ABCD'; a code of 5 has zero bytes, fails, and is shown as 0x00000005.
bool is_printable_code(uint32 code)
{
	for (int shift = 24; shift >= 0; shift -= 8) {
		// The mask keeps the argument between 0 and 255, since isprint is undefined for negative
		// values other than EOF.
		if (!std::isprint(static_cast<int>((code >> shift) & 0xff)))
			return false;
	}
	return true;
}

void print_code(uint32 code)
{
	if (is_printable_code(code)) {
		printf("'%c%c%c%c'", static_cast<char>(code >> 24), static_cast<char>(code >> 16),
		       static_cast<char>(code >> 8), static_cast<char>(code));
	} else
		printf("0x%08x", static_cast<unsigned>(code));
}

void print_indent(int depth)
{
	for (int i = 0; i < depth; i++)
		printf("    ");
}

// Declared ahead because print_item and print_message call each other when messages are nested.
void print_message(const BMessage& message, int depth);

// Copies the bytes out instead of casting the pointer, as item data need not be aligned for Value.
// The caller must have checked that the item holds sizeof(Value) bytes.
template <typename Value> Value read_value(const void* data)
{
	Value value;
	std::memcpy(&value, data, sizeof(value));
	return value;
}

// One item in a readable form: known types by value, anything else by size.
void print_item(type_code type, const void* data, ssize_t size, int depth)
{
	// Size is tested together with type, so a B_INT32_TYPE item of 3 bytes matches no typed branch
	// and is printed as its code and size.
	const auto fits = [size](size_t expected) { return static_cast<size_t>(size) == expected; };
	if (type == B_INT32_TYPE && fits(4)) {
		const int32 value = read_value<int32>(data);
		printf("int32(%d or 0x%x)\n", static_cast<int>(value), static_cast<unsigned>(value));
	} else if (type == B_INT64_TYPE && fits(8)) {
		printf("int64(%lld)\n", static_cast<long long>(read_value<int64>(data)));
	} else if (type == B_BOOL_TYPE && fits(1)) {
		printf("bool(%s)\n", *static_cast<const uint8*>(data) != 0 ? "true" : "false");
	} else if (type == B_FLOAT_TYPE && fits(4)) {
		printf("float(%.4f)\n", static_cast<double>(read_value<float>(data)));
	} else if (type == B_DOUBLE_TYPE && fits(8)) {
		printf("double(%.8f)\n", read_value<double>(data));
	} else if (type == B_STRING_TYPE && std::memchr(data, '\0', static_cast<size_t>(size))) {
		// The memchr in the condition has found a NUL inside the item, so %s stops within its
		// bytes. A string item without a NUL is printed by size only.
		printf("string(\"%s\", %zd bytes)\n", static_cast<const char*>(data), size);
	} else if (type == B_POINT_TYPE && fits(sizeof(BPoint))) {
		const BPoint point = read_value<BPoint>(data);
		printf("BPoint(x:%.1f, y:%.1f)\n", static_cast<double>(point.x),
		       static_cast<double>(point.y));
	} else if (type == B_RECT_TYPE && fits(sizeof(BRect))) {
		const BRect rect = read_value<BRect>(data);
		printf("BRect(l:%.1f, t:%.1f, r:%.1f, b:%.1f)\n", static_cast<double>(rect.left),
		       static_cast<double>(rect.top), static_cast<double>(rect.right),
		       static_cast<double>(rect.bottom));
	} else if (type == B_MESSAGE_TYPE) {
		// A nested message is stored flattened, so it has to be read into a temporary first. Its
		// opening line continues the "name[i] = " already printed, and depth is where its closing
		// brace goes.
		BMessage nested;
		if (MessageCodec::Read(&nested, static_cast<const uint8*>(data),
		                       static_cast<size_t>(size)) == B_OK) {
			print_message(nested, depth);
		} else
			printf("message(unreadable, %zd bytes)\n", size);
	} else {
		print_code(type);
		printf(", %zd bytes\n", size);
	}
}

void print_message(const BMessage& message, int depth)
{
	printf("BMessage(");
	print_code(message.what);
	printf(") {\n");
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	// The loop ends at the first index GetInfo refuses. GetInfo searches from the first field on
	// each call, so the work grows with the square of the number of fields.
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 item = 0; item < count; item++) {
			const void* data = nullptr;
			ssize_t size = 0;
			if (message.FindData(name, type, item, &data, &size) != B_OK)
				continue;
			print_indent(depth + 1);
			printf("%s[%d] = ", name, static_cast<int>(item));
			print_item(type, data, size, depth + 1);
		}
	}
	print_indent(depth);
	printf("}\n");
}

} // namespace

namespace BPrivate {

// Records a drop as two point fields and turns on WasDropped only once both have been added.
status_t mark_message_dropped(BMessage* message, BPoint dropPoint, BPoint dropOffset)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Points of an earlier drop have to go first: adding under an existing name appends an item,
	// and DropPoint reads item 0, so it would keep returning the old position. On a first drop
	// there is nothing to remove, and that status is ignored.
	message->RemoveName(kDropPointField);
	message->RemoveName(kDropOffsetField);
	status_t status = message->AddPoint(kDropPointField, dropPoint);
	if (status == B_OK)
		status = message->AddPoint(kDropOffsetField, dropOffset);
	if (status == B_OK)
		message->mWasDropped = true;
	return status;
}

} // namespace BPrivate

// #pragma mark - life cycle

BMessage::BMessage() : what(0), mWasDropped(false)
{
}

BMessage::BMessage(uint32 whatCode) : what(whatCode), mWasDropped(false)
{
}

// The copy takes the dropped mark along with the fields, so WasDropped and DropPoint give the same
// answers on both messages.
BMessage::BMessage(const BMessage& other) = default;

// Takes over the fields and leaves the other message empty and not dropped, though its what stays
// as it was.
BMessage::BMessage(BMessage&& other) noexcept
    : what(other.what), mFields(std::move(other.mFields)), mWasDropped(other.mWasDropped)
{
	other.mFields.clear();
	other.mWasDropped = false;
}

BMessage::~BMessage() = default;

BMessage& BMessage::operator=(const BMessage& other) = default;

BMessage& BMessage::operator=(BMessage&& other) noexcept
{
	// Self-assignment has to skip the body, which would otherwise end by clearing the message's
	// own fields.
	if (this != &other) {
		what = other.what;
		mFields = std::move(other.mFields);
		mWasDropped = other.mWasDropped;
		// A container that was moved from may still hold elements, so it is emptied explicitly.
		other.mFields.clear();
		other.mWasDropped = false;
	}
	return *this;
}

// #pragma mark - fields

status_t BMessage::GetInfo(type_code typeRequested, int32 index, char** nameFound,
                           type_code* typeFound, int32* countFound) const
{
	// Serves callers that keep the name in a plain char pointer. The text still belongs to the
	// field and must not be written to. After a failure the name is null.
	const char* name = nullptr;
	const status_t status = GetInfo(typeRequested, index, &name, typeFound, countFound);
	if (nameFound != nullptr)
		*nameFound = const_cast<char*>(name);
	return status;
}

// The index counts only fields of the requested type. With a (int32), b (string) and c (int32),
// index 1 gives c for B_INT32_TYPE but b for B_ANY_TYPE. Each result pointer may be null; the
// others are reset first, so a failed call leaves null and 0 behind. The name found points into
// the field and must not be used once that field is gone.
status_t BMessage::GetInfo(type_code typeRequested, int32 index, const char** nameFound,
                           type_code* typeFound, int32* countFound) const
{
	if (nameFound != nullptr)
		*nameFound = nullptr;
	if (typeFound != nullptr)
		*typeFound = 0;
	if (countFound != nullptr)
		*countFound = 0;
	if (index < 0)
		return B_BAD_INDEX;

	int32 matching = 0;
	for (const MessageField& field : mFields) {
		if (typeRequested != B_ANY_TYPE && field.type != typeRequested)
			continue;
		// The old value is this field's position among the matches. When the loop runs out,
		// matching holds their total, which the last line uses to choose the error.
		if (matching++ != index)
			continue;
		if (nameFound != nullptr)
			*nameFound = field.name.c_str();
		if (typeFound != nullptr)
			*typeFound = field.type;
		if (countFound != nullptr)
			*countFound = field.Count();
		return B_OK;
	}
	// Two int32 fields and index 2 give B_BAD_INDEX, while a message with no int32 field gives
	// B_BAD_TYPE. For B_ANY_TYPE there is no type to blame, so even an empty message gives
	// B_BAD_INDEX.
	return matching == 0 && typeRequested != B_ANY_TYPE ? B_BAD_TYPE : B_BAD_INDEX;
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound) const
{
	return GetInfo(name, typeFound, countFound, nullptr);
}

status_t BMessage::GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const
{
	return GetInfo(name, typeFound, nullptr, fixedSize);
}

// The two shorter forms end here, passing null for the result they do not offer. Results are
// cleared before the name is checked, so a failed call does not leave old values in them.
status_t BMessage::GetInfo(const char* name, type_code* typeFound, int32* countFound,
                           bool* fixedSize) const
{
	if (typeFound != nullptr)
		*typeFound = 0;
	if (countFound != nullptr)
		*countFound = 0;
	if (fixedSize != nullptr)
		*fixedSize = false;
	if (name == nullptr)
		return B_BAD_VALUE;
	const MessageField* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (typeFound != nullptr)
		*typeFound = field->type;
	if (countFound != nullptr)
		*countFound = field->Count();
	if (fixedSize != nullptr)
		*fixedSize = field->fixedSize;
	return B_OK;
}

// Counts names, not items: a field holding three int32 values adds 1.
int32 BMessage::CountNames(type_code type) const
{
	int32 count = 0;
	for (const MessageField& field : mFields) {
		if (type == B_ANY_TYPE || field.type == type)
			count++;
	}
	return count;
}

bool BMessage::IsEmpty() const
{
	return mFields.empty();
}

// Leaves what alone, so a caller that wants a blank message has to reset it too, as FindMessage
// does.
void BMessage::MakeEmpty()
{
	mFields.clear();
	mWasDropped = false;
}

void BMessage::PrintToStream() const
{
	print_message(*this, 0);
}

bool BMessage::WasDropped() const
{
	return mWasDropped;
}

// The statuses can be ignored because _FindValue resets its output before searching: without
// stored points, both results are a default BPoint. WasDropped is not consulted.
BPoint BMessage::DropPoint(BPoint* offset) const
{
	if (offset != nullptr)
		FindPoint(kDropOffsetField, offset);
	BPoint point;
	FindPoint(kDropPointField, &point);
	return point;
}

// #pragma mark - flattening

ssize_t BMessage::FlattenedSize() const
{
	return MessageCodec::FlattenedSize(mFields);
}

// The caller provides at least FlattenedSize() bytes. The codec's Write is given no buffer size
// here, so a buffer that is too small has to be refused before the call.
status_t BMessage::Flatten(char* buffer, ssize_t size) const
{
	const ssize_t needed = FlattenedSize();
	// A negative size is an error code and is passed on as the status.
	if (needed < 0)
		return static_cast<status_t>(needed);
	if (buffer == nullptr || size < needed)
		return B_BAD_VALUE;
	MessageCodec::Write(what, mFields, reinterpret_cast<uint8*>(buffer));
	return B_OK;
}

status_t BMessage::Flatten(BDataIO* stream, ssize_t* size) const
{
	if (size != nullptr)
		*size = 0;
	if (stream == nullptr)
		return B_BAD_VALUE;
	// The message is flattened to memory first, so one that cannot be flattened leaves the stream
	// untouched. After that, size receives the count WriteExactly reported, even if the write
	// failed.
	std::vector<uint8> bytes;
	status_t status = MessageCodec::Write(what, mFields, &bytes);
	if (status != B_OK)
		return status;
	size_t written = 0;
	status = stream->WriteExactly(bytes.data(), bytes.size(), &written);
	if (size != nullptr)
		*size = static_cast<ssize_t>(written);
	return status;
}

// The buffer comes without a size, so the length is taken from its own header and the caller must
// pass a complete flattened message. A null buffer or a refused header removes the fields but
// leaves what unchanged.
status_t BMessage::Unflatten(const char* flatBuffer)
{
	if (flatBuffer == nullptr) {
		MakeEmpty();
		return B_BAD_VALUE;
	}
	const uint8* bytes = reinterpret_cast<const uint8*>(flatBuffer);
	uint32 magic;
	std::memcpy(&magic, bytes, sizeof(magic));
	size_t prefixLength = 0;
	size_t length = 0;
	// Called for its status: the magic number has to be recognised before Length interprets the
	// bytes that go with it.
	status_t status = MessageCodec::PrefixLength(magic, &prefixLength);
	if (status == B_OK)
		status = MessageCodec::Length(bytes, &length);
	if (status != B_OK) {
		MakeEmpty();
		return status;
	}
	return MessageCodec::Read(this, bytes, length);
}

status_t BMessage::Unflatten(BDataIO* stream)
{
	if (stream == nullptr) {
		MakeEmpty();
		return B_BAD_VALUE;
	}
	return MessageCodec::Read(this, stream);
}

// #pragma mark - removing

status_t BMessage::RemoveData(const char* name, int32 index)
{
	// Searches with an iterator of its own, since erase needs one and _FindField returns a
	// pointer.
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto field = mFields.begin(); field != mFields.end(); ++field) {
		if (field->name != name)
			continue;
		if (index < 0 || index >= field->Count())
			return B_BAD_INDEX;
		// Removing the only item removes the field as well, so the next lookup reports
		// B_NAME_NOT_FOUND and not B_BAD_INDEX, and CountNames no longer counts it.
		if (field->Count() == 1)
			mFields.erase(field);
		else
			field->Remove(index);
		return B_OK;
	}
	return B_NAME_NOT_FOUND;
}

status_t BMessage::RemoveName(const char* name)
{
	if (name == nullptr)
		return B_BAD_VALUE;
	for (auto field = mFields.begin(); field != mFields.end(); ++field) {
		if (field->name == name) {
			// The erase invalidates the iterator, so the loop must not go on after it.
			mFields.erase(field);
			return B_OK;
		}
	}
	return B_NAME_NOT_FOUND;
}

// #pragma mark - adding

status_t BMessage::AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
                           bool isFixedSize, int32)
{
	// Also covers the typed Add methods, which leave the check on name to this one. An item needs
	// at least one byte; an empty string still passes because AddString counts its NUL. The
	// unnamed int32 parameter is ignored.
	if (name == nullptr || data == nullptr || numBytes <= 0)
		return B_BAD_VALUE;
	return MessageCodec::AddItem(mFields, name, type, isFixedSize, data,
	                             static_cast<size_t>(numBytes), false, 0);
}

status_t BMessage::AddBool(const char* name, bool value)
{
	// One byte, as every flattened message stores it.
	const uint8 byte = value ? 1 : 0;
	return add_fixed(this, name, B_BOOL_TYPE, byte);
}

// From here to AddRect the methods differ only in type code and parameter type. The parameter type
// sets the stored size, so changing it on one side breaks the size check in _FindValue.
status_t BMessage::AddInt8(const char* name, int8 value)
{
	return add_fixed(this, name, B_INT8_TYPE, value);
}

status_t BMessage::AddInt16(const char* name, int16 value)
{
	return add_fixed(this, name, B_INT16_TYPE, value);
}

status_t BMessage::AddInt32(const char* name, int32 value)
{
	return add_fixed(this, name, B_INT32_TYPE, value);
}

status_t BMessage::AddInt64(const char* name, int64 value)
{
	return add_fixed(this, name, B_INT64_TYPE, value);
}

status_t BMessage::AddUInt8(const char* name, uint8 value)
{
	return add_fixed(this, name, B_UINT8_TYPE, value);
}

status_t BMessage::AddUInt16(const char* name, uint16 value)
{
	return add_fixed(this, name, B_UINT16_TYPE, value);
}

status_t BMessage::AddUInt32(const char* name, uint32 value)
{
	return add_fixed(this, name, B_UINT32_TYPE, value);
}

status_t BMessage::AddUInt64(const char* name, uint64 value)
{
	return add_fixed(this, name, B_UINT64_TYPE, value);
}

status_t BMessage::AddFloat(const char* name, float value)
{
	return add_fixed(this, name, B_FLOAT_TYPE, value);
}

status_t BMessage::AddDouble(const char* name, double value)
{
	return add_fixed(this, name, B_DOUBLE_TYPE, value);
}

status_t BMessage::AddPoint(const char* name, BPoint value)
{
	return add_fixed(this, name, B_POINT_TYPE, value);
}

status_t BMessage::AddRect(const char* name, BRect value)
{
	return add_fixed(this, name, B_RECT_TYPE, value);
}

// The NUL is stored with the text, because FindString refuses an item without one: "hi" takes 3
// bytes. Lengths differ between items, so the field is not marked as fixed-size.
status_t BMessage::AddString(const char* name, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	return AddData(name, B_STRING_TYPE, string, static_cast<ssize_t>(std::strlen(string) + 1),
	               false);
}

// The length is measured with strlen, so a NUL inside the BString ends the stored text there.
status_t BMessage::AddString(const char* name, const BString& string)
{
	return AddString(name, string.String());
}

// Stores the address, not what it points to. The value is of use only in the process that added
// it, and only while the object exists.
status_t BMessage::AddPointer(const char* name, const void* pointer)
{
	return add_fixed(this, name, B_POINTER_TYPE, pointer);
}

status_t BMessage::AddRef(const char* name, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	const std::vector<uint8> bytes = flat_ref(*ref);
	return AddData(name, B_REF_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()), false);
}

// Stores a flattened snapshot, so later changes to message do not reach the item. The bytes are
// complete before this message's fields change, which also covers adding a message to itself.
status_t BMessage::AddMessage(const char* name, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	std::vector<uint8> bytes;
	status_t status = MessageCodec::Write(message->what, message->mFields, &bytes);
	if (status != B_OK)
		return status;
	return AddData(name, B_MESSAGE_TYPE, bytes.data(), static_cast<ssize_t>(bytes.size()), false);
}

// #pragma mark - finding

const MessageField* BMessage::_FindField(const char* name) const
{
	// A linear search for the exact name, which the callers have already checked for null. The
	// pointer leads into mFields, so it must not be kept across adding or removing fields.
	for (const MessageField& field : mFields) {
		if (field.name == name)
			return &field;
	}
	return nullptr;
}

// Reuses the const search. Casting const away is valid because this overload is chosen only for a
// message that is not const.
MessageField* BMessage::_FindField(const char* name)
{
	return const_cast<MessageField*>(std::as_const(*this)._FindField(name));
}

// The lookup shared by the Find and Has methods. Checks go from name to type to index and the
// first failure decides the error: asking a string field for int32 item 9 gives B_BAD_TYPE.
// B_ANY_TYPE skips the type check. On failure the outputs are not written, so callers set them to
// null and 0 beforehand.
status_t BMessage::_FindItem(const char* name, type_code type, int32 index, const void** data,
                             ssize_t* numBytes) const
{
	if (name == nullptr)
		return B_BAD_VALUE;
	const MessageField* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	if (type != B_ANY_TYPE && field->type != type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	*data = field->ItemData(index);
	*numBytes = static_cast<ssize_t>(field->ItemSize(index));
	return B_OK;
}

// Copies out one item whose size must be exactly sizeof(Value). The output is reset first, so
// after any failure past the null check it holds Value(), such as 0, and not an earlier result.
template <typename Value>
status_t BMessage::_FindValue(const char* name, type_code type, int32 index, Value* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	*value = Value();
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = _FindItem(name, type, index, &data, &size);
	if (status != B_OK)
		return status;
	// Raw data added under a typed code may have another size.
	if (static_cast<size_t>(size) != sizeof(Value))
		return B_BAD_DATA;
	std::memcpy(value, data, sizeof(Value));
	return B_OK;
}

// Here and in the methods below, the form without an index means item 0.
status_t BMessage::FindData(const char* name, type_code type, const void** data,
                            ssize_t* numBytes) const
{
	return FindData(name, type, 0, data, numBytes);
}

status_t BMessage::FindData(const char* name, type_code type, int32 index, const void** data,
                            ssize_t* numBytes) const
{
	if (data == nullptr)
		return B_BAD_VALUE;
	*data = nullptr;
	// numBytes may be null, so the size goes to a local first. On failure the caller gets null
	// data and size 0.
	ssize_t size = 0;
	const status_t status = _FindItem(name, type, index, data, &size);
	if (numBytes != nullptr)
		*numBytes = size;
	return status;
}

status_t BMessage::FindBool(const char* name, bool* value) const
{
	return FindBool(name, 0, value);
}

status_t BMessage::FindBool(const char* name, int32 index, bool* value) const
{
	if (value == nullptr)
		return B_BAD_VALUE;
	// Read as a byte: any non-zero byte from outside means true.
	uint8 byte = 0;
	// Asking for a uint8 makes _FindValue insist on a one-byte item. On failure byte stays 0 and
	// the result is false.
	const status_t status = _FindValue(name, B_BOOL_TYPE, index, &byte);
	*value = byte != 0;
	return status;
}

// The Find methods for numbers, points and rects leave their checks to _FindValue. Nothing is
// converted: a value added with AddInt32 gives B_BAD_TYPE from FindInt64, even though it would
// fit.
status_t BMessage::FindInt8(const char* name, int8* value) const
{
	return _FindValue(name, B_INT8_TYPE, 0, value);
}

status_t BMessage::FindInt8(const char* name, int32 index, int8* value) const
{
	return _FindValue(name, B_INT8_TYPE, index, value);
}

status_t BMessage::FindInt16(const char* name, int16* value) const
{
	return _FindValue(name, B_INT16_TYPE, 0, value);
}

status_t BMessage::FindInt16(const char* name, int32 index, int16* value) const
{
	return _FindValue(name, B_INT16_TYPE, index, value);
}

status_t BMessage::FindInt32(const char* name, int32* value) const
{
	return _FindValue(name, B_INT32_TYPE, 0, value);
}

status_t BMessage::FindInt32(const char* name, int32 index, int32* value) const
{
	return _FindValue(name, B_INT32_TYPE, index, value);
}

status_t BMessage::FindInt64(const char* name, int64* value) const
{
	return _FindValue(name, B_INT64_TYPE, 0, value);
}

status_t BMessage::FindInt64(const char* name, int32 index, int64* value) const
{
	return _FindValue(name, B_INT64_TYPE, index, value);
}

status_t BMessage::FindUInt8(const char* name, uint8* value) const
{
	return _FindValue(name, B_UINT8_TYPE, 0, value);
}

status_t BMessage::FindUInt8(const char* name, int32 index, uint8* value) const
{
	return _FindValue(name, B_UINT8_TYPE, index, value);
}

status_t BMessage::FindUInt16(const char* name, uint16* value) const
{
	return _FindValue(name, B_UINT16_TYPE, 0, value);
}

status_t BMessage::FindUInt16(const char* name, int32 index, uint16* value) const
{
	return _FindValue(name, B_UINT16_TYPE, index, value);
}

status_t BMessage::FindUInt32(const char* name, uint32* value) const
{
	return _FindValue(name, B_UINT32_TYPE, 0, value);
}

status_t BMessage::FindUInt32(const char* name, int32 index, uint32* value) const
{
	return _FindValue(name, B_UINT32_TYPE, index, value);
}

status_t BMessage::FindUInt64(const char* name, uint64* value) const
{
	return _FindValue(name, B_UINT64_TYPE, 0, value);
}

status_t BMessage::FindUInt64(const char* name, int32 index, uint64* value) const
{
	return _FindValue(name, B_UINT64_TYPE, index, value);
}

status_t BMessage::FindFloat(const char* name, float* value) const
{
	return _FindValue(name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::FindFloat(const char* name, int32 index, float* value) const
{
	return _FindValue(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::FindDouble(const char* name, double* value) const
{
	return _FindValue(name, B_DOUBLE_TYPE, 0, value);
}

status_t BMessage::FindDouble(const char* name, int32 index, double* value) const
{
	return _FindValue(name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::FindPoint(const char* name, BPoint* value) const
{
	return _FindValue(name, B_POINT_TYPE, 0, value);
}

status_t BMessage::FindPoint(const char* name, int32 index, BPoint* value) const
{
	return _FindValue(name, B_POINT_TYPE, index, value);
}

status_t BMessage::FindRect(const char* name, BRect* value) const
{
	return _FindValue(name, B_RECT_TYPE, 0, value);
}

status_t BMessage::FindRect(const char* name, int32 index, BRect* value) const
{
	return _FindValue(name, B_RECT_TYPE, index, value);
}

status_t BMessage::FindString(const char* name, const char** string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, const char** string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	*string = nullptr;
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = _FindItem(name, B_STRING_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Bytes from outside need not end in a NUL: never hand those out.
	if (std::memchr(data, '\0', static_cast<size_t>(size)) == nullptr)
		return B_BAD_DATA;
	*string = static_cast<const char*>(data);
	return B_OK;
}

status_t BMessage::FindString(const char* name, BString* string) const
{
	return FindString(name, 0, string);
}

status_t BMessage::FindString(const char* name, int32 index, BString* string) const
{
	if (string == nullptr)
		return B_BAD_VALUE;
	const char* text = nullptr;
	const status_t status = FindString(name, index, &text);
	// Done on failure too, with text still null, so the call does not return early with the
	// caller's old text in place.
	string->SetTo(text);
	return status;
}

// Value is void* here, so the item must be as large as a pointer, and a failed lookup yields a
// null pointer.
status_t BMessage::FindPointer(const char* name, void** pointer) const
{
	return _FindValue(name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::FindPointer(const char* name, int32 index, void** pointer) const
{
	return _FindValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::FindRef(const char* name, entry_ref* ref) const
{
	return FindRef(name, 0, ref);
}

status_t BMessage::FindRef(const char* name, int32 index, entry_ref* ref) const
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	*ref = entry_ref();
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = _FindItem(name, B_REF_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	// Both numbers have to be there before they are copied. An item of exactly the header size is
	// valid and has no name.
	if (static_cast<size_t>(size) < BPrivate::kRefHeaderSize)
		return B_BAD_DATA;
	const uint8* bytes = static_cast<const uint8*>(data);
	std::memcpy(&ref->device, bytes, BPrivate::kRefDeviceSize);
	std::memcpy(&ref->directory, bytes + BPrivate::kRefDeviceSize, BPrivate::kRefDirectorySize);
	// No name after the numbers, or no device: a ref that names nothing.
	const size_t nameBytes = static_cast<size_t>(size) - BPrivate::kRefHeaderSize;
	if (nameBytes == 0 || ref->device == -1)
		return B_OK;
	const char* text = reinterpret_cast<const char*>(bytes + BPrivate::kRefHeaderSize);
	// The stored name may lack a NUL or have bytes after it, so it ends at the NUL or at the end
	// of the item, whichever comes first: 'a', 'b', NUL, 'c' gives "ab". The string then supplies
	// the NUL that set_name needs.
	const std::string leaf(text, strnlen(text, nameBytes));
	return ref->set_name(leaf.c_str());
}

status_t BMessage::FindMessage(const char* name, BMessage* message) const
{
	return FindMessage(name, 0, message);
}

status_t BMessage::FindMessage(const char* name, int32 index, BMessage* message) const
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Blanked before the lookup, so a missing item does not leave the caller's old contents
	// looking like a result.
	message->what = 0;
	message->MakeEmpty();
	const void* data = nullptr;
	ssize_t size = 0;
	status_t status = _FindItem(name, B_MESSAGE_TYPE, index, &data, &size);
	if (status != B_OK)
		return status;
	status =
	    MessageCodec::Read(message, static_cast<const uint8*>(data), static_cast<size_t>(size));
	// Resets the code after a failed Read, so the caller sees a what of 0 whichever step failed.
	if (status != B_OK)
		message->what = 0;
	return status;
}

// #pragma mark - replacing

status_t BMessage::ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes)
{
	return ReplaceData(name, type, 0, data, numBytes);
}

status_t BMessage::ReplaceData(const char* name, type_code type, int32 index, const void* data,
                               ssize_t numBytes)
{
	// Replacing does not create anything: the field and the item at index must already exist,
	// otherwise the matching error is returned and the message stays as it was.
	if (name == nullptr || data == nullptr || numBytes <= 0)
		return B_BAD_VALUE;
	MessageField* field = _FindField(name);
	if (field == nullptr)
		return B_NAME_NOT_FOUND;
	// The type must match exactly. B_ANY_TYPE is no wildcard here as it is in _FindItem.
	if (type != field->type)
		return B_BAD_TYPE;
	if (index < 0 || index >= field->Count())
		return B_BAD_INDEX;
	// Declared outside the call because stored may point into scratch, which therefore has to live
	// until Replace has run.
	std::vector<uint8> scratch;
	const uint8* stored = nullptr;
	size_t storedSize = 0;
	status_t status = MessageCodec::PrepareItem(type, static_cast<const uint8*>(data),
	                                            static_cast<size_t>(numBytes), false, 0, scratch,
	                                            &stored, &storedSize);
	if (status != B_OK)
		return status;
	return field->Replace(index, stored, storedSize);
}

// The size comes from the argument's type, as in add_fixed, so callers must pass the same type
// that the matching Add method stores.
template <typename Value>
status_t BMessage::_ReplaceValue(const char* name, type_code type, int32 index, const Value& value)
{
	return ReplaceData(name, type, index, &value, sizeof(value));
}

status_t BMessage::ReplaceBool(const char* name, bool value)
{
	return ReplaceBool(name, 0, value);
}

status_t BMessage::ReplaceBool(const char* name, int32 index, bool value)
{
	// Uses the same single byte as AddBool, since the size of bool is up to the compiler.
	const uint8 byte = value ? 1 : 0;
	return _ReplaceValue(name, B_BOOL_TYPE, index, byte);
}

status_t BMessage::ReplaceInt8(const char* name, int8 value)
{
	return _ReplaceValue(name, B_INT8_TYPE, 0, value);
}

status_t BMessage::ReplaceInt8(const char* name, int32 index, int8 value)
{
	return _ReplaceValue(name, B_INT8_TYPE, index, value);
}

status_t BMessage::ReplaceInt16(const char* name, int16 value)
{
	return _ReplaceValue(name, B_INT16_TYPE, 0, value);
}

status_t BMessage::ReplaceInt16(const char* name, int32 index, int16 value)
{
	return _ReplaceValue(name, B_INT16_TYPE, index, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 value)
{
	return _ReplaceValue(name, B_INT32_TYPE, 0, value);
}

status_t BMessage::ReplaceInt32(const char* name, int32 index, int32 value)
{
	return _ReplaceValue(name, B_INT32_TYPE, index, value);
}

status_t BMessage::ReplaceInt64(const char* name, int64 value)
{
	return _ReplaceValue(name, B_INT64_TYPE, 0, value);
}

status_t BMessage::ReplaceInt64(const char* name, int32 index, int64 value)
{
	return _ReplaceValue(name, B_INT64_TYPE, index, value);
}

status_t BMessage::ReplaceUInt8(const char* name, uint8 value)
{
	return _ReplaceValue(name, B_UINT8_TYPE, 0, value);
}

status_t BMessage::ReplaceUInt8(const char* name, int32 index, uint8 value)
{
	return _ReplaceValue(name, B_UINT8_TYPE, index, value);
}

status_t BMessage::ReplaceUInt16(const char* name, uint16 value)
{
	return _ReplaceValue(name, B_UINT16_TYPE, 0, value);
}

status_t BMessage::ReplaceUInt16(const char* name, int32 index, uint16 value)
{
	return _ReplaceValue(name, B_UINT16_TYPE, index, value);
}

status_t BMessage::ReplaceUInt32(const char* name, uint32 value)
{
	return _ReplaceValue(name, B_UINT32_TYPE, 0, value);
}

status_t BMessage::ReplaceUInt32(const char* name, int32 index, uint32 value)
{
	return _ReplaceValue(name, B_UINT32_TYPE, index, value);
}

status_t BMessage::ReplaceUInt64(const char* name, uint64 value)
{
	return _ReplaceValue(name, B_UINT64_TYPE, 0, value);
}

status_t BMessage::ReplaceUInt64(const char* name, int32 index, uint64 value)
{
	return _ReplaceValue(name, B_UINT64_TYPE, index, value);
}

status_t BMessage::ReplaceFloat(const char* name, float value)
{
	return _ReplaceValue(name, B_FLOAT_TYPE, 0, value);
}

status_t BMessage::ReplaceFloat(const char* name, int32 index, float value)
{
	return _ReplaceValue(name, B_FLOAT_TYPE, index, value);
}

status_t BMessage::ReplaceDouble(const char* name, double value)
{
	return _ReplaceValue(name, B_DOUBLE_TYPE, 0, value);
}

status_t BMessage::ReplaceDouble(const char* name, int32 index, double value)
{
	return _ReplaceValue(name, B_DOUBLE_TYPE, index, value);
}

status_t BMessage::ReplacePoint(const char* name, BPoint value)
{
	return _ReplaceValue(name, B_POINT_TYPE, 0, value);
}

status_t BMessage::ReplacePoint(const char* name, int32 index, BPoint value)
{
	return _ReplaceValue(name, B_POINT_TYPE, index, value);
}

status_t BMessage::ReplaceRect(const char* name, BRect value)
{
	return _ReplaceValue(name, B_RECT_TYPE, 0, value);
}

status_t BMessage::ReplaceRect(const char* name, int32 index, BRect value)
{
	return _ReplaceValue(name, B_RECT_TYPE, index, value);
}

status_t BMessage::ReplaceString(const char* name, const char* string)
{
	return ReplaceString(name, 0, string);
}

status_t BMessage::ReplaceString(const char* name, int32 index, const char* string)
{
	if (string == nullptr)
		return B_BAD_VALUE;
	// The new text may differ in length from the old, so its own size is passed, NUL included:
	// going from "no" to "yes" changes the item from 3 to 4 bytes.
	return ReplaceData(name, B_STRING_TYPE, index, string,
	                   static_cast<ssize_t>(std::strlen(string) + 1));
}

status_t BMessage::ReplaceString(const char* name, const BString& string)
{
	return ReplaceString(name, 0, string.String());
}

status_t BMessage::ReplaceString(const char* name, int32 index, const BString& string)
{
	return ReplaceString(name, index, string.String());
}

// Value is deduced as a pointer type, so the address itself becomes the item and nothing is read
// through it.
status_t BMessage::ReplacePointer(const char* name, const void* pointer)
{
	return _ReplaceValue(name, B_POINTER_TYPE, 0, pointer);
}

status_t BMessage::ReplacePointer(const char* name, int32 index, const void* pointer)
{
	return _ReplaceValue(name, B_POINTER_TYPE, index, pointer);
}

status_t BMessage::ReplaceRef(const char* name, const entry_ref* ref)
{
	return ReplaceRef(name, 0, ref);
}

status_t BMessage::ReplaceRef(const char* name, int32 index, const entry_ref* ref)
{
	if (ref == nullptr)
		return B_BAD_VALUE;
	// Built by the same helper as in AddRef, so FindRef can read added and replaced refs alike.
	const std::vector<uint8> bytes = flat_ref(*ref);
	return ReplaceData(name, B_REF_TYPE, index, bytes.data(), static_cast<ssize_t>(bytes.size()));
}

status_t BMessage::ReplaceMessage(const char* name, const BMessage* message)
{
	return ReplaceMessage(name, 0, message);
}

status_t BMessage::ReplaceMessage(const char* name, int32 index, const BMessage* message)
{
	if (message == nullptr)
		return B_BAD_VALUE;
	// Flattening comes first, so a message that cannot be written leaves the old item in place.
	std::vector<uint8> bytes;
	status_t status = MessageCodec::Write(message->what, message->mFields, &bytes);
	if (status != B_OK)
		return status;
	return ReplaceData(name, B_MESSAGE_TYPE, index, bytes.data(),
	                   static_cast<ssize_t>(bytes.size()));
}

// #pragma mark - querying

bool BMessage::HasData(const char* name, type_code type, int32 index) const
{
	// A null name, a missing field, another type and an index out of range all answer false.
	// Unlike _FindValue this does not look at the item's size, so HasInt32 can be true where
	// FindInt32 returns B_BAD_DATA.
	const void* data = nullptr;
	ssize_t size = 0;
	return _FindItem(name, type, index, &data, &size) == B_OK;
}

bool BMessage::HasBool(const char* name, int32 index) const
{
	return HasData(name, B_BOOL_TYPE, index);
}

bool BMessage::HasInt8(const char* name, int32 index) const
{
	return HasData(name, B_INT8_TYPE, index);
}

bool BMessage::HasInt16(const char* name, int32 index) const
{
	return HasData(name, B_INT16_TYPE, index);
}

bool BMessage::HasInt32(const char* name, int32 index) const
{
	return HasData(name, B_INT32_TYPE, index);
}

bool BMessage::HasInt64(const char* name, int32 index) const
{
	return HasData(name, B_INT64_TYPE, index);
}

bool BMessage::HasUInt8(const char* name, int32 index) const
{
	return HasData(name, B_UINT8_TYPE, index);
}

bool BMessage::HasUInt16(const char* name, int32 index) const
{
	return HasData(name, B_UINT16_TYPE, index);
}

bool BMessage::HasUInt32(const char* name, int32 index) const
{
	return HasData(name, B_UINT32_TYPE, index);
}

bool BMessage::HasUInt64(const char* name, int32 index) const
{
	return HasData(name, B_UINT64_TYPE, index);
}

bool BMessage::HasFloat(const char* name, int32 index) const
{
	return HasData(name, B_FLOAT_TYPE, index);
}

bool BMessage::HasDouble(const char* name, int32 index) const
{
	return HasData(name, B_DOUBLE_TYPE, index);
}

bool BMessage::HasPoint(const char* name, int32 index) const
{
	return HasData(name, B_POINT_TYPE, index);
}

bool BMessage::HasRect(const char* name, int32 index) const
{
	return HasData(name, B_RECT_TYPE, index);
}

// A string item without a NUL counts as present here, although FindString refuses it, so callers
// still need to check the status of the Find call.
bool BMessage::HasString(const char* name, int32 index) const
{
	return HasData(name, B_STRING_TYPE, index);
}

bool BMessage::HasPointer(const char* name, int32 index) const
{
	return HasData(name, B_POINTER_TYPE, index);
}

// A ref without a name counts too, as its header bytes alone make an item.
bool BMessage::HasRef(const char* name, int32 index) const
{
	return HasData(name, B_REF_TYPE, index);
}

// The stored bytes are not parsed, so FindMessage can still fail after this returns true.
bool BMessage::HasMessage(const char* name, int32 index) const
{
	return HasData(name, B_MESSAGE_TYPE, index);
}
