// The host's --scale option: 1 to 4, anything else refused by name.
#include <DeskbarOptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds argument lists to the host's option parser and checks the status, the parsed scale and the
// error text. Every list passes through Parse, which puts a program name in front because the
// parser takes a whole argv. The accepted cases share one options object, while each refused value
// gets a fresh object and error string, so text left by an earlier refusal cannot satisfy a later
// check.
status_t Parse(std::vector<const char*> arguments, BPrivate::DeskbarOptions* options,
               std::string* error)
{
	arguments.insert(arguments.begin(), "deskbar");
	return BPrivate::parse_deskbar_options(static_cast<int>(arguments.size()), arguments.data(),
	                                       options, error);
}

} // namespace

TEST(ScaleOption, OneToFourWithOneByDefault)
{
	BPrivate::DeskbarOptions options;
	std::string error;
	ASSERT_EQ(Parse({}, &options, &error), B_OK);
	EXPECT_EQ(options.scale, 1);
	ASSERT_EQ(Parse({"--scale", "3", "--headless"}, &options, &error), B_OK) << error;
	EXPECT_EQ(options.scale, 3);
	EXPECT_TRUE(options.headless);
	ASSERT_EQ(Parse({"--scale", "4"}, &options, &error), B_OK) << error;
	EXPECT_EQ(options.scale, 4);
}

TEST(ScaleOption, OtherValuesAreRefusedByName)
{
	// 4294967298 is 2^32 + 2, which would become an acceptable 2 if cut to 32 bits before the
	// range check. "2x" and "1.5" start with a valid digit, so the whole text has to be a number.
	for (const char* value : {"0", "5", "-1", "2x", "1.5", "4294967298", "x"}) {
		SCOPED_TRACE(value);
		BPrivate::DeskbarOptions options;
		std::string error;
		EXPECT_EQ(Parse({"--scale", value}, &options, &error), B_BAD_VALUE);
		EXPECT_NE(error.find("--scale"), std::string::npos) << error;
		EXPECT_NE(error.find(value), std::string::npos) << error;
	}
	BPrivate::DeskbarOptions options;
	std::string error;
	EXPECT_EQ(Parse({"--scale"}, &options, &error), B_BAD_VALUE);
	EXPECT_NE(BPrivate::deskbar_usage("deskbar").find("--scale N"), std::string::npos);
}
