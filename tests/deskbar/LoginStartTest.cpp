// Login start: `deskbar --autostart on|off` writes or removes the XDG
// autostart entry, and nothing else the host does writes one.
#include <AutostartEntry.h>
#include <DeskbarOptions.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "HostProcessFixture.h"

using BPrivate::AutostartEntry;
using BPrivate::DeskbarOptions;

namespace {

TEST(LoginStartOptions, OnOffOrRefused)
{
	const struct
	{
		const char* value;
		status_t status;
		std::optional<bool> autostart;
	} kCases[] = {
	    {"on", B_OK, true},
	    {"off", B_OK, false},
	    {"yes", B_BAD_VALUE, std::nullopt},
	    {"ON", B_BAD_VALUE, std::nullopt},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.value);
		const char* argv[] = {"deskbar", "--autostart", entry.value};
		DeskbarOptions options;
		std::string error;
		EXPECT_EQ(BPrivate::parse_deskbar_options(3, argv, &options, &error), entry.status);
		if (entry.status == B_OK)
			EXPECT_EQ(options.autostart, entry.autostart);
		else
			EXPECT_EQ(error, std::string("--autostart takes on or off, not '") + entry.value + "'");
	}
}

TEST(LoginStartEntry, ExecQuotesOnlyWhatTheLineWouldReadOtherwise)
{
	const struct
	{
		const char* path;
		const char* argument;
	} kCases[] = {
	    {"/usr/bin/deskbar", "/usr/bin/deskbar"},
	    {"/opt/my-tray_2.0/bin/deskbar", "/opt/my-tray_2.0/bin/deskbar"},
	    {"/home/me/My Apps/deskbar", "\"/home/me/My Apps/deskbar\""},
	    {"/home/me/100%/deskbar", "\"/home/me/100%%/deskbar\""},
	    {"/home/$me/\"q\"/`x`/deskbar", "\"/home/\\\\$me/\\\\\"q\\\\\"/\\\\`x\\\\`/deskbar\""},
	    {"/home/a\\b/deskbar", "\"/home/a\\\\\\\\b/deskbar\""},
	};
	for (const auto& entry : kCases) {
		SCOPED_TRACE(entry.path);
		EXPECT_EQ(AutostartEntry::ExecArgument(entry.path), entry.argument);
	}
}

class LoginStartTest : public HostProcessFixture
{
protected:
	std::string EntryPath() const { return ConfigFolder() + "/autostart/deskbar.desktop"; }
	std::string AutostartFolder() const { return ConfigFolder() + "/autostart"; }

	static std::string Read(const std::string& path)
	{
		std::ifstream file(path);
		std::ostringstream text;
		text << file.rdbuf();
		return text.str();
	}
};

} // namespace

TEST_F(LoginStartTest, OnWritesTheEntryOffRemovesIt)
{
	std::string output;
	ASSERT_TRUE(RunHost({"--autostart", "on"}, &output));
	EXPECT_EQ(output, "Wrote " + EntryPath() + ": the Deskbar starts at login.\n");
	EXPECT_EQ(Read(EntryPath()), std::string("[Desktop Entry]\n"
	                                         "Type=Application\n"
	                                         "Name=Deskbar\n"
	                                         "Comment=The tray, with the items it showed when it "
	                                         "last stopped\n"
	                                         "Exec=") +
	                                 kDeskbarExecutable +
	                                 "\n"
	                                 "Terminal=false\n"
	                                 "NoDisplay=true\n");
	EXPECT_EQ(std::filesystem::status(EntryPath()).permissions(), std::filesystem::perms(0644));
	// On again replaces it, and leaves nothing else behind.
	ASSERT_TRUE(RunHost({"--autostart", "on"}, &output));
	EXPECT_EQ(std::distance(std::filesystem::directory_iterator(AutostartFolder()),
	                        std::filesystem::directory_iterator()),
	          1);

	ASSERT_TRUE(RunHost({"--autostart", "off"}, &output));
	EXPECT_EQ(output, "Removed " + EntryPath() + ": the Deskbar no longer starts at login.\n");
	EXPECT_FALSE(std::filesystem::exists(EntryPath()));
	// Off when it is already off is no error.
	EXPECT_TRUE(RunHost({"--autostart", "off"}, &output));
}

TEST_F(LoginStartTest, NothingElseWritesAnEntry)
{
	const std::string script = Directory() + "/script";
	std::ofstream(script) << "load " << DESKBAR_TEST_APP << "\ntick 2\nquit\n";
	std::string output;
	for (const std::vector<std::string>& arguments :
	     {std::vector<std::string>{"--headless", "--script", script},
	      std::vector<std::string>{"--help"}, std::vector<std::string>{"--version"}}) {
		SCOPED_TRACE(arguments.front());
		EXPECT_TRUE(RunHost(arguments, &output));
	}
	EXPECT_TRUE(std::filesystem::exists(ConfigFolder()));
	EXPECT_FALSE(std::filesystem::exists(AutostartFolder()));
}
