/*
 * Tests that a Prefs object loads the settings file when constructed and saves it when destroyed,
 * which is why many tests put one in an inner block and look at the file after the block ends. The
 * fixture points XDG_CONFIG_HOME at a scratch directory, so both steps work on the file "Calidra"
 * there. Input is built as a BMessage and flattened, sometimes damaged on purpose, while saved
 * output is parsed by FlatReader and compared field by field with a fixed layout. The later tests
 * cover the file system side: failed writes, links, FIFOs and other special nodes, permissions,
 * ownership and leftover temporary files.
 */
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <Message.h>
#include <ScopedEnvironment.h>
#include <ScratchDirectory.h>

#include "FlatFields.h"
#include "HostileNodes.h"
#include "Prefs.h"
#include "WholeFile.h"

namespace {

// One field of the saved message as FlatReader should report it. In the table below only the CSTR
// labels are not of fixed size, since their entries may differ in length.
struct ExpectedField
{
	const char* name;
	uint32_t type;
	int32_t count;
	bool fixedSize;
};

// The order counts: ExpectCompleteLayout compares by position, so a field saved in another place
// fails even if its content is right. A count of 4 means one entry per temperature or fan record,
// and entry i belongs to record i.
constexpr ExpectedField kSavedLayout[] = {
    {"SensorType", 'LONG', 1, true},
    {"DeskbarLocationOverride", 'BOOL', 1, true},
    {"DeskbarLocation", 'LONG', 1, true},
    {"BusArbitration", 'BOOL', 1, true},
    {"PrintDebugMessages", 'BOOL', 1, true},
    {"MinMaxAutoResetTime", 'LONG', 1, true},
    {"TemperatureLabel", 'CSTR', 4, false},
    {"TemperaturePosition", 'LONG', 4, true},
    {"TempWarnLevel", 'LONG', 4, true},
    {"TempDangerLevel", 'LONG', 4, true},
    {"TempShowExtPrecision", 'BOOL', 4, true},
    {"FanLabel", 'CSTR', 4, false},
    {"FanPosition", 'LONG', 4, true},
    {"FanDivisor", 'LONG', 4, true},
    {"FanDisplayModifier", 'DBLE', 4, true},
    {"ColorNormal", 'RGBC', 1, true},
    {"ColorWarn", 'RGBC', 1, true},
    {"ColorDanger", 'RGBC', 1, true},
};

// Compares channel by channel, so that a failure names the channel that differs.
void expect_color(const rgb_color& color, uint8 red, uint8 green, uint8 blue, uint8 alpha)
{
	EXPECT_EQ(color.red, red);
	EXPECT_EQ(color.green, green);
	EXPECT_EQ(color.blue, blue);
	EXPECT_EQ(color.alpha, alpha);
}

// The values a Prefs object holds when nothing usable is stored. Tests also call it after putting
// changed members back, to show that nothing else moved. Record 0 has warn and danger levels of
// its own, 39 and 41, where the other three have 50 and 60.
void expect_defaults(const Prefs& prefs)
{
	EXPECT_EQ(prefs.sensorType, 0);
	EXPECT_FALSE(prefs.deskbarLocationOverride);
	EXPECT_EQ(prefs.deskbarLocation, 3);
	EXPECT_FALSE(prefs.busArbitration);
	EXPECT_FALSE(prefs.printDebugMessages);
	EXPECT_EQ(prefs.minMaxAutoResetTime, 0);

	const char* temperatureLabels[] = {"Temp. 1", "Temp. 2", "Temp. 3", "Temp. 4"};
	const int32 temperaturePositions[] = {0, 0, 1, 1};
	const uint32 warnLevels[] = {39, 50, 50, 50};
	const uint32 dangerLevels[] = {41, 60, 60, 60};
	const char* fanLabels[] = {"Fan 1", "Fan 2", "Fan 3", "Fan 4"};
	for (int i = 0; i < 4; i++) {
		// Adds the record number to a failure message, which otherwise would show only the line
		// shared by the four rounds.
		SCOPED_TRACE(i);
		EXPECT_STREQ(prefs.temperature[i].label.String(), temperatureLabels[i]);
		EXPECT_EQ(prefs.temperature[i].position, temperaturePositions[i]);
		EXPECT_EQ(prefs.temperature[i].warnLevel, warnLevels[i]);
		EXPECT_EQ(prefs.temperature[i].dangerLevel, dangerLevels[i]);
		EXPECT_TRUE(prefs.temperature[i].showExtPrecision);
		EXPECT_STREQ(prefs.fan[i].label.String(), fanLabels[i]);
		EXPECT_EQ(prefs.fan[i].position, 1);
		EXPECT_EQ(prefs.fan[i].divisor, 2);
		EXPECT_EQ(prefs.fan[i].displayModifier, 1.0);
	}

	expect_color(prefs.colorNormal, 0, 0, 230, 0);
	expect_color(prefs.colorWarn, 250, 250, 0, 0);
	expect_color(prefs.colorDanger, 250, 0, 0, 0);
}

// Turns a message into the bytes of a settings file. It contains an expectation, so it has to run
// inside a test and not while the case tables are being initialised.
std::string flatten(const BMessage& message)
{
	ssize_t size = message.FlattenedSize();
	// A negative size is an error code; converted to an unsigned length it would become a huge
	// allocation, so it yields an empty string and the check below reports the failure.
	std::string bytes(size > 0 ? size : 0, '\0');
	EXPECT_EQ(message.Flatten(bytes.data(), size), B_OK);
	return bytes;
}

class PrefsTest : public testing::Test
{
protected:
	// Has to stay above mConfigHome, whose initialiser uses its path. Members are destroyed in
	// reverse order, so the environment object also goes before the directory it points to.
	ScratchDirectory mTemp;
	ScopedEnvironment mConfigHome{"XDG_CONFIG_HOME", mTemp.Path().c_str()};

	std::string SettingsFile() const { return mTemp / "Calidra"; }

	void WriteSettings(const BMessage& message)
	{
		write_whole_file(SettingsFile(), flatten(message));
	}

	// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
	// parse the caller still gets a message, in whatever state Read left it.
	FlatMessage SavedMessage() const
	{
		FlatMessage message;
		EXPECT_TRUE(FlatReader(read_whole_file(SettingsFile())).Read(&message));
		return message;
	}

	void ExpectCompleteLayout() const
	{
		FlatMessage saved = SavedMessage();
		EXPECT_EQ(saved.what, 0u);
		// Must be an ASSERT: the loop indexes kSavedLayout by the saved field count, and surplus
		// fields would read past the table. It leaves only this helper, so the calling test goes
		// on.
		ASSERT_EQ(saved.fields.size(), std::size(kSavedLayout));
		for (size_t i = 0; i < saved.fields.size(); i++) {
			SCOPED_TRACE(kSavedLayout[i].name);
			EXPECT_EQ(saved.fields[i].name, kSavedLayout[i].name);
			EXPECT_EQ(saved.fields[i].type, kSavedLayout[i].type);
			EXPECT_EQ(saved.fields[i].count, kSavedLayout[i].count);
			EXPECT_EQ(saved.fields[i].fixedSize, kSavedLayout[i].fixedSize);
		}
	}

	// Catches temporary files that a save left beside the settings. The listing does not descend
	// into subdirectories.
	void ExpectOnlyTheSettingsFile() const
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(mTemp.Path()))
			names.push_back(entry.path().filename().string());
		EXPECT_EQ(names, std::vector<std::string>{"Calidra"});
	}

	// The result points into saved, which has to outlive it. A missing field is recorded as a
	// failure here and gives null, so callers only need to skip their own checks.
	const FlatField* SavedField(const FlatMessage& saved, const char* name) const
	{
		for (const FlatField& field : saved.fields) {
			if (field.name == name)
				return &field;
		}
		ADD_FAILURE() << name << " not saved";
		return nullptr;
	}
};

TEST_F(PrefsTest, FirstStartUsesDefaultsAndCreatesTheCompleteFile)
{
	testing::internal::CaptureStdout();
	{
		Prefs prefs;
		expect_defaults(prefs);
		// Loading must not create the file; it first appears when the block ends and the
		// destructor saves.
		EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
	}
	// Fetched after the block, so the silence expected here covers the save as well as the load.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

	ExpectCompleteLayout();
	FlatMessage saved = SavedMessage();
	// Every value in its bytes: host order, colours red, green, blue, alpha.
	const std::pair<const char*, std::string> values[] = {
	    {"SensorType", std::string("\0\0\0\0", 4)},
	    {"DeskbarLocationOverride", std::string("\0", 1)},
	    {"DeskbarLocation", std::string("\3\0\0\0", 4)},
	    {"TempWarnLevel", std::string("\x27\0\0\0\x32\0\0\0\x32\0\0\0\x32\0\0\0", 16)},
	    {"TempDangerLevel", std::string("\x29\0\0\0\x3c\0\0\0\x3c\0\0\0\x3c\0\0\0", 16)},
	    {"TempShowExtPrecision", std::string("\1\1\1\1", 4)},
	    {"FanPosition", std::string("\1\0\0\0\1\0\0\0\1\0\0\0\1\0\0\0", 16)},
	    {"FanDisplayModifier",
	     std::string("\0\0\0\0\0\0\xf0\x3f", 8) + std::string("\0\0\0\0\0\0\xf0\x3f", 8) +
	         std::string("\0\0\0\0\0\0\xf0\x3f", 8) + std::string("\0\0\0\0\0\0\xf0\x3f", 8)},
	    {"ColorNormal", std::string("\0\0\xe6\0", 4)},
	    {"ColorWarn", std::string("\xfa\xfa\0\0", 4)},
	    {"ColorDanger", std::string("\xfa\0\0\0", 4)},
	};
	// The expected strings are built with explicit lengths because they hold NUL bytes, at which a
	// plain C string would end. For example, the warn level 39 is 0x27 and is stored as 27 00 00
	// 00, and the modifier 1.0 is six zero bytes followed by f0 3f.
	for (const auto& [name, bytes] : values) {
		SCOPED_TRACE(name);
		if (const FlatField* field = SavedField(saved, name)) {
			EXPECT_EQ(field->data, bytes);
		}
	}
	// Strings carry their length and NUL, padded to eight bytes.
	if (const FlatField* labels = SavedField(saved, "TemperatureLabel")) {
		// "Temp. 1" has 7 characters, so the stored length is 8 with its NUL. With the 4 length
		// bytes that makes 12, and 4 bytes of padding bring the entry to 16.
		EXPECT_EQ(labels->data.substr(0, 16), std::string("\x08\0\0\0Temp. 1\0\0\0\0\0", 16));
	}
}

TEST_F(PrefsTest, EverySettingSurvivesASaveAndALoad)
{
	{
		Prefs prefs;
		prefs.sensorType = 6;
		prefs.deskbarLocationOverride = true;
		prefs.deskbarLocation = 5;
		prefs.busArbitration = true;
		prefs.minMaxAutoResetTime = 30;
		for (int i = 0; i < 4; i++) {
			// Ends in a character of two UTF-8 bytes, so a label that is cut or converted on the
			// way shows up.
			prefs.temperature[i].label = "CPU \xC2\xB0";
			prefs.temperature[i].position = 3 - i;
			// These levels do not fit a signed 32-bit number, yet the field is saved as LONG.
			// 0xFFFFFFF0 is -16 when read as signed, so the bits must come back as unsigned;
			// adding at most 3 does not wrap.
			prefs.temperature[i].warnLevel = 0xFFFFFFF0u + i;
			prefs.temperature[i].dangerLevel = 100 + i;
			prefs.temperature[i].showExtPrecision = false;
			// An empty label is a stored value and must come back empty, not as the default "Fan
			// 1".
			prefs.fan[i].label = "";
			prefs.fan[i].position = 2;
			prefs.fan[i].divisor = 7 - i;
			// Multiples of 0.5 are exact in binary, which allows the comparison with EXPECT_EQ
			// after loading.
			prefs.fan[i].displayModifier = 0.5 * i;
		}
		// The four channels differ within each colour, so swapped channels are noticed, and alpha
		// is not the default 0.
		prefs.colorNormal = {1, 2, 3, 4};
		prefs.colorWarn = {5, 6, 7, 8};
		prefs.colorDanger = {9, 10, 11, 255};
	}

	Prefs copy;
	EXPECT_EQ(copy.sensorType, 6);
	EXPECT_TRUE(copy.deskbarLocationOverride);
	EXPECT_EQ(copy.deskbarLocation, 5);
	EXPECT_TRUE(copy.busArbitration);
	EXPECT_FALSE(copy.printDebugMessages);
	EXPECT_EQ(copy.minMaxAutoResetTime, 30);
	const uint32 warnLevels[] = {0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFF2u, 0xFFFFFFF3u};
	const double modifiers[] = {0.0, 0.5, 1.0, 1.5};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_STREQ(copy.temperature[i].label.String(), "CPU \xC2\xB0");
		EXPECT_EQ(copy.temperature[i].position, 3 - i);
		EXPECT_EQ(copy.temperature[i].warnLevel, warnLevels[i]);
		EXPECT_EQ(copy.temperature[i].dangerLevel, 100u + i);
		EXPECT_FALSE(copy.temperature[i].showExtPrecision);
		EXPECT_STREQ(copy.fan[i].label.String(), "");
		EXPECT_EQ(copy.fan[i].position, 2);
		EXPECT_EQ(copy.fan[i].divisor, 7 - i);
		EXPECT_EQ(copy.fan[i].displayModifier, modifiers[i]);
	}
	expect_color(copy.colorNormal, 1, 2, 3, 4);
	expect_color(copy.colorWarn, 5, 6, 7, 8);
	expect_color(copy.colorDanger, 9, 10, 11, 255);
}

TEST_F(PrefsTest, StoredKeysOverlayTheDefaults)
{
	BMessage settings(0);
	settings.AddInt32("SensorType", 3);
	// Only two of the four levels are stored. They go to records 0 and 1 in the order they were
	// added, and records 2 and 3 must keep their default of 50.
	settings.AddInt32("TempWarnLevel", 70);
	settings.AddInt32("TempWarnLevel", 80);
	settings.AddString("FanLabel", "CPU");
	WriteSettings(settings);

	{
		Prefs prefs;
		EXPECT_EQ(prefs.sensorType, 3);
		EXPECT_EQ(prefs.temperature[0].warnLevel, 70u);
		EXPECT_EQ(prefs.temperature[1].warnLevel, 80u);
		EXPECT_STREQ(prefs.fan[0].label.String(), "CPU");
		// Put the stored values back to their defaults: everything else is untouched.
		prefs.sensorType = 0;
		prefs.temperature[0].warnLevel = 39;
		prefs.temperature[1].warnLevel = 50;
		prefs.fan[0].label = "Fan 1";
		// Runs while prefs is still alive, so it checks the result of the load and not of a save.
		expect_defaults(prefs);
	}
	// The file held three keys before; the save must write the complete layout, not just the keys
	// that were found.
	ExpectCompleteLayout();
}

struct UnusableFileCase
{
	const char* name;
	// A function and not a string, so that the messages are built while the test runs, where the
	// expectation in flatten counts.
	std::function<std::string()> bytes;
};

// Both values differ from the defaults, so a damaged copy that is read even in part fails
// expect_defaults.
std::string sensor_type_message()
{
	BMessage settings(0);
	settings.AddInt32("SensorType", 3);
	settings.AddString("TemperatureLabel", "CPU");
	return flatten(settings);
}

// Overwrites bytes in place. The range has to lie within the string: an offset beyond the end
// throws, and a replacement that runs past the end would make the result longer.
std::string with_bytes(std::string bytes, size_t offset, const std::string& replacement)
{
	bytes.replace(offset, replacement.size(), replacement);
	return bytes;
}

std::string message_with(const std::function<void(BMessage*)>& fill)
{
	BMessage settings(0);
	fill(&settings);
	return flatten(settings);
}

const UnusableFileCase kUnusableFiles[] = {
    {"empty file", [] { return std::string(); }},
    {"random bytes",
     [] {
	     // The fixed seed gives the same 300 bytes on each run, so a failure can be repeated.
	     std::mt19937 random(7);
	     std::string bytes(300, '\0');
	     for (char& byte : bytes)
		     byte = static_cast<char>(random());
	     return bytes;
     }},
    {"truncated message", [] { return sensor_type_message().substr(0, 30); }},
    {"wrong magic", [] { return with_bytes(sensor_type_message(), 0, "XBOF"); }},
    {"oversized total", [] { return with_bytes(sensor_type_message(), 8, "\xff\xff\xff\x7f"); }},
    {"oversized field", [] { return with_bytes(sensor_type_message(), 22, "\xff\xff\xff\x7f"); }},
    {"a valid message beyond a megabyte",
     [] {
	     return message_with([](BMessage* settings) {
		     settings->AddInt32("SensorType", 3);
		     // 1 << 20 is 1048576 bytes of filler alone, so the message as a whole is larger than
		     // a megabyte. It is well formed and holds a sensor type of 3, which must still not be
		     // taken over.
		     const std::string filler(1 << 20, 'x');
		     settings->AddData("Filler", B_RAW_TYPE, filler.data(), filler.size());
	     });
     }},
    {"other code",
     [] {
	     BMessage settings('CALI');
	     return flatten(settings);
     }},
    {"keys of other types",
     [] {
	     return message_with([](BMessage* settings) {
		     // From here on the names are right but the types are not. A value must be skipped and
		     // not converted: the string "3" must not become sensor type 3.
		     settings->AddString("SensorType", "3");
		     settings->AddInt32("BusArbitration", 1);
		     settings->AddFloat("FanDisplayModifier", 2.0f);
		     settings->AddBool("TempWarnLevel", true);
		     settings->AddInt32("TemperatureLabel", 5);
		     settings->AddInt32("ColorWarn", 0x112233);
		     // A colour needs four bytes; three are not one.
		     const uint8 shortColor[3] = {1, 2, 3};
		     settings->AddData("ColorNormal", B_RGB_COLOR_TYPE, shortColor, 3);
		     const rgb_color otherType = {1, 2, 3, 4};
		     // Here the size of four bytes is right and only the type code differs, so checking
		     // the size alone would not be enough.
		     settings->AddData("ColorDanger", B_RGB_32_BIT_TYPE, &otherType, 4);
	     });
     }},
};

TEST_F(PrefsTest, UnusableFilesKeepTheDefaultsAndAreReplaced)
{
	for (const UnusableFileCase& testCase : kUnusableFiles) {
		SCOPED_TRACE(testCase.name);
		// Replaces the complete file that the previous case's save left behind.
		write_whole_file(SettingsFile(), testCase.bytes());
		testing::internal::CaptureStdout();
		{
			Prefs prefs;
			expect_defaults(prefs);
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		// The defaults are saved over the unusable file, so the next start finds a complete one.
		ExpectCompleteLayout();
	}
}

struct DebugLineCase
{
	const char* name;
	// Adds the fields to an empty message with code 0, which the test then writes as the settings
	// file.
	std::function<void(BMessage*)> fill;
	const char* output;
};

// Only divisors found in the file are reported, with their entry index. Without stored divisors
// there is no line, although the records hold the default 2.
const DebugLineCase kDebugLineCases[] = {
    {"debug on, two divisors",
     [](BMessage* settings) {
	     // The flag counts wherever it stands in the file.
	     settings->AddInt32("FanDivisor", 5);
	     settings->AddInt32("FanDivisor", 3);
	     settings->AddBool("PrintDebugMessages", true);
     },
     "LoadPrefs: Fan Divisor 0: 5\nLoadPrefs: Fan Divisor 1: 3\n"},
    {"debug on, no divisors",
     [](BMessage* settings) { settings->AddBool("PrintDebugMessages", true); }, ""},
    {"debug off",
     [](BMessage* settings) {
	     settings->AddBool("PrintDebugMessages", false);
	     settings->AddInt32("FanDivisor", 5);
     },
     ""},
};

TEST_F(PrefsTest, DebugLinesForStoredFanDivisors)
{
	for (const DebugLineCase& testCase : kDebugLineCases) {
		SCOPED_TRACE(testCase.name);
		BMessage settings(0);
		testCase.fill(&settings);
		WriteSettings(settings);
		testing::internal::CaptureStdout();
		Prefs prefs;
		// Ends the capture before prefs is destroyed, so only the output of loading is compared.
		// The save at the end of each round is overwritten by the next WriteSettings.
		EXPECT_EQ(testing::internal::GetCapturedStdout(), testCase.output);
	}
}

TEST_F(PrefsTest, DebugLinesOfAFullFileWithDefaultDivisors)
{
	{
		Prefs prefs;
		// The save writes the flag together with the four default divisors, so the next load finds
		// them in the file and reports each one.
		prefs.printDebugMessages = true;
	}
	testing::internal::CaptureStdout();
	Prefs prefs;
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	          "LoadPrefs: Fan Divisor 0: 2\nLoadPrefs: Fan Divisor 1: 2\n"
	          "LoadPrefs: Fan Divisor 2: 2\nLoadPrefs: Fan Divisor 3: 2\n");
}

TEST_F(PrefsTest, IndexAccessorsGuardTheFourRecords)
{
	Prefs prefs;
	// 4 is the first index past the end, and 0xFFFFFFFF is what -1 becomes as a uint32.
	for (uint32 index : {4u, 5u, 0xFFFFFFFFu}) {
		SCOPED_TRACE(index);
		prefs.SetTemperaturePosition(index, 0);
		prefs.SetTemperatureWarnLevel(index, 99);
		prefs.SetTemperatureDangerLevel(index, 99);
		prefs.SetTemperatureShowExtPrecision(index, false);
		prefs.SetFanPosition(index, 0);
		prefs.SetFanDivisor(index, 5);
		prefs.SetFanDisplayModifier(index, 3.0);

		EXPECT_STREQ(prefs.TemperatureLabel(index), "");
		// Getters answer a bad index with fixed values. They need not match a record's default:
		// this position is 2, where the records start with 0 or 1.
		EXPECT_EQ(prefs.TemperaturePosition(index), 2);
		EXPECT_EQ(prefs.TemperatureWarnLevel(index), 0u);
		EXPECT_EQ(prefs.TemperatureDangerLevel(index), 0u);
		EXPECT_TRUE(prefs.TemperatureShowExtPrecision(index));
		EXPECT_STREQ(prefs.FanLabel(index), "");
		EXPECT_EQ(prefs.FanPosition(index), 2);
		EXPECT_EQ(prefs.FanDivisor(index), 2);
		EXPECT_EQ(prefs.FanDisplayModifier(index), 1.0);
	}
	// Shows that none of the setters above wrote into one of the four records.
	expect_defaults(prefs);

	// 3 is the last valid index. Some results are read through the getters and some from the
	// members, so a setter and getter that agree on a wrong place are noticed.
	prefs.SetTemperaturePosition(3, 0);
	prefs.SetTemperatureWarnLevel(3, 45);
	prefs.SetTemperatureDangerLevel(3, 55);
	prefs.SetTemperatureShowExtPrecision(3, false);
	prefs.SetFanPosition(3, 2);
	prefs.SetFanDivisor(3, 4);
	prefs.SetFanDisplayModifier(3, 0.5);
	EXPECT_STREQ(prefs.TemperatureLabel(3), "Temp. 4");
	EXPECT_EQ(prefs.temperature[3].position, 0);
	EXPECT_EQ(prefs.TemperatureWarnLevel(3), 45u);
	EXPECT_EQ(prefs.temperature[3].dangerLevel, 55u);
	EXPECT_FALSE(prefs.TemperatureShowExtPrecision(3));
	EXPECT_STREQ(prefs.FanLabel(3), "Fan 4");
	EXPECT_EQ(prefs.FanPosition(3), 2);
	EXPECT_EQ(prefs.fan[3].divisor, 4);
	EXPECT_EQ(prefs.FanDisplayModifier(3), 0.5);
}

TEST_F(PrefsTest, AShorterSaveLeavesNoOldBytesBehind)
{
	// A readable message followed by 4096 surplus bytes. Writing over the start without cutting
	// the file would leave them in place, and the size check below would fail.
	std::string longFile = sensor_type_message() + std::string(4096, 'x');
	write_whole_file(SettingsFile(), longFile);
	{
		Prefs prefs;
	}
	FlatMessage saved = SavedMessage();
	EXPECT_EQ(std::filesystem::file_size(SettingsFile()),
	          static_cast<uintmax_t>(saved.flattenedSize));
}

// Lets writes fail once the file would grow past limit bytes, the way a full
// disk fails them.
class FileSizeLimit
{
public:
	explicit FileSizeLimit(rlim_t limit)
	{
		// Comes before the limit is lowered: by default SIGXFSZ ends the process, while with the
		// signal ignored the write fails with an error that the code under test can handle.
		mOldHandler = signal(SIGXFSZ, SIG_IGN);
		getrlimit(RLIMIT_FSIZE, &mOld);
		struct rlimit reduced = mOld;
		// Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
		// one again without privileges.
		reduced.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &reduced);
	}

	~FileSizeLimit()
	{
		// Undone in reverse order, so the signal's old handling returns only once the lowered
		// limit is gone.
		setrlimit(RLIMIT_FSIZE, &mOld);
		signal(SIGXFSZ, mOldHandler);
	}

private:
	// The limits and the handler belong to the whole process, so both are kept here to be put
	// back.
	struct rlimit mOld;
	void (*mOldHandler)(int);
};

TEST_F(PrefsTest, ASaveThatFailsMidwayLeavesTheOldSettingsWhole)
{
	{
		Prefs prefs;
		prefs.sensorType = 5;
	}
	std::string oldBytes = read_whole_file(SettingsFile());

	testing::internal::CaptureStdout();
	{
		// Declared first so that it still holds while the settings are saved.
		FileSizeLimit limit(100);
		Prefs prefs;
		// A complete file cannot fit in 100 bytes: the names of its first seven fields alone take
		// 115. The save therefore fails after it has started.
		prefs.sensorType = 2;
	}
	// The capture goes to a file too, which the limit also covers; the message has 43 bytes and
	// fits.
	EXPECT_EQ(testing::internal::GetCapturedStdout(),
	          "Calidra::~Prefs(): Error writing settings.\n");
	EXPECT_EQ(read_whole_file(SettingsFile()), oldBytes);
	// The failed save must also clear away what it had written so far.
	ExpectOnlyTheSettingsFile();

	Prefs reloaded;
	EXPECT_EQ(reloaded.sensorType, 5);
}

TEST_F(PrefsTest, ALinkedSettingsFileStaysALink)
{
	std::filesystem::create_directory(mTemp / "dotfiles");
	std::string target = mTemp / "dotfiles/calidra-settings";
	// The link may be created before its target exists; the target is written just below.
	std::filesystem::create_symlink(target, SettingsFile());
	{
		BMessage settings(0);
		settings.AddInt32("SensorType", 4);
		write_whole_file(target, flatten(settings));
	}
	{
		Prefs prefs;
		EXPECT_EQ(prefs.sensorType, 4);
		prefs.sensorType = 1;
	}
	// A save that renames a new file over the settings path would turn the link into a regular
	// file. The layout check then reads through the link.
	EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
	ExpectCompleteLayout();
	Prefs reloaded;
	EXPECT_EQ(reloaded.sensorType, 1);
}

TEST_F(PrefsTest, AMissingSettingsDirectoryIsNotCreated)
{
	std::string missing = mTemp / "missing";
	// Hides the fixture's setting for the length of this test; as a local it is destroyed before
	// the fixture's members.
	ScopedEnvironment configHome("XDG_CONFIG_HOME", missing.c_str());
	testing::internal::CaptureStdout();
	{
		Prefs prefs;
		expect_defaults(prefs);
	}
	// A missing directory is not reported as an error, neither on loading nor on saving.
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_FALSE(std::filesystem::exists(missing));
}

// What may stand at the settings path instead of a regular file, made by the
// case inside the test's directory: reading it must not wait, and the save
// must leave it what it was.
struct NonRegularCase
{
	const char* name;
	// Makes the node at path; false when this system cannot.
	std::function<bool(const std::string& path)> make;
	// When true, the node is made in another directory and the settings path is a link to it.
	bool linked;
};

const NonRegularCase kNonRegularCases[] = {
    {"FIFO without a reader",
     [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; }, false},
    {"link to a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0600) == 0; },
     true},
    {"link to a null device", make_null_device, true},
    {"directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }, false},
    {"link to a directory", [](const std::string& path) { return mkdir(path.c_str(), 0700) == 0; },
     true},
    {"socket", make_socket_file, false},
    {"link to a socket", make_socket_file, true},
};

TEST_F(PrefsTest, NonRegularFilesAreNeitherWaitedOnNorReplaced)
{
	for (const NonRegularCase& testCase : kNonRegularCases) {
		SCOPED_TRACE(testCase.name);
		// A new directory for each case, so the name "node" is free again.
		ScratchDirectory elsewhere;
		const std::string node = testCase.linked ? elsewhere / "node" : SettingsFile();
		if (!testCase.make(node)) {
			// Root without the right to make device nodes: no real device is
			// ever put at risk instead.
			RecordProperty("skipped", testCase.name);
			continue;
		}
		if (testCase.linked)
			std::filesystem::create_symlink(node, SettingsFile());
		const struct stat before = node_info(node);

		testing::internal::CaptureStdout();
		{
			FifoWatchdog watchdog(node);
			Prefs prefs;
			// Called while prefs is still alive, so it judges the load alone; the save follows at
			// the end of the block.
			EXPECT_FALSE(watchdog.Finish()) << "loading waited on the FIFO";
			expect_defaults(prefs);
			prefs.sensorType = 2;
		}
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
		const struct stat after = node_info(node);
		// The mode includes the file type. An equal inode number shows that the node was not
		// replaced by a new one, and st_rdev that a device node still names the same device.
		EXPECT_EQ(after.st_mode, before.st_mode);
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_rdev, before.st_rdev);
		EXPECT_EQ(std::filesystem::is_symlink(SettingsFile()), testCase.linked);
		// Frees the path for the next case. It removes directories as well, and for a link only
		// the link, not what it points to.
		std::filesystem::remove_all(SettingsFile());
	}
}

TEST_F(PrefsTest, AFifoWithAReaderIsWrittenInPlace)
{
	ASSERT_EQ(mkfifo(SettingsFile().c_str(), 0600), 0);
	// With O_NONBLOCK the open returns although there is no writer yet. The open reader is what
	// lets a writer open the FIFO without waiting, and it keeps the written bytes available after
	// the writer has closed.
	const int reader = open(SettingsFile().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	ASSERT_GE(reader, 0);
	{
		FifoWatchdog watchdog(SettingsFile());
		Prefs prefs;
		EXPECT_FALSE(watchdog.Finish()) << "loading waited on the FIFO";
		prefs.sensorType = 2;
	}
	std::string received(4096, '\0');
	const ssize_t got = read(reader, received.data(), received.size());
	close(reader);
	// Comes after the close, so a failure does not leak the descriptor, and before the resize,
	// where -1 would turn into a huge size.
	ASSERT_GT(got, 0);
	received.resize(static_cast<size_t>(got));
	FlatMessage saved;
	ASSERT_TRUE(FlatReader(received).Read(&saved));
	if (const FlatField* sensorType = SavedField(saved, "SensorType")) {
		EXPECT_EQ(sensorType->data, std::string("\2\0\0\0", 4));
	}
	EXPECT_TRUE(S_ISFIFO(node_info(SettingsFile()).st_mode));
}

// A settings file this user may not write, and the directory it is in that
// this user may: the save must not go around the file's permissions.
struct ProtectedFileCase
{
	const char* name;
	mode_t mode;
	bool ownedByOthers;
};

constexpr ProtectedFileCase kProtectedFiles[] = {
    {"own file, write-protected", 0444, false},
    {"another user's file", 0644, true},
};

TEST_F(PrefsTest, AFileThatMayNotBeWrittenIsNotSaved)
{
	for (const ProtectedFileCase& testCase : kProtectedFiles) {
		SCOPED_TRACE(testCase.name);
		const bool asRoot = geteuid() == 0;
		// The other cases still run for an ordinary user.
		if (testCase.ownedByOthers && !asRoot) {
			// Only root can make a file that belongs to someone else.
			continue;
		}
		const std::string oldBytes = sensor_type_message();
		write_whole_file(SettingsFile(), oldBytes);
		ASSERT_EQ(chmod(SettingsFile().c_str(), testCase.mode), 0);
		if (asRoot) {
			// Makes the directory writable for the unprivileged user. That user could replace the
			// file by renaming another over it, so only respect for the file's own permissions
			// keeps it unchanged.
			ASSERT_EQ(chown(mTemp.Path().c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
			if (!testCase.ownedByOthers) {
				ASSERT_EQ(chown(SettingsFile().c_str(), kUnprivilegedUser, kUnprivilegedGroup), 0);
			}
		}
		const struct stat before = node_info(SettingsFile());

		// Root is not held back by permission bits, so the save has to run as an ordinary user.
		// The function's result tells whether it was silent: 0 for no output, 1 for some.
		EXPECT_EQ(run_unprivileged([] {
			          testing::internal::CaptureStdout();
			          {
				          Prefs prefs;
				          prefs.sensorType = 2;
			          }
			          return testing::internal::GetCapturedStdout().empty() ? 0 : 1;
		          }),
		          0);
		EXPECT_EQ(read_whole_file(SettingsFile()), oldBytes);
		const struct stat after = node_info(SettingsFile());
		// A file that was replaced by an identical copy would have a new inode number.
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_mode, before.st_mode);
		EXPECT_EQ(after.st_uid, before.st_uid);
		ExpectOnlyTheSettingsFile();
		// The next case starts by creating this file anew with its own mode and owner.
		std::filesystem::remove(SettingsFile());
	}
}

TEST_F(PrefsTest, ASavedFileKeepsItsModeAndOwner)
{
	write_whole_file(SettingsFile(), sensor_type_message());
	// Narrower than the mode a new file usually gets, so a save that creates a new file without
	// copying the mode is noticed.
	ASSERT_EQ(chmod(SettingsFile().c_str(), 0600), 0);
	// Root may keep another user's file theirs; anyone else keeps their own.
	const uid_t owner = geteuid() == 0 ? kUnprivilegedUser : geteuid();
	const gid_t group = geteuid() == 0 ? kUnprivilegedGroup : getegid();
	ASSERT_EQ(chown(SettingsFile().c_str(), owner, group), 0);
	{
		Prefs prefs;
		EXPECT_EQ(prefs.sensorType, 3);
		prefs.sensorType = 2;
	}
	const struct stat saved = node_info(SettingsFile());
	// st_mode holds the file type along with the permissions, so both are part of the expected
	// value.
	EXPECT_EQ(saved.st_mode, static_cast<mode_t>(S_IFREG | 0600));
	EXPECT_EQ(saved.st_uid, owner);
	EXPECT_EQ(saved.st_gid, group);
	Prefs reloaded;
	EXPECT_EQ(reloaded.sensorType, 2);
}

TEST_F(PrefsTest, ADanglingLinkIsFollowedAndItsTargetCreated)
{
	std::filesystem::create_directory(mTemp / "dotfiles");
	const std::string target = mTemp / "dotfiles/calidra-settings";
	std::filesystem::create_symlink(target, SettingsFile());
	{
		Prefs prefs;
		// The target does not exist yet, so loading behaves as on a first start.
		expect_defaults(prefs);
		prefs.sensorType = 5;
	}
	EXPECT_TRUE(std::filesystem::is_symlink(SettingsFile()));
	// The save must create the file at the far end of the link and not put one in the link's
	// place.
	EXPECT_TRUE(std::filesystem::is_regular_file(target));
	Prefs reloaded;
	EXPECT_EQ(reloaded.sensorType, 5);
}

TEST_F(PrefsTest, LeftoverTemporaryFilesNeitherRedirectTheSaveNorStay)
{
	// A name like a temporary's but of no save, a link to a file the save
	// must not touch: neither followed nor removed.
	const std::string victim = mTemp / "victim";
	write_whole_file(victim, "not settings");
	std::filesystem::create_symlink(victim, mTemp / "Calidra.tmp");
	// The number after "tmp-" is the id of the process that made the file. This one has ended, so
	// nobody will finish the save and the file must be removed.
	const std::string ended = mTemp / ("Calidra.tmp-" + std::to_string(ended_process()) + "-0");
	write_whole_file(ended, "half a save");
	// A save this process is making right now.
	const std::string running = mTemp / ("Calidra.tmp-" + std::to_string(getpid()) + "-77");
	write_whole_file(running, "a save in progress");
	{
		Prefs prefs;
		prefs.sensorType = 4;
	}
	EXPECT_EQ(read_whole_file(victim), "not settings");
	EXPECT_FALSE(std::filesystem::is_symlink(SettingsFile()));
	EXPECT_TRUE(std::filesystem::is_symlink(mTemp / "Calidra.tmp"));
	EXPECT_FALSE(std::filesystem::exists(ended));
	// Its name carries the id of this running process, so cleaning up must leave it alone.
	EXPECT_EQ(read_whole_file(running), "a save in progress");
	Prefs reloaded;
	EXPECT_EQ(reloaded.sensorType, 4);
}

} // namespace
