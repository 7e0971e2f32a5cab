// Fields of a message in memory: find, add, replace and remove, the info
// queries, copies and the drop marks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <DataIO.h>
#include <Message.h>

namespace {

// Each test starts with three fields in this order: "i" holding 7 and 8, "s" holding one string
// and "r" holding one rect. The indexes and counts expected below build on that, so a change in
// SetUp shifts many of them.
class MessageFieldsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		mMessage.AddInt32("i", 7);
		mMessage.AddInt32("i", 8);
		mMessage.AddString("s", "x");
		mMessage.AddRect("r", BRect(1, 2, 3, 4));
	}

	BMessage mMessage{'FLDS'};
};

// One lookup and its expected status. The function returns B_ERROR when the output is wrong, and
// no case expects B_ERROR, so a single comparison checks both the status and the output.
struct FindCase
{
	const char* label;
	std::function<status_t(const BMessage&)> find;
	status_t expected;
};

// Every output starts from a value no find leaves behind.
const FindCase kFindCases[] = {
    {"int32 second item",
     [](const BMessage& m) {
	     int32 v = -1;
	     status_t s = m.FindInt32("i", 1, &v);
	     return s == B_OK && v != 8 ? B_ERROR : s;
     },
     B_OK},
    {"index past the items",
     [](const BMessage& m) {
	     // The items have indexes 0 and 1, so 2 is the first one past the end. A failed find must
	     // also turn the -1 into 0.
	     int32 v = -1;
	     status_t s = m.FindInt32("i", 2, &v);
	     return v != 0 ? B_ERROR : s;
     },
     B_BAD_INDEX},
    {"negative index",
     [](const BMessage& m) {
	     int32 v = -1;
	     status_t s = m.FindInt32("i", -1, &v);
	     return v != 0 ? B_ERROR : s;
     },
     B_BAD_INDEX},
    {"missing name",
     [](const BMessage& m) {
	     // Begins as a valid rect, so a find that leaves it alone is caught by the IsValid test.
	     BRect r(5, 5, 6, 6);
	     status_t s = m.FindRect("nothing", &r);
	     return r.IsValid() ? B_ERROR : s;
     },
     B_NAME_NOT_FOUND},
    {"string asked of an int32",
     [](const BMessage& m) {
	     const char* text = "stale";
	     status_t s = m.FindString("i", &text);
	     return text != nullptr ? B_ERROR : s;
     },
     B_BAD_TYPE},
    {"BString asked of a rect",
     [](const BMessage& m) {
	     BString text("stale");
	     status_t s = m.FindString("r", &text);
	     return text.Length() != 0 ? B_ERROR : s;
     },
     B_BAD_TYPE},
    {"int64 asked of an int32",
     [](const BMessage& m) {
	     int64 v = -1;
	     status_t s = m.FindInt64("i", &v);
	     return v != 0 ? B_ERROR : s;
     },
     B_BAD_TYPE},
    {"data of any type",
     [](const BMessage& m) {
	     const void* data = nullptr;
	     ssize_t size = 0;
	     status_t s = m.FindData("r", B_ANY_TYPE, &data, &size);
	     // A rect is four floats of 4 bytes, hence 16.
	     return s == B_OK && size != 16 ? B_ERROR : s;
     },
     B_OK},
    {"data of a missing item",
     [](const BMessage& m) {
	     // Any non-null address serves as the stale value here.
	     const void* data = &m;
	     ssize_t size = 99;
	     status_t s = m.FindData("s", B_STRING_TYPE, 1, &data, &size);
	     return data != nullptr || size != 0 ? B_ERROR : s;
     },
     B_BAD_INDEX},
    {"message asked of a string",
     [](const BMessage& m) {
	     BMessage out('OLD ');
	     // Gives the output a field of its own, so the case fails unless the unsuccessful find
	     // empties the message.
	     out.AddBool("old", true);
	     status_t s = m.FindMessage("s", &out);
	     return !out.IsEmpty() ? B_ERROR : s;
     },
     B_BAD_TYPE},
    {"null output", [](const BMessage& m) { return m.FindInt32("i", nullptr); }, B_BAD_VALUE},
};

TEST_F(MessageFieldsTest, FindAnswersAndClearsItsOutput)
{
	for (const FindCase& c : kFindCases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(c.expected, c.find(mMessage));
	}
}

TEST_F(MessageFieldsTest, FindOfRawDataWithAnotherSizeIsRefused)
{
	// Two numbers in one item are a valid int32 item, but not one int32.
	const int32 pair[] = {1, 2};
	// Eight bytes are a multiple of 4, so the add succeeds, but FindInt32 accepts an item of
	// exactly 4 bytes.
	ASSERT_EQ(B_OK, mMessage.AddData("pair", B_INT32_TYPE, pair, 8, false));
	int32 value = -1;
	EXPECT_EQ(B_BAD_DATA, mMessage.FindInt32("pair", &value));
	EXPECT_EQ(0, value);

	// Without a terminating zero, a pointer to these two bytes could not be used as a C string, so
	// the find refuses it although the add did not.
	const char unterminated[] = {'a', 'b'};
	ASSERT_EQ(B_OK, mMessage.AddData("raw", B_STRING_TYPE, unterminated, 2, false));
	const char* text = "stale";
	EXPECT_EQ(B_BAD_DATA, mMessage.FindString("raw", &text));
	EXPECT_EQ(nullptr, text);
}

TEST_F(MessageFieldsTest, AddRefusesWhatCouldNotBeStored)
{
	const int32 value = 1;
	// One byte over the limit: the same name cut to 255 bytes is accepted further down.
	const std::string longName(256, 'n');
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData(nullptr, B_INT32_TYPE, &value, 4));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData("n", B_INT32_TYPE, nullptr, 4));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData("n", B_INT32_TYPE, &value, 0));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData("n", B_ANY_TYPE, &value, 4));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddInt32(longName.c_str(), 1));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddString("n", static_cast<const char*>(nullptr)));
	// "i" already holds int32 items, and a field has a single type.
	EXPECT_EQ(B_BAD_TYPE, mMessage.AddString("i", "text"));
	// A rect needs 16 bytes, and in the next check 3 bytes are not a multiple of an int32's 4.
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData("r", B_RECT_TYPE, &value, 4));
	EXPECT_EQ(B_BAD_VALUE, mMessage.AddData("odd", B_INT32_TYPE, &value, 3));
	EXPECT_EQ(B_OK, mMessage.AddInt32(longName.substr(1).c_str(), 1));
	// The three fields of SetUp plus the 255-byte name: none of the refused adds left an empty
	// field behind.
	EXPECT_EQ(4, mMessage.CountNames(B_ANY_TYPE));
}

TEST_F(MessageFieldsTest, AddingAnItemOfTheSameFieldKeepsBoth)
{
	// The new item comes from the field's own storage, which grows under it.
	for (int i = 0; i < 20; i++) {
		const void* data = nullptr;
		ssize_t size = 0;
		// The pointer leads into the message itself, so the add that follows must not read it
		// after its storage has moved.
		ASSERT_EQ(B_OK, mMessage.FindData("i", B_INT32_TYPE, 0, &data, &size));
		ASSERT_EQ(B_OK, mMessage.AddData("i", B_INT32_TYPE, data, size));
	}
	int32 last = 0;
	// Two items from SetUp plus twenty added make 22, so the last index is 21. Each was copied
	// from item 0, which is 7.
	EXPECT_EQ(B_OK, mMessage.FindInt32("i", 21, &last));
	EXPECT_EQ(7, last);
}

TEST_F(MessageFieldsTest, ReplaceChangesOneItem)
{
	EXPECT_EQ(B_OK, mMessage.ReplaceInt32("i", 1, 80));
	EXPECT_EQ(B_OK, mMessage.AddString("s", "last"));
	// The item grows from one character to many, so "last" behind it has to move and still be
	// found intact.
	EXPECT_EQ(B_OK, mMessage.ReplaceString("s", 0, "a longer first string"));
	EXPECT_EQ(B_BAD_INDEX, mMessage.ReplaceInt32("i", 2, 0));
	EXPECT_EQ(B_NAME_NOT_FOUND, mMessage.ReplaceInt32("none", 0));
	EXPECT_EQ(B_BAD_TYPE, mMessage.ReplaceFloat("i", 0.5f));
	const int64 wide = 1;
	// The type matches but 8 bytes do not fit a 4-byte item. Item 0 must still be 7 afterwards.
	EXPECT_EQ(B_BAD_VALUE, mMessage.ReplaceData("i", B_INT32_TYPE, &wide, 8));

	int32 first = 0, second = 0;
	BString s0, s1;
	EXPECT_EQ(B_OK, mMessage.FindInt32("i", 0, &first));
	EXPECT_EQ(B_OK, mMessage.FindInt32("i", 1, &second));
	EXPECT_EQ(B_OK, mMessage.FindString("s", 0, &s0));
	EXPECT_EQ(B_OK, mMessage.FindString("s", 1, &s1));
	EXPECT_EQ(7, first);
	EXPECT_EQ(80, second);
	EXPECT_EQ(BString("a longer first string"), s0);
	EXPECT_EQ(BString("last"), s1);
}

TEST_F(MessageFieldsTest, RemoveShiftsItemsAndDropsEmptyFields)
{
	mMessage.AddInt32("i", 9);
	// The items go from 7, 8, 9 to 7, 9: the 9 moves down to index 1, and index 2 no longer
	// exists.
	EXPECT_EQ(B_OK, mMessage.RemoveData("i", 1));
	int32 value = 0;
	EXPECT_EQ(B_OK, mMessage.FindInt32("i", 1, &value));
	EXPECT_EQ(9, value);
	EXPECT_EQ(B_BAD_INDEX, mMessage.RemoveData("i", 2));
	EXPECT_EQ(B_NAME_NOT_FOUND, mMessage.RemoveData("none"));

	// This was the field's only item, so the name goes with it.
	EXPECT_EQ(B_OK, mMessage.RemoveData("s", 0));
	EXPECT_FALSE(mMessage.HasString("s"));
	EXPECT_EQ(B_OK, mMessage.RemoveName("i"));
	EXPECT_EQ(B_NAME_NOT_FOUND, mMessage.RemoveName("i"));
	EXPECT_EQ(1, mMessage.CountNames(B_ANY_TYPE));
	// With no fields left, the flattened form is the 17-byte header and one terminator byte, 18 in
	// all.
	mMessage.MakeEmpty();
	EXPECT_TRUE(mMessage.IsEmpty());
	// The shorter message flattens to its new size.
	EXPECT_EQ(18, mMessage.FlattenedSize());
}

TEST_F(MessageFieldsTest, GetInfoWalksFieldsInTheOrderAdded)
{
	mMessage.AddInt32("j", 1);
	const char* name = nullptr;
	type_code type = 0;
	int32 count = 0;
	// With B_ANY_TYPE the index counts every field: "i", "s", "r", "j".
	EXPECT_EQ(B_OK, mMessage.GetInfo(B_ANY_TYPE, 2, &name, &type, &count));
	EXPECT_STREQ("r", name);
	EXPECT_EQ(static_cast<type_code>(B_RECT_TYPE), type);
	// With a given type the index counts only fields of that type, so "j" is number 1 here though
	// it is number 3 overall.
	EXPECT_EQ(B_OK, mMessage.GetInfo(B_INT32_TYPE, 1, &name, &type, &count));
	EXPECT_STREQ("j", name);
	EXPECT_EQ(1, count);
	EXPECT_EQ(B_BAD_INDEX, mMessage.GetInfo(B_INT32_TYPE, 2, &name, &type, &count));
	EXPECT_EQ(B_BAD_INDEX, mMessage.GetInfo(B_ANY_TYPE, 4, &name, &type, &count));
	// A type that no field has is told apart from an index past the last match. The name output is
	// cleared as well.
	EXPECT_EQ(B_BAD_TYPE, mMessage.GetInfo(B_DOUBLE_TYPE, 0, &name, &type, &count));
	EXPECT_EQ(nullptr, name);
	EXPECT_EQ(2, mMessage.CountNames(B_INT32_TYPE));

	bool fixedSize = false;
	EXPECT_EQ(B_OK, mMessage.GetInfo("i", &type, &count, &fixedSize));
	EXPECT_EQ(2, count);
	EXPECT_TRUE(fixedSize);
	EXPECT_EQ(B_OK, mMessage.GetInfo("s", &type, &fixedSize));
	EXPECT_FALSE(fixedSize);
	EXPECT_EQ(B_NAME_NOT_FOUND, mMessage.GetInfo("none", &type, &count));
	// A failed query resets the type, which still held the value from the call before.
	EXPECT_EQ(0u, type);
}

TEST_F(MessageFieldsTest, CopiesAreIndependent)
{
	BMessage copy(mMessage);
	copy.ReplaceInt32("i", 0, 70);
	copy.AddBool("extra", true);
	BMessage assigned;
	assigned = copy;
	// Removed from the second copy only. The checks below then show that each message kept its own
	// fields through the changes to the others.
	assigned.RemoveName("s");

	int32 original = 0;
	EXPECT_EQ(B_OK, mMessage.FindInt32("i", &original));
	EXPECT_EQ(7, original);
	EXPECT_FALSE(mMessage.HasBool("extra"));
	EXPECT_TRUE(copy.HasString("s"));
	EXPECT_EQ(static_cast<uint32>('FLDS'), assigned.what);
	EXPECT_TRUE(assigned.HasBool("extra"));
}

TEST_F(MessageFieldsTest, NestedMessagesAreCopiesTakenWhenAdded)
{
	BMessage child('CHLD');
	child.AddInt32("n", 1);
	ASSERT_EQ(B_OK, mMessage.AddMessage("m", &child));
	// Changes the child between the two adds: item 0 must keep 1 and item 1 must get 2.
	child.ReplaceInt32("n", 2);
	ASSERT_EQ(B_OK, mMessage.AddMessage("m", &child));

	BMessage first, second;
	int32 n0 = 0, n1 = 0;
	ASSERT_EQ(B_OK, mMessage.FindMessage("m", 0, &first));
	ASSERT_EQ(B_OK, mMessage.FindMessage("m", 1, &second));
	EXPECT_EQ(B_OK, first.FindInt32("n", &n0));
	EXPECT_EQ(B_OK, second.FindInt32("n", &n1));
	EXPECT_EQ(1, n0);
	EXPECT_EQ(2, n1);
	EXPECT_EQ(static_cast<uint32>('CHLD'), first.what);
}

TEST_F(MessageFieldsTest, DropMarksSurviveFlattening)
{
	EXPECT_FALSE(mMessage.WasDropped());
	ASSERT_EQ(B_OK, BPrivate::mark_message_dropped(&mMessage, BPoint(300, 20), BPoint(4, 5)));
	EXPECT_TRUE(mMessage.WasDropped());

	BMallocIO stream;
	ASSERT_EQ(B_OK, mMessage.Flatten(&stream));
	// Flatten left the position at the end, and Unflatten reads from the current position.
	stream.Seek(0, SEEK_SET);
	BMessage copy;
	ASSERT_EQ(B_OK, copy.Unflatten(&stream));
	EXPECT_TRUE(copy.WasDropped());
	BPoint offset;
	EXPECT_EQ(BPoint(300, 20), copy.DropPoint(&offset));
	EXPECT_EQ(BPoint(4, 5), offset);

	// Emptying clears the marks too, not just the fields.
	copy.MakeEmpty();
	EXPECT_FALSE(copy.WasDropped());
}

} // namespace
