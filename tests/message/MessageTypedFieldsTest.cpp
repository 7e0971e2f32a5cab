// Every field type through its own Add, Has, Find (both index forms) and
// Replace, so a helper wired to the wrong type code or the wrong item is
// caught; and the bool byte as it arrives from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <Message.h>

namespace {

// One traits struct per field type: its type code, two distinct values, and
// the typed helpers of BMessage for it.
#define SCALAR_FIELD(Traits, Name, ValueType, typeCode, firstValue, secondValue)                   \
	struct Traits                                                                                  \
	{                                                                                              \
		using Value = ValueType;                                                                   \
		static constexpr type_code kType = typeCode;                                               \
		static Value First() { return firstValue; }                                                \
		static Value Second() { return secondValue; }                                              \
		static bool Same(const Value& a, const Value& b) { return a == b; }                        \
		static status_t Add(BMessage& m, const char* n, const Value& v)                            \
		{                                                                                          \
			return m.Add##Name(n, v);                                                              \
		}                                                                                          \
		static bool Has(const BMessage& m, const char* n, int32 i) { return m.Has##Name(n, i); }   \
		static status_t Find(const BMessage& m, const char* n, Value* v)                           \
		{                                                                                          \
			return m.Find##Name(n, v);                                                             \
		}                                                                                          \
		static status_t FindAt(const BMessage& m, const char* n, int32 i, Value* v)                \
		{                                                                                          \
			return m.Find##Name(n, i, v);                                                          \
		}                                                                                          \
		static status_t Replace(BMessage& m, const char* n, const Value& v)                        \
		{                                                                                          \
			return m.Replace##Name(n, v);                                                          \
		}                                                                                          \
		static status_t ReplaceAt(BMessage& m, const char* n, int32 i, const Value& v)             \
		{                                                                                          \
			return m.Replace##Name(n, i, v);                                                       \
		}                                                                                          \
	}

// The name argument is pasted into the method names, so Bool yields AddBool, HasBool, FindBool and
// ReplaceBool. The two values must differ, or the tests could not tell which item was found or
// replaced.
SCALAR_FIELD(BoolField, Bool, bool, B_BOOL_TYPE, true, false);
SCALAR_FIELD(Int8Field, Int8, int8, B_INT8_TYPE, -7, 100);
SCALAR_FIELD(Int16Field, Int16, int16, B_INT16_TYPE, -300, 12345);
// -70000 does not fit in 16 bits: a helper that narrowed it to int16 would give back -4464.
SCALAR_FIELD(Int32Field, Int32, int32, B_INT32_TYPE, -70000, 2000000000);
// Both values need more than 32 bits. Cut to int32, -5000000000 would come back as -705032704.
SCALAR_FIELD(Int64Field, Int64, int64, B_INT64_TYPE, -5000000000LL, 9000000000000LL);
SCALAR_FIELD(UInt8Field, UInt8, uint8, B_UINT8_TYPE, 200, 3);
SCALAR_FIELD(UInt16Field, UInt16, uint16, B_UINT16_TYPE, 60000, 4);
SCALAR_FIELD(UInt32Field, UInt32, uint32, B_UINT32_TYPE, 4000000000U, 5);
// Above the largest int64, so the literal needs its unsigned suffix.
SCALAR_FIELD(UInt64Field, UInt64, uint64, B_UINT64_TYPE, 18000000000000000000ULL, 6);
// Both values are exact in binary, so comparing with == is sound.
SCALAR_FIELD(FloatField, Float, float, B_FLOAT_TYPE, 1.5f, -0.25f);
// -1e100 is far outside the range of float, so a detour through float could not preserve it.
SCALAR_FIELD(DoubleField, Double, double, B_DOUBLE_TYPE, 2.75, -1e100);
SCALAR_FIELD(PointField, Point, BPoint, B_POINT_TYPE, BPoint(1, 2), BPoint(-3.5f, 4));
SCALAR_FIELD(RectField, Rect, BRect, B_RECT_TYPE, BRect(1, 2, 3, 4), BRect(-5, -6, 7, 8));
// The texts differ in length, so replacing one by the other also changes the size of the item.
SCALAR_FIELD(BStringField, String, BString, B_STRING_TYPE, BString("first"), BString("2nd"));

#undef SCALAR_FIELD

// Strings through the const char* forms.
struct CStringField
{
	using Value = std::string;
	// The same type code as BStringField: both forms work on one kind of field and differ only in
	// how the text is passed.
	static constexpr type_code kType = B_STRING_TYPE;
	// Different lengths again: the replace test first puts the longer text over the shorter, then
	// the shorter over the longer.
	static Value First() { return "one"; }
	static Value Second() { return "three"; }
	static bool Same(const Value& a, const Value& b) { return a == b; }
	static status_t Add(BMessage& m, const char* n, const Value& v)
	{
		return m.AddString(n, v.c_str());
	}
	static bool Has(const BMessage& m, const char* n, int32 i) { return m.HasString(n, i); }
	static status_t Find(const BMessage& m, const char* n, Value* v)
	{
		// Starts as null so that a failed lookup yields an empty string; building a std::string
		// from a null pointer is undefined. Copying the text into the value also frees the tests
		// from how long the found pointer stays good.
		const char* text = nullptr;
		const status_t status = m.FindString(n, &text);
		*v = text != nullptr ? text : "";
		return status;
	}
	static status_t FindAt(const BMessage& m, const char* n, int32 i, Value* v)
	{
		const char* text = nullptr;
		const status_t status = m.FindString(n, i, &text);
		*v = text != nullptr ? text : "";
		return status;
	}
	static status_t Replace(BMessage& m, const char* n, const Value& v)
	{
		return m.ReplaceString(n, v.c_str());
	}
	static status_t ReplaceAt(BMessage& m, const char* n, int32 i, const Value& v)
	{
		return m.ReplaceString(n, i, v.c_str());
	}
};

// Only the addresses of these two are used, never their contents. As globals they outlive every
// message that stores a pointer to them.
int gFirstTarget;
int gSecondTarget;

struct PointerField
{
	using Value = void*;
	static constexpr type_code kType = B_POINTER_TYPE;
	static Value First() { return &gFirstTarget; }
	static Value Second() { return &gSecondTarget; }
	// Compares the addresses themselves, so the very pointer that was added has to come back.
	static bool Same(const Value& a, const Value& b) { return a == b; }
	static status_t Add(BMessage& m, const char* n, const Value& v) { return m.AddPointer(n, v); }
	static bool Has(const BMessage& m, const char* n, int32 i) { return m.HasPointer(n, i); }
	static status_t Find(const BMessage& m, const char* n, Value* v) { return m.FindPointer(n, v); }
	static status_t FindAt(const BMessage& m, const char* n, int32 i, Value* v)
	{
		return m.FindPointer(n, i, v);
	}
	static status_t Replace(BMessage& m, const char* n, const Value& v)
	{
		return m.ReplacePointer(n, v);
	}
	static status_t ReplaceAt(BMessage& m, const char* n, int32 i, const Value& v)
	{
		return m.ReplacePointer(n, i, v);
	}
};

// Refs are added and replaced through pointers.
struct RefField
{
	using Value = entry_ref;
	static constexpr type_code kType = B_REF_TYPE;
	// Device, directory and name all differ from those of the second ref, and the names differ in
	// length too.
	static Value First() { return entry_ref(3, 44, "a"); }
	static Value Second() { return entry_ref(5, 66, "bc"); }
	static bool Same(const Value& a, const Value& b) { return a == b; }
	// The address of v is good for the duration of the call, even when the caller passed a
	// temporary such as First().
	static status_t Add(BMessage& m, const char* n, const Value& v) { return m.AddRef(n, &v); }
	static bool Has(const BMessage& m, const char* n, int32 i) { return m.HasRef(n, i); }
	static status_t Find(const BMessage& m, const char* n, Value* v) { return m.FindRef(n, v); }
	static status_t FindAt(const BMessage& m, const char* n, int32 i, Value* v)
	{
		return m.FindRef(n, i, v);
	}
	static status_t Replace(BMessage& m, const char* n, const Value& v)
	{
		return m.ReplaceRef(n, &v);
	}
	static status_t ReplaceAt(BMessage& m, const char* n, int32 i, const Value& v)
	{
		return m.ReplaceRef(n, i, &v);
	}
};

// A nested message is told apart by its what and one field.
struct MessageField
{
	using Value = BMessage;
	static constexpr type_code kType = B_MESSAGE_TYPE;
	static Value First() { return Nested('ONE ', 1); }
	static Value Second() { return Nested('TWO ', 2); }
	// Both messages must contain "n" for them to count as the same. Two empty messages therefore
	// compare unequal although left and right are both still -1, and a nested message that lost
	// its field cannot pass.
	static bool Same(const Value& a, const Value& b)
	{
		int32 left = -1;
		int32 right = -1;
		return a.what == b.what && a.FindInt32("n", &left) == B_OK &&
		       b.FindInt32("n", &right) == B_OK && left == right;
	}
	static status_t Add(BMessage& m, const char* n, const Value& v) { return m.AddMessage(n, &v); }
	static bool Has(const BMessage& m, const char* n, int32 i) { return m.HasMessage(n, i); }
	static status_t Find(const BMessage& m, const char* n, Value* v) { return m.FindMessage(n, v); }
	static status_t FindAt(const BMessage& m, const char* n, int32 i, Value* v)
	{
		return m.FindMessage(n, i, v);
	}
	static status_t Replace(BMessage& m, const char* n, const Value& v)
	{
		return m.ReplaceMessage(n, &v);
	}
	static status_t ReplaceAt(BMessage& m, const char* n, int32 i, const Value& v)
	{
		return m.ReplaceMessage(n, i, &v);
	}

private:
	// Gives the two values a different what and a different number, so a mix-up of either is
	// noticed.
	static BMessage Nested(uint32 what, int32 number)
	{
		BMessage message(what);
		message.AddInt32("n", number);
		return message;
	}
};

// Runs the same tests for each traits struct. The fixture knows BMessage's typed helpers only
// through Field, and each test starts with a new message whose field "f" holds First() at index 0
// and Second() at index 1.
template <typename Field> class MessageTypedFieldsTest : public ::testing::Test
{
protected:
	using Value = typename Field::Value;

	void SetUp() override
	{
		// The order of these adds fixes the indexes the tests rely on. A fatal failure here keeps
		// the test body from running on a half-filled message.
		ASSERT_EQ(B_OK, Field::Add(mMessage, "f", Field::First()));
		ASSERT_EQ(B_OK, Field::Add(mMessage, "f", Field::Second()));
	}

	// The item at index, found by the index form (and by the short form for
	// the first item, which must agree).
	void ExpectItem(int32 index, const Value& expected)
	{
		Value found{};
		// ASSERT leaves only this function, which must return void for that reason. The calling
		// test goes on, but is marked as failed.
		ASSERT_EQ(B_OK, Field::FindAt(mMessage, "f", index, &found));
		EXPECT_TRUE(Field::Same(expected, found));
		// The short form takes no index and means the first item, so it can be compared only here.
		if (index == 0) {
			Value first{};
			ASSERT_EQ(B_OK, Field::Find(mMessage, "f", &first));
			EXPECT_TRUE(Field::Same(expected, first));
		}
	}

	void ExpectFieldTypeAndCount(int32 expectedCount)
	{
		type_code type = 0;
		int32 count = 0;
		ASSERT_EQ(B_OK, mMessage.GetInfo("f", &type, &count));
		// Reads the stored type code directly. An Add and a Find that shared the same wrong code
		// would agree with each other and be noticed only here.
		EXPECT_EQ(Field::kType, type);
		EXPECT_EQ(expectedCount, count);
	}

	BMessage mMessage{'TYPD'};
};

using FieldTypes =
    ::testing::Types<BoolField, Int8Field, Int16Field, Int32Field, Int64Field, UInt8Field,
                     UInt16Field, UInt32Field, UInt64Field, FloatField, DoubleField, PointField,
                     RectField, BStringField, CStringField, PointerField, RefField, MessageField>;
// Each typed test below runs once for each type in the list, so a new traits struct is tested only
// after it is added there. This line has to come before the tests.
TYPED_TEST_SUITE(MessageTypedFieldsTest, FieldTypes);

TYPED_TEST(MessageTypedFieldsTest, AddsUnderItsOwnTypeAndFindsEachItem)
{
	// The this-> is needed because the base class depends on the template parameter, and its
	// members are not found by plain name.
	this->ExpectFieldTypeAndCount(2);
	EXPECT_TRUE(TypeParam::Has(this->mMessage, "f", 0));
	EXPECT_TRUE(TypeParam::Has(this->mMessage, "f", 1));
	// With two items, index 2 is the first one past the end.
	EXPECT_FALSE(TypeParam::Has(this->mMessage, "f", 2));
	EXPECT_FALSE(TypeParam::Has(this->mMessage, "absent", 0));
	this->ExpectItem(0, TypeParam::First());
	this->ExpectItem(1, TypeParam::Second());

	typename TypeParam::Value past{};
	// The name exists with the right type, so the error must be about the index.
	EXPECT_EQ(B_BAD_INDEX, TypeParam::FindAt(this->mMessage, "f", 2, &past));
}

TYPED_TEST(MessageTypedFieldsTest, ReplaceChangesOnlyTheItemNamedAndKeepsTheType)
{
	// The items go from First, Second to Second, Second. The short form must change index 0 and
	// must not add a third item.
	ASSERT_EQ(B_OK, TypeParam::Replace(this->mMessage, "f", TypeParam::Second()));
	this->ExpectItem(0, TypeParam::Second());
	this->ExpectItem(1, TypeParam::Second());

	// The items are now Second, First. Had the index been ignored and item 0 written instead, they
	// would be First, Second and both checks below would fail.
	ASSERT_EQ(B_OK, TypeParam::ReplaceAt(this->mMessage, "f", 1, TypeParam::First()));
	this->ExpectItem(0, TypeParam::Second());
	this->ExpectItem(1, TypeParam::First());
	this->ExpectFieldTypeAndCount(2);

	// An index equal to the count is refused: replacing does not append.
	EXPECT_EQ(B_BAD_INDEX, TypeParam::ReplaceAt(this->mMessage, "f", 2, TypeParam::First()));
}

// Raw bytes of the same size as the value, so only the type code can tell
// them apart.
TYPED_TEST(MessageTypedFieldsTest, AnotherTypeUnderTheNameIsNeitherHadNorFound)
{
	// One 0x01 byte for each byte of the value type, such as four for int32. For class types like
	// BString this is no usable object, which does not matter because the bytes are only stored as
	// raw data.
	const std::string bytes(sizeof(typename TypeParam::Value), '\x01');
	ASSERT_EQ(B_OK, this->mMessage.AddData("raw", B_RAW_TYPE, bytes.data(),
	                                       static_cast<ssize_t>(bytes.size())));

	EXPECT_FALSE(TypeParam::Has(this->mMessage, "raw", 0));
	typename TypeParam::Value found{};
	// B_BAD_TYPE tells the caller that the name is there but holds something else, unlike an
	// absent name.
	EXPECT_EQ(B_BAD_TYPE, TypeParam::Find(this->mMessage, "raw", &found));
	EXPECT_EQ(B_BAD_TYPE, TypeParam::FindAt(this->mMessage, "raw", 0, &found));
	// Replacing must not turn the raw field into one of the new type, so it is refused just like
	// the lookup.
	EXPECT_EQ(B_BAD_TYPE, TypeParam::Replace(this->mMessage, "raw", TypeParam::First()));
	EXPECT_EQ(B_BAD_TYPE, TypeParam::ReplaceAt(this->mMessage, "raw", 0, TypeParam::First()));
}

// A bool written by another program may be any byte: only 0 reads as false.
TEST(MessageBoolByteTest, AnyNonZeroByteReadsAsTrue)
{
	const struct
	{
		uint8 byte;
		// 0x02 and 0x80 catch a reader that looks only at the lowest bit, which is 0 in both.
		bool expected;
	} cases[] = {{0x00, false}, {0x01, true}, {0x02, true}, {0x80, true}, {0xff, true}};
	for (const auto& c : cases) {
		// Without the cast the byte would be printed as a character.
		SCOPED_TRACE(static_cast<int>(c.byte));
		BMessage message('BOOL');
		// Stored through AddData because AddBool takes a bool and could not pass on a byte such as
		// 0x80.
		ASSERT_EQ(B_OK, message.AddData("b", B_BOOL_TYPE, &c.byte, 1));
		// Starts as the opposite of the expected answer, so a lookup that reports B_OK without
		// writing a value is caught.
		bool value = !c.expected;
		EXPECT_EQ(B_OK, message.FindBool("b", &value));
		EXPECT_EQ(c.expected, value);
		// Set back to the wrong answer; otherwise the result of the first lookup would satisfy the
		// check on the index form.
		value = !c.expected;
		EXPECT_EQ(B_OK, message.FindBool("b", 0, &value));
		EXPECT_EQ(c.expected, value);
	}
}

} // namespace
