// BString: never null, byte-wise comparisons, bounded copies.
#include <gtest/gtest.h>

#include <String.h>

namespace {

TEST(StringTest, IsNeverNull)
{
	// BString() and BString(nullptr) must both hand out a readable empty string, so callers can
	// pass String() on without a null check.
	EXPECT_STREQ("", BString().String());
	EXPECT_STREQ("", BString(nullptr).String());
	BString text("abc");
	// The text starts out as "abc" so that this shows null clearing earlier contents, not merely
	// leaving a new string empty.
	text.SetTo(nullptr);
	EXPECT_STREQ("", text.String());
	EXPECT_TRUE(text.IsEmpty());
}

TEST(StringTest, BoundedCopiesStopAtTheNul)
{
	// The source is shorter than the bound and not followed by more memory.
	const char shortText[] = {'a', 'b', '\0'};
	EXPECT_STREQ("ab", BString(shortText, 10).String());
	// The bound counts bytes to take, so 1 keeps "a" of "abc"; a negative bound takes nothing
	// rather than the whole source.
	EXPECT_STREQ("a", BString("abc", 1).String());
	EXPECT_STREQ("", BString("abc", -1).String());
	BString appended("x");
	appended.Append("yz", 1);
	EXPECT_STREQ("xy", appended.String());
}

TEST(StringTest, ComparesBytesLikeStrcmp)
{
	struct Case
	{
		const char* a;
		const char* b;
		int expected;
	};
	// The expected values are compared exactly, so Compare must answer -1, 0 or 1, a tighter rule
	// than strcmp, which promises no more than the sign.
	const Case cases[] = {
	    {"abc", "abc", 0},
	    {"abc", "abd", -1},
	    {"abd", "abc", 1},
	    {"ab", "abc", -1},
	    {"", "a", -1},
	    // Bytes above 0x7f sort after ASCII.
	    {"\xc2\xb0", "z", 1},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		EXPECT_EQ(c.expected, BString(c.a).Compare(c.b));
		EXPECT_EQ(c.expected, BString(c.a).Compare(BString(c.b)));
		EXPECT_EQ(c.expected == 0, BString(c.a) == BString(c.b));
		EXPECT_EQ(c.expected < 0, BString(c.a) < BString(c.b));
	}
	// A bound of 2 stops the comparison before the third byte, where X and Y differ.
	EXPECT_EQ(0, BString("abX").Compare("abY", 2));
	EXPECT_EQ(0, BString("Temp").ICompare("tEMP"));
}

TEST(StringTest, BuildsText)
{
	BString text("Fan");
	text += ' ';
	text << 1 << ": " << -2500L << " rpm";
	text.Prepend("[");
	text += "]";
	EXPECT_STREQ("[Fan 1: -2500 rpm]", text.String());
	// The bytes add up as 1 for "[", 3 for "Fan", 1 for the space, 1 for "1", 2 for ": ", 5 for
	// "-2500", 4 for " rpm" and 1 for "]".
	EXPECT_EQ(18, text.Length());

	text.Truncate(4);
	EXPECT_STREQ("[Fan", text.String());
	// A bound beyond the length must neither grow nor pad the string.
	text.Truncate(40);
	EXPECT_EQ(4, text.Length());
	EXPECT_EQ(1, text.FindFirst("Fan"));
	EXPECT_EQ(-1, text.FindFirst("fan"));
	EXPECT_EQ('F', text.ByteAt(1));
	// With four bytes, index 4 is one past the last; it and a negative index both answer 0.
	EXPECT_EQ(0, text.ByteAt(4));
	EXPECT_EQ(0, text.ByteAt(-1));
}

TEST(StringTest, CountsCharactersOfUtf8)
{
	// The literal is split because a hex escape swallows every hex digit after it, and "C" is one.
	const BString degrees("41\xc2\xb0"
	                      "C");
	EXPECT_EQ(5, degrees.Length());
	EXPECT_EQ(4, degrees.CountChars());
}

TEST(StringTest, MovedFromIsEmpty)
{
	BString source("label");
	BString target(std::move(source));
	EXPECT_STREQ("label", target.String());
	// Reading the source after the move is deliberate: a moved-from BString has to be empty, not
	// just valid.
	EXPECT_STREQ("", source.String());
	BString adopted;
	adopted.Adopt(target);
	EXPECT_STREQ("label", adopted.String());
	EXPECT_TRUE(target.IsEmpty());
}

} // namespace
