// The built host run as a user runs it, in a process of its own, with
// settings and runtime folders of its own and no display.
#ifndef HOST_PROCESS_FIXTURE_H
#define HOST_PROCESS_FIXTURE_H

#include <ChildProcess.h>
#include <DeskbarExecutable.h>
#include <ScratchDirectory.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class HostProcessFixture : public testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(std::filesystem::create_directory(mDirectory / "run"));
		std::filesystem::permissions(mDirectory / "run", std::filesystem::perms::owner_all);
	}

	// True when the host ran to its end and succeeded; *output is what it
	// wrote to its standard output.
	bool RunHost(std::vector<std::string> arguments, std::string* output)
	{
		arguments.insert(arguments.begin(), kDeskbarExecutable);
		return ChildProcess::Run(
		    arguments,
		    ChildProcess::EnvironmentWith({"XDG_CONFIG_HOME=" + ConfigFolder(),
		                                   "XDG_RUNTIME_DIR=" + mDirectory / "run",
		                                   "DISPLAY=", "WAYLAND_DISPLAY="}),
		    output);
	}

	const std::string& Directory() const { return mDirectory.Path(); }
	std::string ConfigFolder() const { return mDirectory / "config"; }

private:
	ScratchDirectory mDirectory{"deskbar-process"};
};

#endif // HOST_PROCESS_FIXTURE_H
