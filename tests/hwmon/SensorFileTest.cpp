// The host's side of the machine's sensors: the VIA file it publishes from
// them, `deskbar --list-sensors`, and the options file.
#include <DeskbarOptions.h>
#include <HwmonBoard.h>
#include <HwmonTree.h>
#include <OptionsFile.h>
#include <PeriodicWorker.h>
#include <SensorFilePublisher.h>

#include <DeskbarExecutable.h>

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <ClockFixture.h>
#include <gtest/gtest.h>

#include "FakeHwmon.h"

using BPrivate::HwmonBoard;
using BPrivate::PinnedSlot;
using BPrivate::scan_hwmon_tree;
using BPrivate::SensorFilePublisher;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string read_file(const std::string& path)
{
	std::ifstream file(path);
	return std::string(std::istreambuf_iterator<char>(file), {});
}

class SensorFileTest : public ClockFixture
{
protected:
	// Lays the chips out in the fixture's own tree and scans it with no slot pinned, so the slots
	// are the automatic choice. The tests publish from this board before they call Start(), so its
	// first readings do not wait for the reader's clock.
	std::shared_ptr<HwmonBoard> Board(const std::vector<FakeChip>& chips)
	{
		sys.Add(chips);
		return std::make_shared<HwmonBoard>(scan_hwmon_tree(sys.HwmonRoot()),
		                                    std::vector<PinnedSlot>());
	}

	FakeSysfs sys;
};

// The fans are not in slot order in the text: on the AMD machine fan1 (900) is written as the
// chassis fan before fan0 (1500), the CPU fan. A slot without a reading loses its whole line,
// label included.
TEST_F(SensorFileTest, TheSixLabelsOfTheSlotsThatHaveReadings)
{
	const struct
	{
		const char* machine;
		std::vector<FakeChip> chips;
		const char* text;
	} cases[] = {
	    {"intel", intel_desktop(),
	     "CPU temperature: 45.0 deg\nMainboard temperature: 34.0 deg\nSysteme temperature: 31.5 "
	     "deg\nChassis fan: 850 rpm\nCPU fan: 1200 rpm\nPower fan: 650 rpm\n"},
	    // No chipset sensor and no third fan: their labels are left out.
	    {"amd", amd_desktop(),
	     "CPU temperature: 51.5 deg\nMainboard temperature: 36.0 deg\nChassis fan: 900 rpm\nCPU "
	     "fan: 1500 rpm\n"},
	    {"laptop", laptop(),
	     "CPU temperature: 52.0 deg\nMainboard temperature: 48.0 deg\nCPU fan: "
	     "2900 rpm\n"},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.machine);
		// A tree for each case, not the fixture's, so that one machine's chips do not join the
		// next one's.
		FakeSysfs machine;
		machine.Add(testCase.chips);
		const HwmonBoard board(scan_hwmon_tree(machine.HwmonRoot()), {});
		EXPECT_EQ(BPrivate::sensor_file_text(board), testCase.text);
	}
}

// Replaced whole once a period: each publication is a new file renamed
// over the old one, never the old one rewritten.
TEST_F(SensorFileTest, ReplacedOnceAPeriod)
{
	const std::shared_ptr<HwmonBoard> board = Board(laptop());
	const std::string path = sys.Root() + "/dev/misc/Via686";
	SensorFilePublisher publisher(board, path);
	ASSERT_EQ(publisher.PublishNow(), B_OK);
	const std::string first = read_file(path);
	// Opened before the replacement and read only at the end: the stream stays on the old file,
	// whose text must survive the rename.
	std::ifstream opened(path);
	struct stat mode;
	ASSERT_EQ(stat(path.c_str(), &mode), 0);
	// Readable by every user, writable by the owner alone.
	EXPECT_EQ(mode.st_mode & 0777, 0644u);

	board->Start();
	publisher.Start();
	sys.SetAttribute(3, "temp1_input", "55000");
	// One step short of the period. The single publication is still the PublishNow() above, which
	// shows that Start() does not publish by itself.
	clock().Advance(SensorFilePublisher::kPeriod - 1);
	ASSERT_TRUE(board->Reader().WaitForRounds(1));
	EXPECT_EQ(publisher.Publications(), 1u);

	clock().Advance(1);
	ASSERT_TRUE(board->Reader().WaitForRounds(2));
	// Only the count is checked here: this publication may have run before or after the reader's
	// round, so the file may say 52.0 or 55.0.
	ASSERT_TRUE(publisher.WaitForPublications(2));
	// The reader and the publisher run at the same moments: the new value
	// is in the file by the next publication at the latest.
	clock().Advance(SensorFilePublisher::kPeriod);
	ASSERT_TRUE(publisher.WaitForPublications(3));
	EXPECT_EQ(read_file(path), "CPU temperature: 55.0 deg\nMainboard temperature: 48.0 deg\nCPU "
	                           "fan: 2900 rpm\n");
	// The file opened before still holds the first text, whole.
	EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}), first);
	EXPECT_EQ(first, "CPU temperature: 52.0 deg\nMainboard temperature: 48.0 deg\nCPU fan: "
	                 "2900 rpm\n");
	// Stopped first, so that no publication is under way while the directory is listed. The one
	// name left shows that the new files written for the renames leave nothing behind.
	publisher.Stop();
	std::vector<std::string> files;
	for (const auto& entry : std::filesystem::directory_iterator(sys.Root() + "/dev/misc"))
		files.push_back(entry.path().filename().string());
	EXPECT_EQ(files, std::vector<std::string>{"Via686"});
}

// Published at the end of each of the board's rounds, on its reading
// thread, while the board is told to: no clock of its own.
TEST_F(SensorFileTest, PublishedAtTheEndOfEachRound)
{
	const std::shared_ptr<HwmonBoard> board = Board(laptop());
	const std::string path = sys.Root() + "/dev/misc/Via686";
	// This publisher is not started: whatever it publishes comes from the board's listener.
	SensorFilePublisher publisher(board, path);
	board->SetRoundListener([&publisher] { ASSERT_EQ(publisher.PublishNow(), B_OK); });
	board->Start();
	sys.SetAttribute(3, "temp1_input", "55000");
	clock().Advance(BPrivate::HwmonReader::kPeriod);
	ASSERT_TRUE(board->Reader().WaitForRounds(2));
	// The listener runs on the reading thread, so the workers are synced before its count and its
	// file are looked at. Two rounds are counted by now but one publication: the first round
	// brought none.
	BPrivate::sync_periodic_workers();
	EXPECT_EQ(publisher.Publications(), 1u);
	EXPECT_EQ(read_file(path), "CPU temperature: 55.0 deg\nMainboard temperature: 48.0 deg\nCPU "
	                           "fan: 2900 rpm\n");

	// The listener holds a reference to the publisher, which is destroyed before the board. It is
	// taken off, and the board stopped below, while the publisher still exists. The round that
	// follows must leave the count at 1.
	board->SetRoundListener(nullptr);
	clock().Advance(BPrivate::HwmonReader::kPeriod);
	ASSERT_TRUE(board->Reader().WaitForRounds(3));
	BPrivate::sync_periodic_workers();
	EXPECT_EQ(publisher.Publications(), 1u);
	board->Stop();
}

// Tells a replaced file from an untouched one. A new file exists beside the old one until the
// rename, so the two cannot share an inode number. A path that cannot be examined gives 0.
ino_t inode_of(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A publication whose text is what the file holds leaves the file alone.
TEST_F(SensorFileTest, WrittenOnlyWhenItsTextChanges)
{
	const std::shared_ptr<HwmonBoard> board = Board(laptop());
	const std::string path = sys.Root() + "/dev/misc/Via686";
	SensorFilePublisher publisher(board, path);
	ASSERT_EQ(publisher.PublishNow(), B_OK);
	const ino_t first = inode_of(path);
	ASSERT_EQ(publisher.PublishNow(), B_OK);
	EXPECT_EQ(inode_of(path), first);
	// Two publications succeeded, but only the first had to write.
	EXPECT_EQ(publisher.Writes(), 1u);

	sys.SetAttribute(3, "temp1_input", "55000");
	// The board is not started in this test, so the new value is read by hand, with no clock to
	// advance.
	board->Reader().ReadAll();
	ASSERT_EQ(publisher.PublishNow(), B_OK);
	EXPECT_NE(inode_of(path), first);
	EXPECT_EQ(read_file(path), "CPU temperature: 55.0 deg\nMainboard temperature: 48.0 deg\nCPU "
	                           "fan: 2900 rpm\n");
	EXPECT_EQ(publisher.Writes(), 2u);

	// A new number that shows as the old one changes no text.
	sys.SetAttribute(3, "temp1_input", "55040");
	// 55040 thousandths are 55.04 degrees, which one decimal shows as 55.0, the text already in
	// the file.
	board->Reader().ReadAll();
	const ino_t second = inode_of(path);
	ASSERT_EQ(publisher.PublishNow(), B_OK);
	EXPECT_EQ(inode_of(path), second);
	EXPECT_EQ(publisher.Writes(), 2u);
}

// Each number as the driver writes it: one decimal, rounded to the nearest
// (a tie of the binary value to the even digit), held to its columns.
TEST(SensorFileTextTest, NumbersAsTheDriverWritesThem)
{
	// The cases need no board or tree: the numbers go straight to the formatter. -12.25 is an
	// exact tie in binary and goes to the even digit, -12.2; -0.04 rounds to zero but keeps its
	// sign. Temperatures stop at 999.9 either way, and fans stay from 0 to 999999, so -5 becomes
	// 0.
	const struct
	{
		const char* name;
		// In the order of the text's lines: the temperatures, then the fans with the chassis
		// before the CPU. A nullopt leaves its line out, so an empty set gives an empty text.
		BPrivate::SensorFileNumbers numbers;
		const char* text;
	} cases[] = {
	    {"whole and half degrees",
	     {45.0, 31.5, std::nullopt, 850.0, 1200.0, std::nullopt},
	     "CPU temperature: 45.0 deg\nMainboard temperature: 31.5 deg\nChassis fan: 850 rpm\nCPU "
	     "fan: 1200 rpm\n"},
	    {"rounded",
	     {38.85, 38.96, 0.04, std::nullopt, std::nullopt, std::nullopt},
	     "CPU temperature: 38.8 deg\nMainboard temperature: 39.0 deg\nSysteme temperature: 0.0 "
	     "deg\n"},
	    {"below zero",
	     {-12.25, -0.04, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
	     "CPU temperature: -12.2 deg\nMainboard temperature: -0.0 deg\n"},
	    {"beyond the columns",
	     {1500.0, -2000.0, std::nullopt, 2000000.0, -5.0, std::nullopt},
	     "CPU temperature: 999.9 deg\nMainboard temperature: -999.9 deg\nChassis fan: 999999 "
	     "rpm\nCPU fan: 0 rpm\n"},
	    {"none", {}, ""},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		EXPECT_EQ(BPrivate::sensor_file_text(testCase.numbers), testCase.text);
	}
}

// What is not a regular file stays as it is, and is told of once.
TEST_F(SensorFileTest, OnlyARegularFileOrNoneIsReplaced)
{
	namespace fs = std::filesystem;
	const std::shared_ptr<HwmonBoard> board = Board(laptop());
	const struct
	{
		const char* name;
		// Puts something other than a regular file at the path before the publisher first sees it.
		void (*make)(const std::string& path);
		// What must still be there after both attempts.
		fs::file_type type;
	} cases[] = {
	    {"fifo", [](const std::string& path) { mkfifo(path.c_str(), 0600); }, fs::file_type::fifo},
	    {"device", [](const std::string& path) { fs::create_symlink("/dev/null", path); },
	     fs::file_type::symlink},
	    {"directory", [](const std::string& path) { fs::create_directory(path); },
	     fs::file_type::directory},
	};
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		// Each case has a directory of its own, so the count of its entries below concerns that
		// case alone.
		const std::string path = sys.Root() + "/dev-" + testCase.name + "/misc/Via686";
		fs::create_directories(fs::path(path).parent_path());
		testCase.make(path);
		// A new publisher for each case, since it is the publisher that remembers having told of
		// the path.
		SensorFilePublisher publisher(board, path);
		// The capture spans both attempts: two failures, yet the message is expected once.
		testing::internal::CaptureStderr();
		EXPECT_NE(publisher.PublishNow(), B_OK);
		EXPECT_NE(publisher.PublishNow(), B_OK);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "deskbar: cannot publish " + path + ": not a regular file, left as it is\n");
		// symlink_status looks at the link itself. Following it would report the type of /dev/null
		// and hide a link that had been replaced.
		EXPECT_EQ(fs::symlink_status(path).type(), testCase.type);
		// One entry, the one made above: a refused publication leaves no file of its own beside
		// it.
		EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(path).parent_path()), {}), 1);
	}
}

// The host executable, with its own configuration directory; its output
// and exit status.
struct HostRun
{
	std::string output;
	// The exit code, or -1 when the program could not be started through the pipe or did not end
	// by exiting.
	int status;
};

// Runs the program through the shell with each argument in single quotes, so spaces, backslashes
// and control bytes arrive unchanged. An argument must hold no single quote, which would end its
// quoting.
HostRun run_deskbar(const std::string& configHome, const std::vector<std::string>& arguments)
{
	std::string command = "XDG_CONFIG_HOME='" + configHome + "' '" + kDeskbarExecutable + "'";
	for (const std::string& argument : arguments)
		command += " '" + argument + "'";
	// Errors and notices join the listing in one text, so the tests can also check which comes
	// first.
	command += " 2>&1";
	FILE* pipe = popen(command.c_str(), "r");
	HostRun run{"", -1};
	if (pipe == nullptr)
		return run;
	std::array<char, 512> buffer;
	// Read to the end before pclose(): closing the pipe early could end a program that is still
	// writing, and change its status.
	while (size_t count = fread(buffer.data(), 1, buffer.size(), pipe))
		run.output.append(buffer.data(), count);
	const int status = pclose(pipe);
	// pclose() gives a wait status, not an exit code; the code is taken out only if the program
	// exited, not if a signal ended it.
	run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	return run;
}

TEST_F(SensorFileTest, ListSensorsExplainsEveryChoice)
{
	sys.Add(amd_desktop());
	// Of the two pins, temp2 names a channel that exists but is dropped, and it keeps the slot
	// with its reason. fan2 names a chip this machine does not have, and it gets a "missing" row
	// at the end. Neither makes the run fail. The slots without a pin are still filled
	// automatically: temp0 takes Tdie at 51.5, not Tctl at 61.5.
	const HostRun run = run_deskbar(sys.Root() + "/config",
	                                {"--list-sensors", "--hwmon-root", sys.HwmonRoot(), "--board",
	                                 "hwmon,temp2=it8688/temp2,fan2=nct6798/fan3"});
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.output,
	          "Sensors in " + sys.HwmonRoot() +
	              "; pin a slot to a channel with --board hwmon,temp0=ID,fan0=ID\n"
	              "SLOT   READING      ID\n"
	              "-      61.5 °C      k10temp/Tctl@pci0000:00/0000:00:18.3\n"
	              "temp0  51.5 °C      k10temp/Tdie@pci0000:00/0000:00:18.3\n"
	              "temp1  36.0 °C      it8688/temp1@platform/it87.2624\n"
	              "temp2  dropped      it8688/temp2@platform/it87.2624 (open input at -55 °C)\n"
	              "-      dropped      it8688/temp3@platform/it87.2624 (open input at +127 °C)\n"
	              "fan0   1500 RPM     it8688/fan1@platform/it87.2624\n"
	              "fan1   900 RPM      it8688/fan2@platform/it87.2624\n"
	              "temp3  dropped      amdgpu/edge@pci0000:00/0000:00:03.1/0000:0a:00.0 (device "
	              "asleep)\n"
	              "fan2   missing      nct6798/fan3 (no channel matches)\n");
}

// A chip whose name never answers costs one deadline and is left out; the
// list still comes.
TEST_F(SensorFileTest, ListSensorsPassesOverANameThatDoesNotAnswer)
{
	std::vector<FakeChip> chips = laptop();
	// Makes the first chip's name a FIFO, on which a plain read would wait for a writer. That chip
	// gave the laptop its 48.0 in the mainboard slot; in the listing the slot stays empty, and
	// Core 0 is not moved up into it.
	chips[0].fifos = {"name"};
	sys.Add(chips);
	const HostRun run =
	    run_deskbar(sys.Root() + "/config", {"--list-sensors", "--hwmon-root", sys.HwmonRoot()});
	EXPECT_EQ(run.status, 0);
	EXPECT_EQ(run.output, "Sensors in " + sys.HwmonRoot() +
	                          "; pin a slot to a channel with --board hwmon,temp0=ID,fan0=ID\n"
	                          "SLOT   READING      ID\n"
	                          "temp0  52.0 °C      coretemp/Package id 0@platform/coretemp.0\n"
	                          "-      50.0 °C      coretemp/Core 0@platform/coretemp.0\n"
	                          "fan0   2900 RPM     thinkpad/fan1@platform/thinkpad_hwmon\n");
}

// What sysfs says reaches the terminal escaped, and the escaped ID, as the
// raw one, pins its channel; a label the chip repeats is no ID.
TEST_F(SensorFileTest, ListSensorsEscapesWhatTheTreeSays)
{
	// A terminal that received these bytes raw would take them as an order to change its title.
	const std::string hostile = "\x1b]0;owned\x07";
	// Three kinds of awkward label: control bytes, the comma and equals sign that also separate
	// the parts of the board option, and one label shared by two fans.
	sys.Add({.number = 1,
	         .device = "platform/dell_smm_hwmon",
	         .name = "dell_smm",
	         .attributes = {{"temp1_input", "40000"},
	                        {"temp1_label", hostile},
	                        {"temp2_input", "41000"},
	                        {"temp2_label", "a,b=c"},
	                        {"fan1_input", "2400"},
	                        {"fan1_label", "Processor Fan"},
	                        {"fan2_input", "2600"},
	                        {"fan2_label", "Processor Fan"}}});
	const std::string config = sys.Root() + "/config";
	const std::string escaped = "dell_smm/\\x1b]0;owned\\x07";
	// Both spellings have to find the same channel, so that an ID copied from the listing works as
	// well as the label the tree holds.
	for (const std::string& pin : {escaped, "dell_smm/" + hostile}) {
		SCOPED_TRACE(pin);
		// After C++ has read the literal, the program gets a\,b\=c: the backslashes keep the
		// label's comma from starting another pin and its equals sign from splitting this one.
		const HostRun run =
		    run_deskbar(config, {"--list-sensors", "--hwmon-root", sys.HwmonRoot(), "--board",
		                         "hwmon,temp0=" + pin + ",temp1=dell_smm/a\\,b\\=c"});
		EXPECT_EQ(run.status, 0);
		// Looks through the whole output, error text included, for a raw escape or bell byte.
		EXPECT_EQ(run.output.find_first_of("\x1b\x07"), std::string::npos);
		const std::string tail = "@platform/dell_smm_hwmon";
		EXPECT_NE(run.output.find("temp0  40.0 °C      " + escaped + tail), std::string::npos)
		    << run.output;
		EXPECT_NE(run.output.find("temp1  41.0 °C      dell_smm/a\\,b\\=c" + tail),
		          std::string::npos)
		    << run.output;
		// Both fans are called "Processor Fan", so the label cannot tell them apart and the ID
		// falls back to the attribute, fan1. The row says why, and names the label.
		EXPECT_NE(run.output.find("fan0   2400 RPM     dell_smm/fan1" + tail +
		                          " (by its attribute: the chip gives others its label "
		                          "\"Processor Fan\")"),
		          std::string::npos)
		    << run.output;
	}
}

// The options file comes first; the command line wins.
TEST_F(SensorFileTest, OptionsComeFromTheOptionsFile)
{
	sys.Add(laptop());
	const std::string config = sys.Root() + "/config";
	std::filesystem::create_directories(config + "/deskbar");
	// The text has a remark, an empty line, and blanks before, between and after the words, all of
	// which have to be passed over. The stream is a temporary that closes at the end of the
	// statement, so the file is complete before the program starts.
	std::ofstream(config + "/deskbar/options")
	    << "# the sensors of the test machine\n\n  --hwmon-root   " << sys.HwmonRoot()
	    << "  \n--board hwmon,fan1=thinkpad/fan1\n";
	HostRun run = run_deskbar(config, {"--list-sensors"});
	EXPECT_EQ(run.status, 0);
	EXPECT_NE(run.output.find("Sensors in " + sys.HwmonRoot() + ";"), std::string::npos)
	    << run.output;
	// Left to itself this fan goes to fan0, as the laptop's listing in an earlier test shows;
	// finding it at fan1 proves that the file's pin was used.
	EXPECT_NE(run.output.find("fan1   2900 RPM     thinkpad/fan1"), std::string::npos)
	    << run.output;

	// The file still names a good tree, but the command line's root replaces it. There is no
	// falling back: the run ends with status 1 and the error is its whole output.
	run = run_deskbar(config, {"--list-sensors", "--hwmon-root", sys.Root() + "/nowhere"});
	EXPECT_EQ(run.status, 1);
	EXPECT_EQ(run.output, "deskbar: no hwmon directory at " + sys.Root() + "/nowhere\n");

	// A bad line is said and left out; the rest still count.
	std::ofstream(config + "/deskbar/options")
	    << "--hwmon-root " << sys.HwmonRoot() << "\n--scale 7\n";
	run = run_deskbar(config, {"--list-sensors"});
	EXPECT_EQ(run.status, 0);
	const std::string leftOut = "deskbar: " + config +
	                            "/deskbar/options:2: --scale takes 1, 2, 3 or 4, not '7': line "
	                            "left out\nSensors in " +
	                            sys.HwmonRoot() + ";";
	// rfind() from position 0 matches only at the start, so the notice must come before the
	// listing. The listing's rows are not compared.
	EXPECT_EQ(run.output.rfind(leftOut, 0), 0u) << run.output;
}

TEST(OptionsFileTest, OneOptionALine)
{
	const std::string path = std::filesystem::temp_directory_path() / "deskbar-options-test";
	// An option ends at the first blank and its value is the rest of the line, so "Package id 0"
	// keeps its spaces with no quotes. The tab in front and the blank at the end are trimmed. The
	// second line is a remark although it holds an option.
	std::ofstream(path) << "--headless\n# --item /not/this\n--board hwmon,temp0=coretemp/Package "
	                       "id 0\n\t--item  /opt/calidra \n";
	BPrivate::OptionsFileContents contents = BPrivate::read_options_file(path);
	EXPECT_EQ(contents.notices, std::vector<std::string>{});
	EXPECT_EQ(contents.arguments, (std::vector<std::string>{"--headless", "--board",
	                                                        "hwmon,temp0=coretemp/Package id 0",
	                                                        "--item", "/opt/calidra"}));
	EXPECT_EQ(contents.boardLine, path + ":3");
	std::filesystem::remove(path);
	// A file that does not exist is no error: it gives no arguments and no notice.
	contents = BPrivate::read_options_file(path);
	EXPECT_TRUE(contents.arguments.empty());
	EXPECT_TRUE(contents.notices.empty());
}

} // namespace

namespace {

TEST(MachineOptionsTest, EachTakesItsValue)
{
	const char* arguments[] = {"deskbar", "--hwmon-root", "/srv/hwmon", "--force-ports",
	                           "--list-sensors"};
	BPrivate::DeskbarOptions options;
	std::string error;
	ASSERT_EQ(BPrivate::parse_deskbar_options(5, arguments, &options, &error), B_OK) << error;
	// No board was given, so this is the default, untouched by the other options.
	EXPECT_EQ(options.board, "auto");
	EXPECT_EQ(options.hwmonRoot, "/srv/hwmon");
	EXPECT_TRUE(options.forcePorts);
	EXPECT_TRUE(options.listSensors);

	// The option is the last argument, so no value follows it. The same error string is used again
	// and must now hold this message, without the program's name in front.
	const char* missing[] = {"deskbar", "--hwmon-root"};
	EXPECT_EQ(BPrivate::parse_deskbar_options(2, missing, &options, &error), B_BAD_VALUE);
	EXPECT_EQ(error, "--hwmon-root needs a value");
}

} // namespace
