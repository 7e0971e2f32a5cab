// The item's life in the Deskbar: the settings it writes back when it goes,
// its archive, the resources it cannot find, its debug lines, and when a new
// driver is told to reset its minima and maxima.
#include <BEntry.h>
#include <Entry.h>
#include <Message.h>
#include <Messenger.h>
#include <Roster.h>
#include <View.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExpectedItem.h"
#include "ItemFixture.h"
#include "Pixels.h"
#include "SensorView.h"

namespace {

// Runs the real item in an in-process Deskbar host and checks what it leaves behind: its settings
// file, its archive, its standard output and its pixels on the screen. Settings are written before
// the load, since the view reads them when it is built, and they are read back after StopHost,
// since it saves them when it is destroyed. Tests of the output start capturing before the step
// they watch and compare whole lines, by count or by order. A derived fixture registers a file of
// its choice under the program's signature, which steers where the view looks for its glyphs. The
// last test needs no host and passes plain numbers to a static function.
constexpr const char* kSignature = "application/x-vnd.Oskvel-Calidra";

// A newline at the very end adds no empty line, while blank lines in between are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> LinesOf(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream stream(text);
	for (std::string line; std::getline(stream, line);)
		lines.push_back(line);
	return lines;
}

// Compares whole lines as plain text, so parentheses and dots need no escapes here, unlike in the
// patterns of HasLinesInOrder.
int32 CountLines(const std::vector<std::string>& lines, const std::string& wanted)
{
	int32 count = 0;
	for (const std::string& line : lines)
		count += line == wanted ? 1 : 0;
	return count;
}

// Every pattern matches a line, in this order, other lines in between.
testing::AssertionResult HasLinesInOrder(const std::vector<std::string>& lines,
                                         const std::vector<std::string>& patterns)
{
	// Index of the first line not yet used up. It is carried from one pattern to the next, which
	// is what enforces the order.
	size_t next = 0;
	for (const std::string& pattern : patterns) {
		const std::regex wanted(pattern);
		// regex_match has to cover the whole line. Taking the earliest match leaves the most lines
		// for the later patterns, so no valid sequence is missed.
		while (next < lines.size() && !std::regex_match(lines[next], wanted))
			next++;
		if (next == lines.size())
			return testing::AssertionFailure() << "no line matching \"" << pattern << "\" in order";
		// Steps past the matched line, so two equal patterns need two separate lines.
		next++;
	}
	return testing::AssertionSuccess();
}

std::string CapturedOutput()
{
	// Text still in stdio's buffer has to reach the redirected stream before the capture is read.
	// Reading it also ends the capture, so each CaptureStdout allows one call.
	fflush(stdout);
	return testing::internal::GetCapturedStdout();
}

struct StoredTypeCase
{
	// Empty means that no settings file is written at all, which is a different start from a file
	// with an unusable type.
	std::optional<int32> stored;
	int32 saved;
};

// Types outside the driver table are saved back as the default driver's.
const StoredTypeCase kStoredTypeCases[] = {
    {std::nullopt, 0}, {9, 0}, {7, 0}, {-1, 0}, {3, 3}, {6, 6},
};

class ItemSettingsTest : public ItemFixture, public testing::WithParamInterface<StoredTypeCase>
{
};

TEST_P(ItemSettingsTest, WritesTheDriverTypeItUsedWhenItGoes)
{
	if (GetParam().stored) {
		BMessage settings;
		settings.AddInt32("SensorType", *GetParam().stored);
		WriteSettings(settings);
	}

	LoadItem();
	Tick();
	// Only this case can tell, because in the others the test has put the file there itself.
	if (!GetParam().stored) {
		EXPECT_FALSE(SettingsExist()) << "written before the item went";
	}

	StopHost();
	// No case expects -100, so a failed lookup cannot pass for a match.
	int32 saved = -100;
	EXPECT_EQ(ReadSettings().FindInt32("SensorType", &saved), B_OK);
	EXPECT_EQ(saved, GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(Types, ItemSettingsTest, testing::ValuesIn(kStoredTypeCases));

using ItemArchiveTest = ItemFixture;

TEST_F(ItemArchiveTest, ArchiveNamesTheClassTheApplicationAndTheExecutable)
{
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 45.5f);
	LoadItem();
	Tick();

	BMessage archive;
	// The view belongs to the tray's looper, so its window is locked while this thread archives
	// it. The call in between uses EXPECT, because a failing ASSERT would return with the window
	// still locked.
	ASSERT_TRUE(host().TrayWindow()->Lock());
	EXPECT_EQ(Item()->Archive(&archive), B_OK);
	host().TrayWindow()->Unlock();

	EXPECT_TRUE(validate_instantiation(&archive, "SensorView"));
	const char* addOn = nullptr;
	ASSERT_EQ(archive.FindString("add_on", &addOn), B_OK);
	EXPECT_STREQ(addOn, kSignature);
	entry_ref archived;
	entry_ref executable;
	ASSERT_EQ(archive.FindRef("app_ref", &archived), B_OK);
	ASSERT_EQ(get_ref_for_path(kCalidraExecutable, &executable), B_OK);
	EXPECT_EQ(archived, executable);

	// The restored view is never attached to a window; the unique_ptr owns it and destroys it when
	// the test ends.
	std::unique_ptr<BArchivable> restored(SensorView::Instantiate(&archive));
	const BView* view = dynamic_cast<const BView*>(restored.get());
	ASSERT_NE(view, nullptr);
	EXPECT_STREQ(view->Name(), "Calidra");
	// Edges are inclusive: 0 to 61 is the default width of 62 pixels, 0 to 16 a height of 17.
	EXPECT_EQ(view->Bounds(), BRect(0, 0, 61, 16));
}

TEST_F(ItemArchiveTest, InstantiateRefusesAForeignArchiveAndMakesNothing)
{
	// Same name and frame as the real item, so only the class in the archive can be the reason for
	// the refusal.
	BView other(BRect(0, 0, 61, 16), "Calidra", B_FOLLOW_NONE, 0);
	BMessage foreign;
	ASSERT_EQ(other.Archive(&foreign), B_OK);

	EXPECT_EQ(SensorView::Instantiate(&foreign), nullptr);
	EXPECT_EQ(SensorView::Instantiate(nullptr), nullptr);
	// A SensorView writes its settings when it is destroyed, so a missing file shows that none was
	// built and thrown away.
	EXPECT_FALSE(SettingsExist()) << "a view was made and destroyed";
}

// What the roster answers for the program's signature.
enum SignatureFile { kUnknown, kMissingFile, kNotResources, kModuleWithoutGlyphs };

// Loads the real item through an executable the roster cannot learn the
// signature from, so the test decides which file the view finds.
class ForeignSignatureFixture : public ItemFixture
{
protected:
	// Returns the path of a plain text file. The host can still load the real item, because a
	// symlink to its module lies beside that file under the matching name, calidra plus -item.so.
	std::string MakeExecutableWithoutSignature()
	{
		const std::string directory = Directory() + "/bin";
		std::filesystem::create_directory(directory);
		std::ofstream(directory + "/calidra") << "not an executable";
		std::filesystem::create_symlink(std::string(kCalidraExecutable) + "-item.so",
		                                directory + "/calidra-item.so");
		return directory + "/calidra";
	}

	void PointSignatureAt(SignatureFile file)
	{
		// Clears the entry first, so that kUnknown really leaves the signature without a file.
		BPrivate::unregister_app_executable(kSignature);
		// For kMissingFile no branch below creates this file, so the registered ref names an entry
		// that does not exist.
		std::string path = Directory() + "/signed";
		if (file == kUnknown)
			return;
		if (file == kNotResources)
			std::ofstream(path) << "neither an executable nor resources";
		if (file == kModuleWithoutGlyphs)
			path = std::string(kCalidraExecutable) + "-item.so";
		entry_ref ref;
		ASSERT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
		ASSERT_EQ(BPrivate::register_app_executable(kSignature, ref), B_OK);
	}

	void WriteDebugSettings()
	{
		BMessage settings;
		settings.AddBool("PrintDebugMessages", true);
		WriteSettings(settings);
	}
};

struct MissingResourcesCase
{
	const char* name;
	SignatureFile signatureFile;
	bool debug;
	const char* line;
};

const MissingResourcesCase kMissingResourcesCases[] = {
    {"Unregistered", kUnknown, false, "FindApp() failed"},
    {"FileGone", kMissingFile, false, "Can't initialize file"},
    {"NoResourceBlock", kNotResources, false, "Can't open resource file"},
    {"NoGlyphReport", kNotResources, true, "Can't open resource file"},
};

class ItemWithoutResourcesTest : public ForeignSignatureFixture,
                                 public testing::WithParamInterface<MissingResourcesCase>
{
};

TEST_P(ItemWithoutResourcesTest, SaysWhyAndShowsAnEmptyField)
{
	const MissingResourcesCase& missing = GetParam();
	if (missing.debug)
		WriteDebugSettings();
	const std::string executable = MakeExecutableWithoutSignature();
	PointSignatureAt(missing.signatureFile);
	chip().PinTemperature(0, 45);
	chip().PinTemperature(1, 45.5f);

	// Capturing starts before the load, because the complaint may be printed while the view is
	// being built.
	testing::internal::CaptureStdout();
	LoadItem(executable);
	Tick(2);
	const std::string output = CapturedOutput();

	// One line over two ticks: the failure is not reported again with each update.
	EXPECT_EQ(CountLines(LinesOf(output), missing.line), 1) << output;
	if (missing.debug) {
		// Debug mode prints other lines too, so the output cannot be compared whole. What counts
		// is that no single glyph is reported when the resource file itself did not open.
		EXPECT_EQ(output.find("bitmap"), std::string::npos) << output;
	} else {
		EXPECT_EQ(output, std::string(missing.line) + "\n");
	}

	// The width stays that of the default layout, although not one glyph could be loaded.
	EXPECT_EQ(ItemSize(), BPoint(62, kItemHeight));
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, ItemPicture(62).Rows(), kLegend));
}

INSTANTIATE_TEST_SUITE_P(Resources, ItemWithoutResourcesTest,
                         testing::ValuesIn(kMissingResourcesCases),
                         [](const testing::TestParamInfo<MissingResourcesCase>& info) {
	                         return std::string(info.param.name);
                         });

using ItemGlyphReportTest = ForeignSignatureFixture;

// Resources that hold no glyphs: every glyph is reported, and the pen still
// advances over the missing ones, so the field stays empty.
TEST_F(ItemGlyphReportTest, ReportsEveryGlyphItCannotFind)
{
	WriteDebugSettings();
	const std::string executable = MakeExecutableWithoutSignature();
	PointSignatureAt(kModuleWithoutGlyphs);

	testing::internal::CaptureStdout();
	LoadItem(executable);
	Tick();
	const std::vector<std::string> lines = LinesOf(CapturedOutput());

	std::vector<std::string> expected;
	for (int32 i = 0; i < 12; i++)
		expected.push_back("Couldn't load bitmap #" + std::to_string(i));
	EXPECT_TRUE(HasLinesInOrder(lines, expected));
	EXPECT_EQ(ItemSize(), BPoint(62, kItemHeight));
	const auto snapshot = ItemSnapshot();
	ASSERT_NE(snapshot, nullptr);
	EXPECT_TRUE(pixels::PictureEquals(*snapshot, 0, 0, ItemPicture(62).Rows(), kLegend));
}

using ItemDebugTest = ItemFixture;

TEST_F(ItemDebugTest, PrintsItsLifeWhenAskedTo)
{
	BMessage settings;
	settings.AddBool("PrintDebugMessages", true);
	WriteSettings(settings);

	testing::internal::CaptureStdout();
	LoadItem();
	Tick();
	// A message other than the tick, to see it echoed. Settle waits until the view has handled it,
	// before the next tick is sent.
	BMessenger(Item()).SendMessage('abcd');
	Settle();
	Tick();
	StopHost();
	// Read after StopHost, so the lines printed while the view is destroyed are included.
	const std::vector<std::string> lines = LinesOf(CapturedOutput());

	// These are regular expressions, hence the escaped parentheses, brackets and dots. They follow
	// the view's life: construction, bitmaps, fans, the message, destruction.
	std::vector<std::string> expected = {"SensorView constructor \\(2005\\.04\\.05\\)",
	                                     "Semaphore created OK\\."};
	for (int32 i = 0; i < 12; i++)
		expected.push_back("mDigitBitmaps\\[" + std::to_string(i) + "\\] = 0x[0-9a-f]+");
	for (int32 fan = 0; fan < 4; fan++)
		expected.push_back(" ChangeSensor: fan=" + std::to_string(fan) + ", divisor=2");
	expected.push_back("SensorView::MessageReceived");
	expected.push_back("Trying to acquire_sem");
	expected.push_back("OK, deleting mSensor");
	EXPECT_TRUE(HasLinesInOrder(lines, expected));
	// The ticks are never echoed; the other message once.
	EXPECT_EQ(CountLines(lines, "SensorView::MessageReceived"), 1);
}

TEST_F(ItemDebugTest, ViewFromAnArchiveNamesItsConstructor)
{
	BMessage settings;
	settings.AddBool("PrintDebugMessages", true);
	WriteSettings(settings);
	LoadItem();
	BMessage archive;
	ASSERT_TRUE(host().TrayWindow()->Lock());
	ASSERT_EQ(Item()->Archive(&archive), B_OK);
	host().TrayWindow()->Unlock();

	// Capturing starts after LoadItem, so the constructor lines of the view in the tray stay out
	// of the output.
	testing::internal::CaptureStdout();
	delete SensorView::Instantiate(&archive);
	const std::vector<std::string> lines = LinesOf(CapturedOutput());

	EXPECT_TRUE(
	    HasLinesInOrder(lines, {"SensorView\\(BMessage \\*\\)", "Semaphore created OK\\."}));
	EXPECT_EQ(CountLines(lines, "SensorView constructor (2005.04.05)"), 0);
}

TEST_F(ItemDebugTest, PrintsNothingByDefault)
{
	testing::internal::CaptureStdout();
	LoadItem();
	Tick();
	BMessenger(Item()).SendMessage('abcd');
	Settle();
	StopHost();

	EXPECT_EQ(CapturedOutput(), "");
}

struct ResetCase
{
	int32 minutes;
	bigtime_t uptime;
	// Uptime in microseconds at which the reset is due; 0 stands for no reset.
	bigtime_t instant;
};

// One minute in microseconds. As a bigtime_t it keeps products in 64 bits: 36 minutes make
// 2160000000, above the signed 32-bit limit of 2147483647.
constexpr bigtime_t kMinute = 60000000;

// 36 minutes lie beyond what 32 bits of microseconds hold.
const ResetCase kResetCases[] = {
    {0, 5 * kMinute, 0},     {10, 5 * kMinute, 600000000},  {10, 20 * kMinute, 0},
    {10, 10 * kMinute, 0},   {36, 5 * kMinute, 2160000000}, {-5, 0, 0},
    {1, 59999999, 60000000},
};

// The moment must lie strictly ahead. Ten minutes at uptime five gives 600000000, at exactly ten
// it gives 0, and one minute at uptime 59999999 still counts with a single microsecond to go.
TEST(MinMaxAutoResetTest, ArmsOnlyAMomentStillToCome)
{
	for (const ResetCase& reset : kResetCases) {
		SCOPED_TRACE(testing::Message() << reset.minutes << " minutes at uptime " << reset.uptime);
		EXPECT_EQ(SensorView::MinMaxAutoResetInstant(reset.minutes, reset.uptime), reset.instant);
	}
}

} // namespace
