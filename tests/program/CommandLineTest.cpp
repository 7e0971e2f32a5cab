// The executable asked from a shell: it answers and exits, and starts no
// Deskbar for it.
#include <ChildProcess.h>
#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the built program as a child process and judges it by its exit result and its output. Both
// XDG directories of the child point at one scratch directory, which belongs to a single test, so
// finding it still empty at the end shows that no run left a file or socket there.
class CommandLineTest : public testing::Test
{
protected:
	bool Run(const std::vector<std::string>& arguments, std::string* output)
	{
		std::vector<std::string> command = {CALIDRA_EXECUTABLE};
		command.insert(command.end(), arguments.begin(), arguments.end());
		return ChildProcess::Run(
		    command,
		    ChildProcess::EnvironmentWith(
		        {"XDG_RUNTIME_DIR=" + mDirectory.Path(), "XDG_CONFIG_HOME=" + mDirectory.Path()}),
		    output);
	}

	bool Untouched() const { return std::filesystem::is_empty(mDirectory.Path()); }

	ScratchDirectory mDirectory{"calidra-command"};
};

} // namespace

TEST_F(CommandLineTest, HelpAndVersionAnswerWithoutADeskbar)
{
	std::string output;
	ASSERT_TRUE(Run({"--version"}, &output));
	EXPECT_EQ(output, "calidra 0.1\n");
	ASSERT_TRUE(Run({"--help"}, &output));
	// Only the first line is compared whole; the option line is searched for, so other help text
	// may change freely.
	EXPECT_EQ(output.substr(0, output.find('\n')), "Usage: calidra [OPTION]");
	EXPECT_NE(output.find("  --version  show the version and exit\n"), std::string::npos);
	EXPECT_TRUE(Untouched());
}

TEST_F(CommandLineTest, OtherArgumentsAreRefused)
{
	// The second case joins two options that are each accepted alone.
	for (const std::vector<std::string>& arguments :
	     {std::vector<std::string>{"--verbose"}, std::vector<std::string>{"--help", "--version"}}) {
		SCOPED_TRACE(arguments.front());
		std::string output;
		EXPECT_FALSE(Run(arguments, &output));
		EXPECT_EQ(output, "");
	}
	EXPECT_TRUE(Untouched());
}
