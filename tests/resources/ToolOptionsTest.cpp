// The resource tools answer --help and refuse what they do not know before
// they write anything: run in a directory that holds only a real glyph
// description, nothing else appears there.

#include <ScratchDirectory.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct ToolCase
{
	const char* tool;
	const char* arguments;
	int expectedStatus;
	// Where the usage line shows: standard output when asked for, standard
	// error on a mistake.
	bool usageOnStdout;
};

const ToolCase kToolCases[] = {
    {RESCOMP_EXECUTABLE, "--help", 0, true},
    {RESCOMP_EXECUTABLE, "-h", 0, true},
    {RESCOMP_EXECUTABLE, "out.rsrc --help", 0, true},
    {RESCOMP_EXECUTABLE, "", 2, false},
    {RESCOMP_EXECUTABLE, "--bogus", 2, false},
    {RESCOMP_EXECUTABLE, "out.rsrc --bogus x", 2, false},
    {RESCOMP_EXECUTABLE, "out.rsrc --description", 2, false},
    {GLYPHGEN_EXECUTABLE, "--help", 0, true},
    {GLYPHGEN_EXECUTABLE, "glyphs.txt --help", 0, true},
    {GLYPHGEN_EXECUTABLE, "", 2, false},
    {GLYPHGEN_EXECUTABLE, "glyphs.txt --bogus", 2, false},
    {GLYPHGEN_EXECUTABLE, "--bogus out.rsrc", 2, false},
};

std::string read_text(const std::string& path)
{
	std::ifstream stream(path);
	std::ostringstream text;
	text << stream.rdbuf();
	return text.str();
}

TEST(ToolOptionsTest, HelpSucceedsAndMistakesFailWithoutWriting)
{
	for (const ToolCase& c : kToolCases) {
		SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
		ScratchDirectory work{"resources"};
		ScratchDirectory captured{"resources"};
		std::filesystem::copy_file(LED_GLYPHS_DESCRIPTION, work / "glyphs.txt");
		const std::string command = "cd '" + work.Path() + "' && '" + c.tool + "' " + c.arguments +
		                            " >'" + (captured / "out") + "' 2>'" + (captured / "err") + "'";
		const int result = std::system(command.c_str());
		ASSERT_TRUE(WIFEXITED(result));
		EXPECT_EQ(c.expectedStatus, WEXITSTATUS(result));

		const std::string out = read_text((captured / "out"));
		const std::string err = read_text((captured / "err"));
		EXPECT_EQ(0u, (c.usageOnStdout ? out : err).rfind("usage: ", 0));
		EXPECT_EQ("", c.usageOnStdout ? err : out);
		int entries = 0;
		for (const auto& entry : std::filesystem::directory_iterator(work.Path())) {
			EXPECT_EQ("glyphs.txt", entry.path().filename().string());
			entries++;
		}
		EXPECT_EQ(1, entries);
	}
}

} // namespace
