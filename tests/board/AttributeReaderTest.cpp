// The one reader of every sysfs attribute: what it reads and refuses, the
// gate a device's power state puts on its channels, and a round that goes
// on past an attribute that blocks.
#include <AttributeReader.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <ScratchDirectory.h>
#include <gtest/gtest.h>

namespace {

using BPrivate::AttributeRead;
using BPrivate::AttributeReader;
using BPrivate::ReadOutcome;

constexpr std::chrono::milliseconds kShortDeadline{50};

TEST(AttributeReaderTest, ReadsFilesAndRefusesWhatNoAttributeIs)
{
	ScratchDirectory scratch("attributes");
	const std::string longText(AttributeReader::kLargestAttribute * 2, '7');
	const struct
	{
		const char* name;
		std::string (*make)(ScratchDirectory& scratch, const std::string& text);
		std::string text;
		ReadOutcome outcome;
		std::string read;
	} cases[] = {
	    {"a value", [](ScratchDirectory& s, const std::string& t) { return s.Write("v", t); },
	     "41000\n", ReadOutcome::kRead, "41000"},
	    {"a label of two lines",
	     [](ScratchDirectory& s, const std::string& t) { return s.Write("l", t); },
	     "Package id 0  \nmore\n", ReadOutcome::kRead, "Package id 0"},
	    {"no end of line, beyond the bound",
	     [](ScratchDirectory& s, const std::string& t) { return s.Write("long", t); }, longText,
	     ReadOutcome::kRead, longText.substr(0, AttributeReader::kLargestAttribute)},
	    {"empty", [](ScratchDirectory& s, const std::string& t) { return s.Write("e", t); }, "",
	     ReadOutcome::kUnreadable, ""},
	    {"missing", [](ScratchDirectory& s, const std::string&) { return s.Path() + "/none"; }, "",
	     ReadOutcome::kUnreadable, ""},
	    {"a directory",
	     [](ScratchDirectory& s, const std::string&) {
		     std::filesystem::create_directory(s.Path() + "/d");
		     return s.Path() + "/d";
	     },
	     "", ReadOutcome::kUnreadable, ""},
	    {"a device node",
	     [](ScratchDirectory& s, const std::string&) {
		     std::filesystem::create_symlink("/dev/zero", s.Path() + "/zero");
		     return s.Path() + "/zero";
	     },
	     "", ReadOutcome::kUnreadable, ""},
	};
	AttributeReader reader;
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.name);
		const std::string path = testCase.make(scratch, testCase.text);
		const std::vector<AttributeRead> reads = reader.ReadRound({{AttributeReader::Open(path)}});
		EXPECT_EQ(reads[0].outcome, testCase.outcome);
		EXPECT_EQ(reads[0].text, testCase.read);
	}
}

// Sysfs itself, kept open: each round reads the attribute again from its
// start, as a fresh open would.
TEST(AttributeReaderTest, ARealSysfsAttributeIsReadAgainEachRound)
{
	const std::string online = "/sys/devices/system/cpu/online";
	std::ifstream file(online);
	std::string expected;
	if (!std::getline(file, expected))
		GTEST_SKIP() << online << " cannot be read here";
	AttributeReader reader;
	const std::vector<AttributeReader::Request> round = {{AttributeReader::Open(online)}};
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const std::vector<AttributeRead> reads = reader.ReadRound(round);
		EXPECT_EQ(reads[0].outcome, ReadOutcome::kRead);
		EXPECT_EQ(reads[0].text, expected);
	}
}

// A channel is read only when its device's state, read first in the same
// round, lets it; an unreadable state does not hold it back.
TEST(AttributeReaderTest, AGateHoldsBackTheReadsBehindIt)
{
	ScratchDirectory scratch("attributes");
	const auto awake = [](const std::string& state) { return state == "active"; };
	const struct
	{
		const char* state;
		ReadOutcome outcome;
	} cases[] = {
	    {"active", ReadOutcome::kRead},
	    {"suspended", ReadOutcome::kSkipped},
	    {nullptr, ReadOutcome::kRead},
	};
	AttributeReader reader;
	const auto input = AttributeReader::Open(scratch.Write("temp1_input", "50000\n"));
	for (const auto& testCase : cases) {
		SCOPED_TRACE(testCase.state == nullptr ? "none" : testCase.state);
		const std::string state = scratch.Path() + "/runtime_status";
		std::filesystem::remove(state);
		if (testCase.state != nullptr)
			scratch.Write("runtime_status", std::string(testCase.state) + "\n");
		const std::vector<AttributeRead> reads =
		    reader.ReadRound({{AttributeReader::Open(state)}, {input, 0}}, awake);
		EXPECT_EQ(reads[1].outcome, testCase.outcome);
	}
}

// The FIFO's open waits for a writer, as a driver that never answers: the
// round gives it up after the deadline and reads the rest, and the next
// round passes over it until its read has returned.
TEST(AttributeReaderTest, ARoundGoesOnPastAnAttributeThatBlocks)
{
	ScratchDirectory scratch("attributes");
	const std::string fifo = scratch.Path() + "/temp2_input";
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const std::vector<AttributeReader::Request> round = {
	    {AttributeReader::Open(scratch.Write("temp1_input", "41000\n"))},
	    {AttributeReader::Open(fifo)},
	    {AttributeReader::Open(scratch.Write("temp3_input", "43000\n"))},
	};
	AttributeReader reader(kShortDeadline);
	const std::vector<ReadOutcome> expected[] = {
	    {ReadOutcome::kRead, ReadOutcome::kMissedDeadline, ReadOutcome::kRead},
	    {ReadOutcome::kRead, ReadOutcome::kStuck, ReadOutcome::kRead},
	};
	for (const std::vector<ReadOutcome>& outcomes : expected) {
		const std::vector<AttributeRead> reads = reader.ReadRound(round);
		ASSERT_EQ(reads.size(), 3u);
		for (size_t i = 0; i < reads.size(); i++)
			EXPECT_EQ(reads[i].outcome, outcomes[i]) << i;
		EXPECT_EQ(reads[2].text, "43000");
	}

	const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
	ASSERT_GE(writer, 0);
	ASSERT_EQ(write(writer, "40000\n", 6), 6);
	close(writer);
	// The helper left with the read ends once it returns; only then is the
	// attribute asked again.
	const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
	while (AttributeReader::IsStuck(round[1].attribute) &&
	       std::chrono::steady_clock::now() < giveUp)
		std::this_thread::yield();
	EXPECT_FALSE(AttributeReader::IsStuck(round[1].attribute));
}

} // namespace
