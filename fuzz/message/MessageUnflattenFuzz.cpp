// Unflatten of arbitrary bytes: it must never crash or over-read, a refused
// input must leave the message without fields, and whatever was accepted
// must answer every query about its fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <DataIO.h>
#include <Message.h>

namespace {

void query_every_item(const BMessage& message)
{
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	for (int32 i = 0; message.GetInfo(B_ANY_TYPE, i, &name, &type, &count) == B_OK; i++) {
		for (int32 item = 0; item < count; item++) {
			const void* data = nullptr;
			ssize_t size = 0;
			if (message.FindData(name, type, item, &data, &size) != B_OK || size <= 0)
				abort();
			const char* text = nullptr;
			BString string;
			entry_ref ref;
			BMessage nested;
			bool flag = false;
			BRect rect;
			message.FindString(name, item, &text);
			message.FindString(name, item, &string);
			message.FindRef(name, item, &ref);
			message.FindBool(name, item, &flag);
			message.FindRect(name, item, &rect);
			if (type == B_MESSAGE_TYPE && message.FindMessage(name, item, &nested) != B_OK)
				abort();
		}
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	BMessage message('OLD ');
	message.AddInt32("stale", 1);
	BMemoryIO stream(data, size);
	if (message.Unflatten(&stream) != B_OK) {
		if (!message.IsEmpty())
			abort();
		return 0;
	}
	query_every_item(message);

	// The buffer form reads the same message when the buffer holds it whole.
	BMessage fromBuffer;
	if (fromBuffer.Unflatten(reinterpret_cast<const char*>(data)) != B_OK ||
	    fromBuffer.FlattenedSize() != message.FlattenedSize())
		abort();
	return 0;
}
