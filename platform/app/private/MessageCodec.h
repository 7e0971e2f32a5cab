// Reads and writes flattened messages, and checks every item that goes into
// a message, so that whatever a message holds can be flattened and read back.
#ifndef _MESSAGE_CODEC_H
#define _MESSAGE_CODEC_H

#include <string_view>
#include <sys/types.h>
#include <vector>

#include <SupportDefs.h>

class BDataIO;
class BMessage;

namespace BPrivate {

struct MessageField;

class MessageCodec
{
public:
	// Appends one item to the field called name, creating the field with
	// fixedSize when it does not exist yet (see FieldFor and AppendItem).
	[[nodiscard]] static status_t AddItem(std::vector<MessageField>& fields, std::string_view name,
	                                      type_code type, bool fixedSize, const void* data,
	                                      size_t size, bool swapped, int32 depth);

	// The field called name, created empty with fixedSize and room for
	// expectedBytes when it does not exist yet. B_BAD_TYPE when it holds
	// another type; B_BAD_VALUE for a name or type no field can have.
	[[nodiscard]] static status_t FieldFor(std::vector<MessageField>& fields, std::string_view name,
	                                       type_code type, bool fixedSize, size_t expectedBytes,
	                                       MessageField** field);

	// Appends one item, checked as flattened input is: sizes that fit the
	// field's type, numbers swapped to host order when swapped, a nested
	// message read at depth + 1 and stored as Write writes it.
	[[nodiscard]] static status_t AppendItem(MessageField& field, const void* data, size_t size,
	                                         bool swapped, int32 depth);

	// The bytes to store for one item of type (see AddItem): either data
	// itself or a converted copy in scratch.
	[[nodiscard]] static status_t PrepareItem(type_code type, const uint8* data, size_t size,
	                                          bool swapped, int32 depth,
	                                          std::vector<uint8>& scratch, const uint8** stored,
	                                          size_t* storedSize);

	// The R5 layout of what and fields; B_BAD_VALUE when it would not fit the
	// layout's 32-bit sizes.
	static ssize_t FlattenedSize(const std::vector<MessageField>& fields);
	// buffer holds exactly FlattenedSize(fields) bytes.
	static void Write(uint32 what, const std::vector<MessageField>& fields, uint8* buffer);
	[[nodiscard]] static status_t Write(uint32 what, const std::vector<MessageField>& fields,
	                                    std::vector<uint8>* bytes);

	// How many leading bytes Length needs for the layout that magic (the
	// first four bytes, in host order) announces; B_NOT_A_MESSAGE for none.
	[[nodiscard]] static status_t PrefixLength(uint32 magic, size_t* length);
	// The whole length of the message whose first PrefixLength bytes these are.
	[[nodiscard]] static status_t Length(const uint8* prefix, size_t* length);

	// Reads one message that takes exactly size bytes. On failure the
	// message is left without fields.
	[[nodiscard]] static status_t Read(BMessage* message, const uint8* data, size_t size);
	// Reads one message from the stream, and not a byte more.
	[[nodiscard]] static status_t Read(BMessage* message, BDataIO* stream);
};

} // namespace BPrivate

#endif // _MESSAGE_CODEC_H
