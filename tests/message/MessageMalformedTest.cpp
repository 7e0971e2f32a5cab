// Malformed flattened input: every case is refused with an error and leaves
// the message without fields, whatever it held before.
#include <gtest/gtest.h>

#include <DataIO.h>
#include <Message.h>

#include "FlatBytes.h"

namespace {

// A well-formed message that the tests damage in one place at a time. Some cases overwrite its
// size byte and the truncation test cuts it at each length, so it has to stay valid: if it were
// already broken, a refusal would say nothing about the damage. The byte at index 8 is 0x5f, or
// 95, the exact length of this vector.
const Bytes kTestVector =
    hex("31 42 4f 46 55 45 53 b3 5f 00 00 00 54 53 45 54 01 0d 47 4e 4f 4c 04 00 00 00 01 76 2a 00 "
        "00 00 09 52 54 53 43 08 00 00 00 01 73 03 00 00 00 68 69 00 00 0d 4c 4f 4f 42 01 00 00 00 "
        "01 62 01 01 52 54 53 43 02 00 00 00 10 00 00 00 01 61 02 00 00 00 78 00 00 00 03 00 00 00 "
        "79 7a 00 00 00");

// The field added first gives the later IsEmpty checks their meaning: on a fresh message they
// would pass even if Unflatten had touched nothing. The status is returned unjudged because the
// callers expect different codes.
status_t unflatten_into_used_message(const Bytes& bytes, BMessage* message)
{
	message->AddInt32("stale", 1);
	BMemoryIO stream(bytes.data(), bytes.size());
	return message->Unflatten(&stream);
}

// Takes its input by value, so the shared vector stays intact. The input needs at least nine
// bytes.
Bytes with_size(Bytes bytes, uint8_t size)
{
	// Only the lowest size byte is replaced, and the content keeps its real length. For the
	// 95-byte vector, 0x60 claims one byte more than there is, while 0x5e ends the message at 94,
	// just before the terminator.
	bytes[8] = size;
	return bytes;
}

// Puts hand-written field bytes into an otherwise regular message, so that the refusal comes from
// the fields. The leading flag byte decides what the case must write after the type: 0x05 takes a
// four-byte count and size, 0x07 a one-byte count and size, 0x0d and 0x09 a size with no count.
Bytes fields(const FlatBytes& bytes)
{
	return r5_message(0, bytes.Get());
}

// A native message with one field whose header and data area are given.
Bytes native_message(uint16_t fieldFlags, uint16_t nameLength, uint32_t count, uint32_t dataSize,
                     uint32_t offset, const Bytes& area, uint32_t messageFlags = 1)
{
	FlatBytes bytes;
	bytes.Text("HMF1").U32(0).U32(messageFlags);
	for (int i = 0; i < 6; i++)
		bytes.U32(0xffffffff);
	// The area length is taken from the area itself and is therefore right in each case. Only the
	// field header and the message flags can disagree with the data.
	bytes.U32(static_cast<uint32_t>(area.size())).U32(1).U32(5);
	for (int i = 0; i < 5; i++)
		bytes.U32(0xffffffff);
	// These values are written unchecked, since the cases need to state wrong ones. The name
	// starts at offset within the area and the field's data follows it.
	bytes.U16(fieldFlags).U16(nameLength).U32('LONG').U32(count).U32(dataSize).U32(offset);
	return bytes.U32(0xffffffff).Raw(area).Get();
}

struct MalformedCase
{
	// Also the source of the generated test name, so it must differ from the other labels in its
	// letters and digits, not just in punctuation.
	const char* label;
	Bytes bytes;
	status_t expected;
};

class MessageMalformedTest : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(MessageMalformedTest, IsRefusedAndLeavesNoFields)
{
	BMessage message;
	// EXPECT rather than ASSERT, so a wrong status does not hide whether the message was also left
	// with fields.
	EXPECT_EQ(GetParam().expected, unflatten_into_used_message(GetParam().bytes, &message));
	EXPECT_TRUE(message.IsEmpty());
	EXPECT_FALSE(message.WasDropped());
}

// Two bytes of name with its NUL, then four of data: six in all, which fits a name length of 2 and
// a data size of 4 at offset 0. A data size of 8 would need ten bytes. Offset 0xfffffffe plus
// those six wraps to 4 in 32 bits, so a wrapped sum would look as if it fitted.
const Bytes kNativeV = hex("76 00 2a 00 00 00");

// Each case breaks one rule and names the exact status. Unknown leading bytes and the reversed
// native magic give B_NOT_A_MESSAGE, as does a bad nested message, whose own error comes through.
// A repeated name gives B_BAD_TYPE for another type but B_BAD_VALUE for another item size; the
// first "v" there is well formed, so fields read before the failure must go too. Unequal items
// show as a remainder: 7 bytes for 2 items, or 4 for 3. In the last case flag 0x01 replaces 0x03,
// and the data 2a 00 00 00 becomes an item length of 42 with nothing behind it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageMalformedTest,
    ::testing::Values(
        MalformedCase{"empty input", {}, B_NOT_A_MESSAGE},
        MalformedCase{"unknown magic", hex("00 11 22 33 01 00 00 12 12 00 00 00 00 00 00 00 01 00"),
                      B_NOT_A_MESSAGE},
        MalformedCase{"native layout of the other byte order",
                      hex("31 46 4d 48 00 00 00 00 00 00 00 01"), B_NOT_A_MESSAGE},
        MalformedCase{"size below the smallest message", with_size(kTestVector, 17), B_BAD_VALUE},
        MalformedCase{"size past the input", with_size(kTestVector, 0x60), B_BAD_VALUE},
        MalformedCase{"size cuts the terminator off", with_size(kTestVector, 0x5e), B_BAD_VALUE},
        MalformedCase{"bytes after the terminator", r5_message(0, hex("00 00")), B_BAD_VALUE},
        MalformedCase{
            "no terminator",
            with_size(r5_message(0, hex("0d 47 4e 4f 4c 04 00 00 00 01 76 2a 00 00 00")), 0x20),
            B_BAD_VALUE},
        MalformedCase{"count 0",
                      fields(FlatBytes().U8(0x05).U32('LONG').U32(0).U32(4).U8(1).Text("v").U32(1)),
                      B_BAD_VALUE},
        MalformedCase{"mini-data count 0",
                      fields(FlatBytes().U8(0x07).U32('LONG').U8(0).U8(4).U8(1).Text("v").U32(1)),
                      B_BAD_VALUE},
        MalformedCase{"data size 0",
                      fields(FlatBytes().U8(0x0d).U32('LONG').U32(0).U8(1).Text("v")), B_BAD_VALUE},
        MalformedCase{
            "negative data size",
            fields(FlatBytes().U8(0x0d).U32('LONG').U32(0xfffffffc).U8(1).Text("v").U32(1)),
            B_BAD_VALUE},
        MalformedCase{"data size past the message",
                      fields(FlatBytes().U8(0x0d).U32('LONG').U32(0x100).U8(1).Text("v").U32(1)),
                      B_BAD_VALUE},
        MalformedCase{"name past the message",
                      fields(FlatBytes().U8(0x0d).U32('LONG').U32(4).U8(9)), B_BAD_VALUE},
        MalformedCase{
            "fixed items of unequal size",
            fields(FlatBytes().U8(0x05).U32('RAWT').U32(2).U32(7).U8(1).Text("v").Zeros(7)),
            B_BAD_VALUE},
        MalformedCase{"an int32 of three bytes",
                      fields(FlatBytes().U8(0x0d).U32('LONG').U32(3).U8(1).Text("v").Zeros(3)),
                      B_BAD_VALUE},
        MalformedCase{"a ref shorter than its numbers",
                      r5_message(0, r5_variable_field('RREF', "f", hex("01 00 00 00 02 00 00 00"))),
                      B_BAD_VALUE},
        MalformedCase{
            "item length past its block",
            fields(
                FlatBytes().U8(0x09).U32('CSTR').U32(8).U8(1).Text("s").U32(0x100).Text("abc").U8(
                    0)),
            B_BAD_VALUE},
        MalformedCase{
            "item length 0",
            fields(FlatBytes().U8(0x09).U32('CSTR').U32(8).U8(1).Text("s").U32(0).Zeros(4)),
            B_BAD_VALUE},
        MalformedCase{"items leave part of the block unused",
                      fields(FlatBytes()
                                 .U8(0x09)
                                 .U32('CSTR')
                                 .U32(16)
                                 .U8(1)
                                 .Text("s")
                                 .U32(2)
                                 .Text("a")
                                 .U8(0)
                                 .Zeros(10)),
                      B_BAD_VALUE},
        MalformedCase{"a name again with another type",
                      fields(FlatBytes()
                                 .U8(0x0d)
                                 .U32('LONG')
                                 .U32(4)
                                 .U8(1)
                                 .Text("v")
                                 .U32(1)
                                 .U8(0x0d)
                                 .U32('FLOT')
                                 .U32(4)
                                 .U8(1)
                                 .Text("v")
                                 .U32(1)),
                      B_BAD_TYPE},
        MalformedCase{"a name again with another item size",
                      fields(FlatBytes()
                                 .U8(0x0d)
                                 .U32('LONG')
                                 .U32(4)
                                 .U8(1)
                                 .Text("v")
                                 .U32(1)
                                 .U8(0x0d)
                                 .U32('LONG')
                                 .U32(8)
                                 .U8(1)
                                 .Text("v")
                                 .U64(1)),
                      B_BAD_VALUE},
        MalformedCase{"a field of the wildcard type",
                      fields(FlatBytes().U8(0x0d).U32('ANYT').U32(4).U8(1).Text("v").U32(1)),
                      B_BAD_VALUE},
        MalformedCase{"a name with a NUL inside",
                      fields(FlatBytes().U8(0x0d).U32('LONG').U32(4).U8(2).Text("v").U8(0).U32(1)),
                      B_BAD_VALUE},
        MalformedCase{"a nested message that is not one",
                      r5_message(0, r5_variable_field('MSGG', "m", hex("01 02 03 04 05"))),
                      B_NOT_A_MESSAGE},
        MalformedCase{"native message not marked valid",
                      native_message(0x03, 2, 1, 4, 0, kNativeV, 0), B_BAD_VALUE},
        MalformedCase{"native field past the data area", native_message(0x03, 2, 1, 8, 0, kNativeV),
                      B_BAD_VALUE},
        MalformedCase{"native offset past the data area",
                      native_message(0x03, 2, 1, 4, 0xfffffffe, kNativeV), B_BAD_VALUE},
        MalformedCase{"native name without its NUL",
                      native_message(0x03, 1, 1, 4, 0, hex("76 2a 00 00 00")), B_BAD_VALUE},
        MalformedCase{"native count 0", native_message(0x03, 2, 0, 4, 0, kNativeV), B_BAD_VALUE},
        MalformedCase{"native fixed items of unequal size",
                      native_message(0x03, 2, 3, 4, 0, kNativeV), B_BAD_VALUE},
        MalformedCase{"native item length past its block",
                      native_message(0x01, 2, 1, 4, 0, kNativeV), B_BAD_VALUE}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
	    // GoogleTest accepts only letters, digits and underscores in a parameter name, so
	    // "mini-data count 0" becomes "mini_data_count_0". The cast matters because isalnum is
	    // undefined for negative char values.
	    std::string name;
	    for (const char* c = info.param.label; *c != '\0'; c++)
		    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
	    return name;
    });

TEST(MessageTruncationTest, EveryCutIsRefused)
{
	// Stops one short of the full length, because the whole vector is valid and would be accepted.
	for (size_t length = 0; length < kTestVector.size(); length++) {
		SCOPED_TRACE(length);
		BMessage message;
		const Bytes cut(kTestVector.begin(), kTestVector.begin() + static_cast<long>(length));
		// Only some error is required here, as the code depends on where the cut falls. At length
		// 0 it is B_NOT_A_MESSAGE, as in the empty input case.
		EXPECT_NE(B_OK, unflatten_into_used_message(cut, &message));
		EXPECT_TRUE(message.IsEmpty());
	}
}

// Messages nested depth deep, each holding only the next.
Bytes nested(int depth)
{
	// Built from the inside out, since a parent holds the finished bytes of its child. nested(0)
	// is the leaf alone and nested(2) is two wrappers around it, so depth counts the levels below
	// the outermost message.
	Bytes message = r5_message('LEAF', {});
	for (int i = 0; i < depth; i++)
		message = r5_message('NEST', r5_variable_field('MSGG', "m", message));
	return message;
}

TEST(MessageNestingTest, DeepNestingIsRefusedAtRead)
{
	BMessage deepest;
	// 64 levels below the top are the most that can be read, and 65 are refused. Testing both
	// sides pins the limit exactly.
	EXPECT_EQ(B_OK, unflatten_into_used_message(nested(64), &deepest));
	EXPECT_EQ(1, deepest.CountNames(B_MESSAGE_TYPE));

	BMessage tooDeep;
	EXPECT_EQ(B_BAD_VALUE, unflatten_into_used_message(nested(65), &tooDeep));
	EXPECT_TRUE(tooDeep.IsEmpty());

	// What could not be read back is not built either.
	BMessage outer;
	// deepest already has 64 levels below it, so wrapping it once more would make 65, the depth
	// refused above. The failed add must leave no empty field behind.
	EXPECT_EQ(B_BAD_VALUE, outer.AddMessage("m", &deepest));
	EXPECT_TRUE(outer.IsEmpty());
}

} // namespace
