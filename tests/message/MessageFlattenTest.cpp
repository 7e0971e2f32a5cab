// The flattened layouts: exact bytes of what Flatten writes, what Unflatten
// reads in the other byte order and in the native layout, and round trips.
#include <gtest/gtest.h>

#include <cstring>

#include <DataIO.h>
#include <Message.h>

#include "FlatBytes.h"

namespace {

// A message without fields: 18 bytes, of which the last is the terminator.
const Bytes kEmptyVector = hex("31 42 4f 46 01 00 00 12 12 00 00 00 00 00 00 00 01 00");

// What make_test_message flattens to, with the fields in the order they were added. Flatten writes
// in the machine's own byte order, so the exact comparisons hold on a little-endian machine.
const Bytes kTestVector =
    hex("31 42 4f 46 55 45 53 b3 5f 00 00 00 54 53 45 54 01 0d 47 4e 4f 4c 04 00 00 00 01 76 2a 00 "
        "00 00 09 52 54 53 43 08 00 00 00 01 73 03 00 00 00 68 69 00 00 0d 4c 4f 4f 42 01 00 00 00 "
        "01 62 01 01 52 54 53 43 02 00 00 00 10 00 00 00 01 61 02 00 00 00 78 00 00 00 03 00 00 00 "
        "79 7a 00 00 00");

// The same message as written by a big-endian machine.
const Bytes kTestVectorBigEndian =
    hex("46 4f 42 31 54 45 53 b4 00 00 00 5f 54 45 53 54 01 0d 4c 4f 4e 47 00 00 00 04 01 76 00 00 "
        "00 2a 09 43 53 54 52 00 00 00 08 01 73 00 00 00 03 68 69 00 00 0d 42 4f 4f 4c 00 00 00 01 "
        "01 62 01 01 43 53 54 52 00 00 00 02 00 00 00 10 01 61 00 00 00 02 78 00 00 00 00 00 00 03 "
        "79 7a 00 00 00");

// Must agree with both vectors above and with expect_test_message, so change them together. The
// field "a" gets two strings of different length to cover a variable-size field with several
// items.
BMessage make_test_message()
{
	BMessage message('TEST');
	message.AddInt32("v", 42);
	message.AddString("s", "hi");
	message.AddBool("b", true);
	message.AddString("a", "x");
	message.AddString("a", "yz");
	return message;
}

// Allocates exactly FlattenedSize bytes, so a size reported too small shows up as a failed
// Flatten. The check is an EXPECT because a gtest ASSERT cannot be used in a function that returns
// a value.
Bytes flatten(const BMessage& message)
{
	Bytes bytes(static_cast<size_t>(message.FlattenedSize()));
	EXPECT_EQ(B_OK, message.Flatten(reinterpret_cast<char*>(bytes.data()), bytes.size()));
	return bytes;
}

// Reads through a stream that knows where the bytes end, unlike the buffer form of Unflatten,
// which is given a pointer alone.
status_t unflatten(BMessage* message, const Bytes& bytes)
{
	BMemoryIO stream(bytes.data(), bytes.size());
	return message->Unflatten(&stream);
}

// Looks at values and counts rather than bytes, so it serves every layout and byte order the
// message may have been read from.
void expect_test_message(const BMessage& message)
{
	EXPECT_EQ(static_cast<uint32>('TEST'), message.what);
	EXPECT_EQ(4, message.CountNames(B_ANY_TYPE));
	int32 v = 0;
	bool b = false;
	const char* s = nullptr;
	const char* a1 = nullptr;
	EXPECT_EQ(B_OK, message.FindInt32("v", &v));
	EXPECT_EQ(42, v);
	EXPECT_EQ(B_OK, message.FindString("s", &s));
	EXPECT_STREQ("hi", s);
	EXPECT_EQ(B_OK, message.FindBool("b", &b));
	EXPECT_TRUE(b);
	EXPECT_EQ(B_OK, message.FindString("a", 1, &a1));
	EXPECT_STREQ("yz", a1);
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(B_OK, message.GetInfo("a", &type, &count));
	EXPECT_EQ(2, count);
}

TEST(MessageFlattenTest, WritesTheWorkedVectorsExactly)
{
	EXPECT_EQ(kEmptyVector, flatten(BMessage()));
	EXPECT_EQ(18, BMessage().FlattenedSize());

	const BMessage message = make_test_message();
	// Header 17, "v" 15, "s" 19, "b" 12, "a" 31 and terminator 1 make 95. The two strings of "a"
	// take 8 bytes each, since length, text and zero are padded to a multiple of 8.
	EXPECT_EQ(95, message.FlattenedSize());
	EXPECT_EQ(kTestVector, flatten(message));

	BMallocIO stream;
	ssize_t written = 0;
	ASSERT_EQ(B_OK, message.Flatten(&stream, &written));
	EXPECT_EQ(95, written);
	const auto* begin = static_cast<const uint8_t*>(stream.Buffer());
	EXPECT_EQ(kTestVector, Bytes(begin, begin + stream.BufferLength()));
}

TEST(MessageFlattenTest, PacksFixedSizeArraysWithTheirCount)
{
	BMessage message;
	message.AddInt32("n", 1);
	message.AddInt32("n", 2);
	message.AddDouble("d", 0.5);
	// The flag 0x05 marks a fixed-size field with a count, used for the two int32 items; 0x0d adds
	// the single-item bit and leaves the count out. The size 0x3c is 60: header 17, "n" 23, "d"
	// 19, terminator 1.
	EXPECT_EQ(hex("31 42 4f 46 01 00 00 3c 3c 00 00 00 00 00 00 00 01 "
	              "05 47 4e 4f 4c 02 00 00 00 08 00 00 00 01 6e 01 00 00 00 02 00 00 00 "
	              "0d 45 4c 42 44 08 00 00 00 01 64 00 00 00 00 00 00 e0 3f 00"),
	          flatten(message));
}

TEST(MessageFlattenTest, ReadsTheWorkedVectorFromBufferAndStream)
{
	BMessage fromBuffer;
	// No length is passed, so the reader has to take it from the message's own header.
	ASSERT_EQ(B_OK, fromBuffer.Unflatten(reinterpret_cast<const char*>(kTestVector.data())));
	expect_test_message(fromBuffer);

	BMessage fromStream;
	ASSERT_EQ(B_OK, unflatten(&fromStream, kTestVector));
	expect_test_message(fromStream);
}

TEST(MessageFlattenTest, ReadsAMessageFromTheOtherByteOrder)
{
	BMessage message;
	ASSERT_EQ(B_OK, unflatten(&message, kTestVectorBigEndian));
	expect_test_message(message);
	// Written back in this machine's order.
	EXPECT_EQ(kTestVector, flatten(message));
}

TEST(MessageFlattenTest, SwapsEveryNumberOfAForeignMessage)
{
	// Writes every number with its highest byte first, whatever the machine running the test.
	FlatBytes fields(true);
	// The bit pattern 0x3ff8000000000000 is the double 1.5.
	fields.U8(0x0d).U32('DBLE').U32(8).U8(1).Text("d").U64(0x3ff8000000000000ull);
	fields.U8(0x0d).U32('LLNG').U32(8).U8(1).Text("l").U64(0x0102030405060708ull);
	fields.U8(0x0d).U32('RECT').U32(16).U8(1).Text("r");
	// The floats 1, 2, 3 and 4. Each is swapped on its own, not the 16 bytes as a block.
	fields.U32(0x3f800000).U32(0x40000000).U32(0x40400000).U32(0x40800000);
	fields.U8(0x0d).U32('SHRT').U32(2).U8(1).Text("h").U16(0x1234);
	// A colour is four single bytes, so they must come out in the order they went in.
	fields.U8(0x0d).U32('RGBC').U32(4).U8(1).Text("c").Raw(hex("01 02 03 04"));
	// The item is 15 bytes: device 4, directory 8, and "ab" with its zero 3. With the 4-byte
	// length and 5 bytes of padding that gives the 24 in the field header. The two numbers are
	// swapped, the name is not.
	fields.U8(0x09).U32('RREF').U32(24).U8(1).Text("f").U32(15);
	fields.U32(7).U64(0x1122334455667788ull).Text("ab").U8(0).Zeros(5);
	BMessage message;
	ASSERT_EQ(B_OK, unflatten(&message, r5_message('SWAP', fields.Get(), true)));

	EXPECT_EQ(static_cast<uint32>('SWAP'), message.what);
	double d = 0;
	int64 l = 0;
	BRect r;
	int16 h = 0;
	const void* color = nullptr;
	ssize_t colorSize = 0;
	entry_ref ref;
	EXPECT_EQ(B_OK, message.FindDouble("d", &d));
	EXPECT_EQ(1.5, d);
	EXPECT_EQ(B_OK, message.FindInt64("l", &l));
	EXPECT_EQ(0x0102030405060708ll, l);
	EXPECT_EQ(B_OK, message.FindRect("r", &r));
	EXPECT_EQ(BRect(1, 2, 3, 4), r);
	EXPECT_EQ(B_OK, message.FindInt16("h", &h));
	EXPECT_EQ(0x1234, h);
	ASSERT_EQ(B_OK, message.FindData("c", B_RGB_COLOR_TYPE, &color, &colorSize));
	EXPECT_EQ(hex("01 02 03 04"), Bytes(static_cast<const uint8_t*>(color),
	                                    static_cast<const uint8_t*>(color) + colorSize));
	ASSERT_EQ(B_OK, message.FindRef("f", &ref));
	EXPECT_EQ(7, ref.device);
	EXPECT_EQ(0x1122334455667788ll, ref.directory);
	EXPECT_STREQ("ab", ref.name);
}

TEST(MessageFlattenTest, ReadsMiniDataFields)
{
	// 0x0b: valid, mini-data, single item; 0x07: valid, mini-data, fixed.
	FlatBytes fields;
	// Mini-data keeps the field's size in one byte instead of four. The 8 covers the length 4,
	// "ok" with its zero 3, and one byte of padding.
	fields.U8(0x0b).U32('CSTR').U8(8).U8(1).Text("s").U32(3).Text("ok").U8(0).Zeros(1);
	// Several fixed-size items, so a one-byte count of 2 comes before the size of 8.
	fields.U8(0x07).U32('LONG').U8(2).U8(8).U8(1).Text("n").U32(5).U32(6);
	BMessage message;
	ASSERT_EQ(B_OK, unflatten(&message, r5_message(0, fields.Get())));
	const char* s = nullptr;
	int32 n = 0;
	EXPECT_EQ(B_OK, message.FindString("s", &s));
	EXPECT_STREQ("ok", s);
	EXPECT_EQ(B_OK, message.FindInt32("n", 1, &n));
	EXPECT_EQ(6, n);
}

// what 'TEST', int32 "v" = 42, string "s" = "hi", in the native layout.
Bytes native_test_message()
{
	FlatBytes bytes;
	bytes.Text("HMF1").U32('TEST').U32(0x01);
	for (int i = 0; i < 6; i++)
		bytes.U32(0xffffffff);
	// 15 bytes of data, 2 fields, and 5 for the number of 0xffffffff words that follow.
	bytes.U32(15).U32(2).U32(5);
	for (int i = 0; i < 5; i++)
		bytes.U32(0xffffffff);
	// The field headers come first and the data after them. The 2 is the name with its zero, then
	// come type, count 1, data size 4 and offset 0 into the data.
	bytes.U16(0x03).U16(2).U32('LONG').U32(1).U32(4).U32(0).U32(0xffffffff);
	// The offset is 6 because "v" used 2 bytes for its name and 4 for its number. The size 7 is a
	// 4-byte length plus "hi" and its zero.
	bytes.U16(0x01).U16(2).U32('CSTR').U32(1).U32(7).U32(6).U32(0xffffffff);
	bytes.Text("v").U8(0).U32(42);
	bytes.Text("s").U8(0).U32(3).Text("hi").U8(0);
	return bytes.Get();
}

TEST(MessageFlattenTest, ReadsTheNativeLayout)
{
	const Bytes native = native_test_message();
	// 68 bytes of header and table, two field headers of 24 and 15 bytes of data. A mistake in the
	// hand-written bytes stops the test here, before any reading.
	ASSERT_EQ(131u, native.size());
	BMessage message;
	ASSERT_EQ(B_OK, unflatten(&message, native));
	EXPECT_EQ(static_cast<uint32>('TEST'), message.what);
	int32 v = 0;
	const char* s = nullptr;
	EXPECT_EQ(B_OK, message.FindInt32("v", &v));
	EXPECT_EQ(42, v);
	EXPECT_EQ(B_OK, message.FindString("s", &s));
	EXPECT_STREQ("hi", s);

	BMessage fromBuffer;
	EXPECT_EQ(B_OK, fromBuffer.Unflatten(reinterpret_cast<const char*>(native.data())));
	EXPECT_EQ(2, fromBuffer.CountNames(B_ANY_TYPE));
}

TEST(MessageFlattenTest, ReadsANativeMessageNestedInAnR5One)
{
	const Bytes native = native_test_message();
	BMessage outer;
	// The native bytes become the single item of a message field, so the outer reader meets a
	// second layout inside its own.
	ASSERT_EQ(B_OK, unflatten(&outer, r5_message('OUTR', r5_variable_field('MSGG', "m", native))));
	BMessage inner;
	ASSERT_EQ(B_OK, outer.FindMessage("m", &inner));
	EXPECT_EQ(static_cast<uint32>('TEST'), inner.what);
	int32 v = 0;
	EXPECT_EQ(B_OK, inner.FindInt32("v", &v));
	EXPECT_EQ(42, v);
	// Kept as R5 too: header 17, "v" 15, "s" 19, terminator 1.
	const void* data = nullptr;
	ssize_t size = 0;
	ASSERT_EQ(B_OK, outer.FindData("m", B_MESSAGE_TYPE, &data, &size));
	EXPECT_EQ(52, size);
	// The magic of the R5 layout in little-endian order, where the bytes supplied began with
	// "HMF1": the nested message was converted on reading.
	EXPECT_EQ(0, std::memcmp(data, "1BOF", 4));
}

TEST(MessageFlattenTest, RoundTripKeepsEveryKindOfField)
{
	// Two levels of nesting, so that a message inside a message field is itself written and read
	// with a message field.
	BMessage child('CHLD');
	child.AddString("label", "inner");
	BMessage grandchild('GRND');
	grandchild.AddInt8("deep", -3);
	child.AddMessage("nested", &grandchild);

	const entry_ref ref(3, 1234567890123ll, "Calidra");
	// A ref without a name must come back with a null name, not an empty one.
	const entry_ref nameless(4, 5, nullptr);
	const uint8_t raw[] = {0, 1, 2, 0xff};
	int anchor = 0;

	BMessage original('ALL ');
	original.AddInt32("int32", -7);
	original.AddInt32("int32", 2147483647);
	original.AddInt64("int64", -5000000000ll);
	original.AddBool("bool", false);
	original.AddBool("bool", true);
	original.AddFloat("float", 2.5f);
	original.AddDouble("double", -0.125);
	original.AddString("string", "");
	// The literal is split because a C directly after \xb0 would be read as another hex digit of
	// the escape.
	original.AddString("string", BString("\xc2\xb0"
	                                     "C"));
	original.AddPoint("point", BPoint(-1.5f, 8));
	original.AddRect("rect", BRect(0, 0, 15, 15));
	original.AddRef("ref", &ref);
	original.AddRef("ref", &nameless);
	original.AddMessage("message", &child);
	original.AddData("fixedRaw", B_RAW_TYPE, raw, 4, true);
	original.AddData("fixedRaw", B_RAW_TYPE, raw, 4, true);
	// Items of 3 and 1 bytes under a type code of the test's own, so their sizes have to be stored
	// one by one.
	original.AddData("varRaw", 'XYZW', raw, 3, false);
	original.AddData("varRaw", 'XYZW', raw, 1, false);
	original.AddPointer("pointer", &anchor);
	// An empty field name is allowed and has to survive as well.
	original.AddUInt16("", 65535);

	BMallocIO stream;
	ASSERT_EQ(B_OK, original.Flatten(&stream));
	// The size is computed apart from the writing, and the two must agree for a message with every
	// kind of field.
	EXPECT_EQ(static_cast<size_t>(original.FlattenedSize()), stream.BufferLength());
	stream.Seek(0, SEEK_SET);
	BMessage copy;
	ASSERT_EQ(B_OK, copy.Unflatten(&stream));

	EXPECT_EQ(static_cast<uint32>('ALL '), copy.what);
	// Twenty items were added under 14 names, counting the empty one.
	EXPECT_EQ(14, copy.CountNames(B_ANY_TYPE));
	int32 i32 = 0;
	EXPECT_EQ(B_OK, copy.FindInt32("int32", 1, &i32));
	EXPECT_EQ(2147483647, i32);
	int64 i64 = 0;
	EXPECT_EQ(B_OK, copy.FindInt64("int64", &i64));
	EXPECT_EQ(-5000000000ll, i64);
	// Each starts as the opposite of what is expected, so an output left unwritten fails the
	// check.
	bool b0 = true, b1 = false;
	EXPECT_EQ(B_OK, copy.FindBool("bool", 0, &b0));
	EXPECT_EQ(B_OK, copy.FindBool("bool", 1, &b1));
	EXPECT_FALSE(b0);
	EXPECT_TRUE(b1);
	float f = 0;
	double d = 0;
	EXPECT_EQ(B_OK, copy.FindFloat("float", &f));
	EXPECT_EQ(2.5f, f);
	EXPECT_EQ(B_OK, copy.FindDouble("double", &d));
	EXPECT_EQ(-0.125, d);
	const char* empty = nullptr;
	BString degrees;
	EXPECT_EQ(B_OK, copy.FindString("string", 0, &empty));
	EXPECT_STREQ("", empty);
	EXPECT_EQ(B_OK, copy.FindString("string", 1, &degrees));
	EXPECT_EQ(BString("\xc2\xb0"
	                  "C"),
	          degrees);
	BPoint point;
	BRect rect;
	EXPECT_EQ(B_OK, copy.FindPoint("point", &point));
	EXPECT_EQ(BPoint(-1.5f, 8), point);
	EXPECT_EQ(B_OK, copy.FindRect("rect", &rect));
	EXPECT_EQ(BRect(0, 0, 15, 15), rect);
	entry_ref refCopy, namelessCopy;
	EXPECT_EQ(B_OK, copy.FindRef("ref", 0, &refCopy));
	EXPECT_EQ(ref, refCopy);
	EXPECT_EQ(B_OK, copy.FindRef("ref", 1, &namelessCopy));
	EXPECT_EQ(nullptr, namelessCopy.name);
	EXPECT_EQ(4, namelessCopy.device);

	BMessage childCopy, grandchildCopy;
	ASSERT_EQ(B_OK, copy.FindMessage("message", &childCopy));
	EXPECT_EQ(static_cast<uint32>('CHLD'), childCopy.what);
	ASSERT_EQ(B_OK, childCopy.FindMessage("nested", &grandchildCopy));
	int8 deep = 0;
	EXPECT_EQ(B_OK, grandchildCopy.FindInt8("deep", &deep));
	EXPECT_EQ(-3, deep);

	bool fixedSize = false;
	type_code type = 0;
	int32 count = 0;
	EXPECT_EQ(B_OK, copy.GetInfo("varRaw", &type, &count, &fixedSize));
	EXPECT_EQ(static_cast<type_code>('XYZW'), type);
	EXPECT_EQ(2, count);
	EXPECT_FALSE(fixedSize);
	const void* data = nullptr;
	ssize_t size = 0;
	EXPECT_EQ(B_OK, copy.FindData("varRaw", 'XYZW', 1, &data, &size));
	// The length as added, without the padding that follows the item in the flattened form.
	EXPECT_EQ(1, size);
	EXPECT_EQ(B_OK, copy.GetInfo("fixedRaw", &type, &count, &fixedSize));
	EXPECT_TRUE(fixedSize);
	EXPECT_EQ(2, count);
	void* pointer = nullptr;
	EXPECT_EQ(B_OK, copy.FindPointer("pointer", &pointer));
	// Only the address is compared. It means something here because the message is read back in
	// the same process.
	EXPECT_EQ(&anchor, pointer);
	uint16 unnamed = 0;
	EXPECT_EQ(B_OK, copy.FindUInt16("", &unnamed));
	EXPECT_EQ(65535, unnamed);
}

TEST(MessageFlattenTest, StreamReadStopsAtTheMessageEnd)
{
	Bytes bytes = kTestVector;
	const Bytes trailer = hex("de ad be ef");
	bytes.insert(bytes.end(), trailer.begin(), trailer.end());
	BMemoryIO stream(bytes.data(), bytes.size());
	BMessage message;
	ASSERT_EQ(B_OK, message.Unflatten(&stream));
	// The read takes the 95 bytes of the message and leaves the four trailing ones, so a stream
	// can carry further data behind a message.
	EXPECT_EQ(95, stream.Position());
	expect_test_message(message);
}

TEST(MessageFlattenTest, FlattenRefusesABufferTooSmall)
{
	const BMessage message = make_test_message();
	char buffer[95];
	// One byte short is refused, while exactly 95 is enough: no spare room is required.
	EXPECT_EQ(B_BAD_VALUE, message.Flatten(buffer, 94));
	EXPECT_EQ(B_OK, message.Flatten(buffer, 95));
}

} // namespace
