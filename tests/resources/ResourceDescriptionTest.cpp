// The text form of resources the build stores.
#include <ResourceDescription.h>

#include <gtest/gtest.h>

using BPrivate::ResourceDescription;

TEST(ResourceDescription, ReadsStringResourcesWithTheirNul)
{
	// Covers escaped quotes and backslashes, a negative id, and a '#' that starts a comment only
	// outside quotes.
	const char* text = R"(# comment
resource 'CSTR' 1 "be:deskbar_item_status" string "enabled"

resource 'MIMS' -2 "quote \"and\" back\\slash" string "a # is no comment here"  # but here
)";
	ResourceDescription description;
	ASSERT_EQ(description.Parse(text), B_OK) << description.Error();
	ASSERT_EQ(description.Resources().size(), 2u);

	const auto& first = description.Resources()[0];
	// The first character of a type code is its highest byte: 'C' is 0x43, then 'S', 'T' and 'R'.
	EXPECT_EQ(first.type, 0x43535452u);
	EXPECT_EQ(first.id, 1);
	EXPECT_EQ(first.name, "be:deskbar_item_status");
	// The text has seven letters; the eighth byte is the NUL that the parser adds. In the second
	// resource 22 characters become 23 bytes.
	EXPECT_EQ(std::string(first.data.begin(), first.data.end()), std::string("enabled", 8));

	const auto& second = description.Resources()[1];
	EXPECT_EQ(second.type, 0x4D494D53u);
	EXPECT_EQ(second.id, -2);
	EXPECT_EQ(second.name, "quote \"and\" back\\slash");
	EXPECT_EQ(std::string(second.data.begin(), second.data.end()),
	          std::string("a # is no comment here", 23));
}

TEST(ResourceDescription, ReportsTheFaultAndItsLine)
{
	struct Case
	{
		const char* text;
		const char* error;
	};
	// One message serves for a missing part, a wrong keyword and anything left over after the
	// text.
	const char* kShape = "line 1: expected: resource 'TYPE' ID \"NAME\" string \"TEXT\"";
	const Case cases[] = {
	    {"resource 'CST' 1 \"n\" string \"v\"", "line 1: a type code has four characters: 'CST'"},
	    {"resource 'CSTR' one \"n\" string \"v\"", "line 1: bad id \"one\""},
	    {"resource 'CSTR' 99999999999 \"n\" string \"v\"", "line 1: bad id \"99999999999\""},
	    {"resource 'CSTR' 1 \"n\" string \"v", "line 1: unterminated quote or bad escape"},
	    {"resource 'CSTR' 1 \"n\\q\" string \"v\"", "line 1: unterminated quote or bad escape"},
	    {"resource 'CSTR' 1 \"n\" file \"v\"", kShape},
	    {"resource 'CSTR' 1 \"n\"", kShape},
	    {"resource 'CSTR' 1 \"n\" string \"v\" extra", kShape},
	    {"\n\nstring 'CSTR' 1 \"n\" resource \"v\"",
	     "line 3: expected: resource 'TYPE' ID \"NAME\" string \"TEXT\""},
	};
	for (const Case& test : cases) {
		SCOPED_TRACE(test.text);
		ResourceDescription description;
		EXPECT_EQ(description.Parse(test.text), B_BAD_DATA);
		EXPECT_EQ(description.Error(), test.error);
		EXPECT_TRUE(description.Resources().empty());
	}
}
