// entry_ref owns its name: copies are deep, and equality compares names.
#include <gtest/gtest.h>

#include <Entry.h>

namespace {

TEST(EntryRefTest, CopiesOwnTheirName)
{
	entry_ref original(3, 77, "Calidra");
	entry_ref copy(original);
	// The copy was made before this change, so a shared name buffer would show up as "other" in
	// it.
	original.set_name("other");
	EXPECT_STREQ("Calidra", copy.name);

	entry_ref assigned;
	assigned = copy;
	// Compares the pointers, not the text: equal refs must still hold separate buffers.
	EXPECT_NE(copy.name, assigned.name);
	EXPECT_EQ(copy, assigned);
	// Self-assignment must not free the name before copying it.
	assigned = assigned;
	EXPECT_STREQ("Calidra", assigned.name);
}

TEST(EntryRefTest, EqualityNeedsDeviceDirectoryAndName)
{
	const entry_ref ref(3, 77, "a");
	EXPECT_EQ(ref, entry_ref(3, 77, "a"));
	EXPECT_NE(ref, entry_ref(4, 77, "a"));
	EXPECT_NE(ref, entry_ref(3, 78, "a"));
	EXPECT_NE(ref, entry_ref(3, 77, "b"));
	EXPECT_NE(ref, entry_ref(3, 77, nullptr));
	EXPECT_EQ(entry_ref(), entry_ref(-1, -1, nullptr));
}

} // namespace
