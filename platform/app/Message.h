// A message: a what-code and named fields, each holding one or more items of
// one type. Items of a field share its type; a fixed-size field keeps every
// item the same size.
//
// Flatten writes the R5 layout ('FOB1': host byte order, 4-byte sizes, no
// mini-data), which every reader of the platform understands. Unflatten
// reads that layout in either byte order, with or without mini-data, and the
// native layout of later systems ('HMF1'); anything malformed is refused
// with an error and leaves the message empty.
//
// Find* clears its output first, then answers B_NAME_NOT_FOUND when the name
// is absent, B_BAD_TYPE when it holds another type (B_ANY_TYPE matches any),
// B_BAD_INDEX when the item does not exist. Pointers handed out by Find*
// stay valid until the field changes or the message is destroyed.
#ifndef _MESSAGE_H
#define _MESSAGE_H

#include <sys/types.h>
#include <vector>

#include <Entry.h>
#include <Point.h>
#include <Rect.h>
#include <String.h>
#include <SupportDefs.h>
#include <TypeConstants.h>

class BDataIO;
class BMessage;

namespace BPrivate {

struct MessageField;
class MessageCodec;

// Set by the interface kit when it delivers a drop: marks the message as
// dropped and adds "_drop_point_" (screen coordinates) and "_drop_offset_"
// (relative to the dragged image's left-top corner).
status_t mark_message_dropped(BMessage* message, BPoint dropPoint, BPoint dropOffset);

} // namespace BPrivate

class BMessage
{
public:
	uint32 what;

	BMessage();
	BMessage(uint32 what);
	BMessage(const BMessage& other);
	BMessage(BMessage&& other) noexcept;
	virtual ~BMessage();

	BMessage& operator=(const BMessage& other);
	BMessage& operator=(BMessage&& other) noexcept;

	// The index-th field of typeRequested (B_ANY_TYPE: of any type), in the
	// order the fields were first added. B_BAD_TYPE when no field has that
	// type, B_BAD_INDEX when index is past them.
	status_t GetInfo(type_code typeRequested, int32 index, char** nameFound, type_code* typeFound,
	                 int32* countFound = nullptr) const;
	status_t GetInfo(type_code typeRequested, int32 index, const char** nameFound,
	                 type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound = nullptr) const;
	status_t GetInfo(const char* name, type_code* typeFound, bool* fixedSize) const;
	status_t GetInfo(const char* name, type_code* typeFound, int32* countFound,
	                 bool* fixedSize) const;

	int32 CountNames(type_code type) const;
	bool IsEmpty() const;
	void MakeEmpty();
	void PrintToStream() const;

	bool WasDropped() const;
	// Meaningful only when WasDropped(): where the drop happened, in screen
	// coordinates; offset (may be null) receives the grab offset.
	BPoint DropPoint(BPoint* offset = nullptr) const;

	// The size Flatten writes.
	ssize_t FlattenedSize() const;
	status_t Flatten(char* buffer, ssize_t size) const;
	status_t Flatten(BDataIO* stream, ssize_t* size = nullptr) const;
	// The buffer must hold the whole message; its header says how long it is.
	status_t Unflatten(const char* flatBuffer);
	// Reads exactly one message from the stream and nothing after it.
	status_t Unflatten(BDataIO* stream);

	status_t RemoveData(const char* name, int32 index = 0);
	status_t RemoveName(const char* name);

	// isFixedSize and count matter only when the field is created: count is a
	// hint of how many items will follow.
	status_t AddData(const char* name, type_code type, const void* data, ssize_t numBytes,
	                 bool isFixedSize = true, int32 count = 1);
	status_t AddBool(const char* name, bool value);
	status_t AddInt8(const char* name, int8 value);
	status_t AddInt16(const char* name, int16 value);
	status_t AddInt32(const char* name, int32 value);
	status_t AddInt64(const char* name, int64 value);
	status_t AddUInt8(const char* name, uint8 value);
	status_t AddUInt16(const char* name, uint16 value);
	status_t AddUInt32(const char* name, uint32 value);
	status_t AddUInt64(const char* name, uint64 value);
	status_t AddFloat(const char* name, float value);
	status_t AddDouble(const char* name, double value);
	status_t AddPoint(const char* name, BPoint value);
	status_t AddRect(const char* name, BRect value);
	status_t AddString(const char* name, const char* string);
	status_t AddString(const char* name, const BString& string);
	// Only the pointer's bits travel: meaningful inside this process only.
	status_t AddPointer(const char* name, const void* pointer);
	status_t AddRef(const char* name, const entry_ref* ref);
	// Stored flattened: later changes to message do not show here.
	status_t AddMessage(const char* name, const BMessage* message);

	status_t FindData(const char* name, type_code type, const void** data, ssize_t* numBytes) const;
	status_t FindData(const char* name, type_code type, int32 index, const void** data,
	                  ssize_t* numBytes) const;
	status_t FindBool(const char* name, bool* value) const;
	status_t FindBool(const char* name, int32 index, bool* value) const;
	status_t FindInt8(const char* name, int8* value) const;
	status_t FindInt8(const char* name, int32 index, int8* value) const;
	status_t FindInt16(const char* name, int16* value) const;
	status_t FindInt16(const char* name, int32 index, int16* value) const;
	status_t FindInt32(const char* name, int32* value) const;
	status_t FindInt32(const char* name, int32 index, int32* value) const;
	status_t FindInt64(const char* name, int64* value) const;
	status_t FindInt64(const char* name, int32 index, int64* value) const;
	status_t FindUInt8(const char* name, uint8* value) const;
	status_t FindUInt8(const char* name, int32 index, uint8* value) const;
	status_t FindUInt16(const char* name, uint16* value) const;
	status_t FindUInt16(const char* name, int32 index, uint16* value) const;
	status_t FindUInt32(const char* name, uint32* value) const;
	status_t FindUInt32(const char* name, int32 index, uint32* value) const;
	status_t FindUInt64(const char* name, uint64* value) const;
	status_t FindUInt64(const char* name, int32 index, uint64* value) const;
	status_t FindFloat(const char* name, float* value) const;
	status_t FindFloat(const char* name, int32 index, float* value) const;
	status_t FindDouble(const char* name, double* value) const;
	status_t FindDouble(const char* name, int32 index, double* value) const;
	status_t FindPoint(const char* name, BPoint* value) const;
	status_t FindPoint(const char* name, int32 index, BPoint* value) const;
	status_t FindRect(const char* name, BRect* value) const;
	status_t FindRect(const char* name, int32 index, BRect* value) const;
	status_t FindString(const char* name, const char** string) const;
	status_t FindString(const char* name, int32 index, const char** string) const;
	status_t FindString(const char* name, BString* string) const;
	status_t FindString(const char* name, int32 index, BString* string) const;
	status_t FindPointer(const char* name, void** pointer) const;
	status_t FindPointer(const char* name, int32 index, void** pointer) const;
	status_t FindRef(const char* name, entry_ref* ref) const;
	status_t FindRef(const char* name, int32 index, entry_ref* ref) const;
	status_t FindMessage(const char* name, BMessage* message) const;
	status_t FindMessage(const char* name, int32 index, BMessage* message) const;

	// Replacing needs the item to exist; in a fixed-size field the new data
	// must have the field's item size.
	status_t ReplaceData(const char* name, type_code type, const void* data, ssize_t numBytes);
	status_t ReplaceData(const char* name, type_code type, int32 index, const void* data,
	                     ssize_t numBytes);
	status_t ReplaceBool(const char* name, bool value);
	status_t ReplaceBool(const char* name, int32 index, bool value);
	status_t ReplaceInt8(const char* name, int8 value);
	status_t ReplaceInt8(const char* name, int32 index, int8 value);
	status_t ReplaceInt16(const char* name, int16 value);
	status_t ReplaceInt16(const char* name, int32 index, int16 value);
	status_t ReplaceInt32(const char* name, int32 value);
	status_t ReplaceInt32(const char* name, int32 index, int32 value);
	status_t ReplaceInt64(const char* name, int64 value);
	status_t ReplaceInt64(const char* name, int32 index, int64 value);
	status_t ReplaceUInt8(const char* name, uint8 value);
	status_t ReplaceUInt8(const char* name, int32 index, uint8 value);
	status_t ReplaceUInt16(const char* name, uint16 value);
	status_t ReplaceUInt16(const char* name, int32 index, uint16 value);
	status_t ReplaceUInt32(const char* name, uint32 value);
	status_t ReplaceUInt32(const char* name, int32 index, uint32 value);
	status_t ReplaceUInt64(const char* name, uint64 value);
	status_t ReplaceUInt64(const char* name, int32 index, uint64 value);
	status_t ReplaceFloat(const char* name, float value);
	status_t ReplaceFloat(const char* name, int32 index, float value);
	status_t ReplaceDouble(const char* name, double value);
	status_t ReplaceDouble(const char* name, int32 index, double value);
	status_t ReplacePoint(const char* name, BPoint value);
	status_t ReplacePoint(const char* name, int32 index, BPoint value);
	status_t ReplaceRect(const char* name, BRect value);
	status_t ReplaceRect(const char* name, int32 index, BRect value);
	status_t ReplaceString(const char* name, const char* string);
	status_t ReplaceString(const char* name, int32 index, const char* string);
	status_t ReplaceString(const char* name, const BString& string);
	status_t ReplaceString(const char* name, int32 index, const BString& string);
	status_t ReplacePointer(const char* name, const void* pointer);
	status_t ReplacePointer(const char* name, int32 index, const void* pointer);
	status_t ReplaceRef(const char* name, const entry_ref* ref);
	status_t ReplaceRef(const char* name, int32 index, const entry_ref* ref);
	status_t ReplaceMessage(const char* name, const BMessage* message);
	status_t ReplaceMessage(const char* name, int32 index, const BMessage* message);

	bool HasData(const char* name, type_code type, int32 index = 0) const;
	bool HasBool(const char* name, int32 index = 0) const;
	bool HasInt8(const char* name, int32 index = 0) const;
	bool HasInt16(const char* name, int32 index = 0) const;
	bool HasInt32(const char* name, int32 index = 0) const;
	bool HasInt64(const char* name, int32 index = 0) const;
	bool HasUInt8(const char* name, int32 index = 0) const;
	bool HasUInt16(const char* name, int32 index = 0) const;
	bool HasUInt32(const char* name, int32 index = 0) const;
	bool HasUInt64(const char* name, int32 index = 0) const;
	bool HasFloat(const char* name, int32 index = 0) const;
	bool HasDouble(const char* name, int32 index = 0) const;
	bool HasPoint(const char* name, int32 index = 0) const;
	bool HasRect(const char* name, int32 index = 0) const;
	bool HasString(const char* name, int32 index = 0) const;
	bool HasPointer(const char* name, int32 index = 0) const;
	bool HasRef(const char* name, int32 index = 0) const;
	bool HasMessage(const char* name, int32 index = 0) const;

private:
	friend class BPrivate::MessageCodec;
	friend status_t BPrivate::mark_message_dropped(BMessage*, BPoint, BPoint);

	const BPrivate::MessageField* _FindField(const char* name) const;
	BPrivate::MessageField* _FindField(const char* name);
	status_t _FindItem(const char* name, type_code type, int32 index, const void** data,
	                   ssize_t* numBytes) const;
	template <typename Value>
	status_t _FindValue(const char* name, type_code type, int32 index, Value* value) const;
	template <typename Value>
	status_t _ReplaceValue(const char* name, type_code type, int32 index, const Value& value);

	std::vector<BPrivate::MessageField> mFields;
	bool mWasDropped;
};

#endif // _MESSAGE_H
