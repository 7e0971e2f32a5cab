/*
 * Holds the replicant's settings as plain fields and carries them between runs in one flattened
 * BMessage in the user's settings directory. Construction fills in the built-in defaults and then
 * overlays whatever entries the file has, so a missing file or entry simply leaves a default
 * standing. Destruction builds a new message from the fields and commits it. Loading and saving
 * share one set of key names, and the four temperature and four fan records are stored as repeated
 * entries under one key, told apart by their index.
 */
#include "Prefs.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include <AtomicFile.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <Path.h>
#include <TypeConstants.h>

namespace {

const char* const kSettingsFileName = "Calidra";
// Far more than the settings ever take; a larger file is not ours, and is
// not read.
constexpr off_t kMaxSettingsFileSize = 1 << 20;
const char* const kWriteErrorLine = "Calidra::~Prefs(): Error writing settings.";

// The Deskbar's B_DESKBAR_RIGHT_TOP.
constexpr int32 kDefaultDeskbarLocation = 3;

// These names are the file format. Changing one makes the entries in existing files unfindable,
// and the fields behind them fall back to their defaults.
const char* const kSensorTypeKey = "SensorType";
const char* const kDeskbarLocationOverrideKey = "DeskbarLocationOverride";
const char* const kDeskbarLocationKey = "DeskbarLocation";
const char* const kBusArbitrationKey = "BusArbitration";
const char* const kPrintDebugMessagesKey = "PrintDebugMessages";
const char* const kMinMaxAutoResetTimeKey = "MinMaxAutoResetTime";
const char* const kTemperatureLabelKey = "TemperatureLabel";
const char* const kTemperaturePositionKey = "TemperaturePosition";
const char* const kTempWarnLevelKey = "TempWarnLevel";
const char* const kTempDangerLevelKey = "TempDangerLevel";
const char* const kTempShowExtPrecisionKey = "TempShowExtPrecision";
const char* const kFanLabelKey = "FanLabel";
const char* const kFanPositionKey = "FanPosition";
const char* const kFanDivisorKey = "FanDivisor";
const char* const kFanDisplayModifierKey = "FanDisplayModifier";
const char* const kColorNormalKey = "ColorNormal";
const char* const kColorWarnKey = "ColorWarn";
const char* const kColorDangerKey = "ColorDanger";

// The label is a bare pointer rather than a BString so that the tables below can be constexpr.
struct TemperatureDefaults
{
	const char* label;
	int32 position;
	uint32 warnLevel;
	uint32 dangerLevel;
	bool showExtPrecision;
};

struct FanDefaults
{
	const char* label;
	int32 position;
	int32 divisor;
	double displayModifier;
};

// One row per record. Raising kTemperatureCount without adding rows would still compile, but the
// extra rows would be zeroed: a null label, position SP_Deskbar and both levels 0.
constexpr TemperatureDefaults kTemperatureDefaults[Prefs::kTemperatureCount] = {
    {"Temp. 1", SP_Deskbar, 39, 41, true},
    {"Temp. 2", SP_Deskbar, 50, 60, true},
    {"Temp. 3", SP_Popup, 50, 60, true},
    {"Temp. 4", SP_Popup, 50, 60, true},
};

// The third value is a divisor code, not the divisor: 2 stands for 2 to the power 2, a division by
// 4.
constexpr FanDefaults kFanDefaults[Prefs::kFanCount] = {
    {"Fan 1", SP_Popup, 2, 1.0},
    {"Fan 2", SP_Popup, 2, 1.0},
    {"Fan 3", SP_Popup, 2, 1.0},
    {"Fan 4", SP_Popup, 2, 1.0},
};

// What reading a record beyond the fourth yields.
constexpr FanDefaults kOutOfRangeFan = {"", SP_Hidden, 2, 1.0};
// SP_Hidden keeps a sensor without a record out of both the Deskbar and the popup, as the view
// shows only the other positions.
constexpr TemperatureDefaults kOutOfRangeTemperature = {"", SP_Hidden, 0, 0, true};

// Components run red, green, blue, alpha: the three defaults are a blue, a yellow and a red.
constexpr rgb_color kDefaultColorNormal = {0, 0, 230, 0};
constexpr rgb_color kDefaultColorWarn = {250, 250, 0, 0};
constexpr rgb_color kDefaultColorDanger = {250, 0, 0, 0};

// The directory is looked up but not created. The results of both steps are left to the final
// InitCheck, which fails when no usable path came out.
bool settings_path(const char* leaf, BPath* path)
{
	find_directory(B_USER_SETTINGS_DIRECTORY, path, false);
	path->Append(leaf);
	return path->InitCheck() == B_OK;
}

// Reads into a local first, so the field keeps its default whatever a failed find leaves in its
// output. The other find helpers work the same way.
void find_int32(const BMessage& settings, const char* key, int32 index, int32* field)
{
	int32 value;
	if (settings.FindInt32(key, index, &value) == B_OK)
		*field = value;
}

// Levels are stored as int32, as _Save writes them, and the cast restores the same bits:
// 4294967295 is saved as -1 and comes back as 4294967295.
void find_uint32(const BMessage& settings, const char* key, int32 index, uint32* field)
{
	int32 value;
	if (settings.FindInt32(key, index, &value) == B_OK)
		*field = static_cast<uint32>(value);
}

void find_bool(const BMessage& settings, const char* key, int32 index, bool* field)
{
	bool value;
	if (settings.FindBool(key, index, &value) == B_OK)
		*field = value;
}

void find_double(const BMessage& settings, const char* key, int32 index, double* field)
{
	double value;
	if (settings.FindDouble(key, index, &value) == B_OK)
		*field = value;
}

// An empty label in the file counts as found and replaces the default.
void find_string(const BMessage& settings, const char* key, int32 index, BString* field)
{
	BString value;
	if (settings.FindString(key, index, &value) == B_OK)
		*field = value;
}

// An entry shorter than a colour is not one: it leaves the default.
void find_color(const BMessage& settings, const char* key, rgb_color* field)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (settings.FindData(key, B_RGB_COLOR_TYPE, 0, &data, &size) != B_OK ||
	    size < static_cast<ssize_t>(sizeof(rgb_color)))
		return;
	// The data still belongs to the message, so the bytes are copied out; those beyond one colour
	// are ignored.
	memcpy(field, data, sizeof(rgb_color));
}

status_t add_color(BMessage* settings, const char* key, const rgb_color& color)
{
	return settings->AddData(key, B_RGB_COLOR_TYPE, &color, sizeof(color), true, 1);
}

} // namespace

// The defaults must come first: the numeric fields have no initial values of their own, and _Load
// writes only what it finds.
Prefs::Prefs()
{
	SetDefaults();
	_Load();
}

Prefs::~Prefs()
{
	_Save();
}

// Touches memory only; the file keeps its old contents until the object is destroyed.
void Prefs::SetDefaults()
{
	sensorType = 0;
	deskbarLocationOverride = false;
	deskbarLocation = kDefaultDeskbarLocation;
	busArbitration = false;
	printDebugMessages = false;
	// Zero or less means no automatic reset; see SensorView::MinMaxAutoResetInstant.
	minMaxAutoResetTime = 0;

	for (uint32 i = 0; i < kTemperatureCount; i++) {
		const TemperatureDefaults& defaults = kTemperatureDefaults[i];
		temperature[i].label = defaults.label;
		temperature[i].position = defaults.position;
		temperature[i].warnLevel = defaults.warnLevel;
		temperature[i].dangerLevel = defaults.dangerLevel;
		temperature[i].showExtPrecision = defaults.showExtPrecision;
	}
	for (uint32 i = 0; i < kFanCount; i++) {
		const FanDefaults& defaults = kFanDefaults[i];
		fan[i].label = defaults.label;
		fan[i].position = defaults.position;
		fan[i].divisor = defaults.divisor;
		fan[i].displayModifier = defaults.displayModifier;
	}

	colorNormal = kDefaultColorNormal;
	colorWarn = kDefaultColorWarn;
	colorDanger = kDefaultColorDanger;
}

// The pointer belongs to the record's BString, so it must not be kept past a change of the label
// or the end of this object.
const char* Prefs::TemperatureLabel(uint32 index) const
{
	return index < kTemperatureCount ? temperature[index].label.String()
	                                 : kOutOfRangeTemperature.label;
}

int32 Prefs::TemperaturePosition(uint32 index) const
{
	return index < kTemperatureCount ? temperature[index].position
	                                 : kOutOfRangeTemperature.position;
}

// The position is stored unchecked. The view compares it with the known values, so an unknown one
// such as 7 is shown nowhere.
void Prefs::SetTemperaturePosition(uint32 index, int32 position)
{
	if (index < kTemperatureCount)
		temperature[index].position = position;
}

uint32 Prefs::TemperatureWarnLevel(uint32 index) const
{
	return index < kTemperatureCount ? temperature[index].warnLevel
	                                 : kOutOfRangeTemperature.warnLevel;
}

void Prefs::SetTemperatureWarnLevel(uint32 index, uint32 level)
{
	if (index < kTemperatureCount)
		temperature[index].warnLevel = level;
}

uint32 Prefs::TemperatureDangerLevel(uint32 index) const
{
	return index < kTemperatureCount ? temperature[index].dangerLevel
	                                 : kOutOfRangeTemperature.dangerLevel;
}

void Prefs::SetTemperatureDangerLevel(uint32 index, uint32 level)
{
	if (index < kTemperatureCount)
		temperature[index].dangerLevel = level;
}

bool Prefs::TemperatureShowExtPrecision(uint32 index) const
{
	return index < kTemperatureCount ? temperature[index].showExtPrecision
	                                 : kOutOfRangeTemperature.showExtPrecision;
}

void Prefs::SetTemperatureShowExtPrecision(uint32 index, bool show)
{
	if (index < kTemperatureCount)
		temperature[index].showExtPrecision = show;
}

const char* Prefs::FanLabel(uint32 index) const
{
	return index < kFanCount ? fan[index].label.String() : kOutOfRangeFan.label;
}

int32 Prefs::FanPosition(uint32 index) const
{
	return index < kFanCount ? fan[index].position : kOutOfRangeFan.position;
}

void Prefs::SetFanPosition(uint32 index, int32 position)
{
	if (index < kFanCount)
		fan[index].position = position;
}

// Yields the code, not the divisor: 3 stands for 8.
int32 Prefs::FanDivisor(uint32 index) const
{
	return index < kFanCount ? fan[index].divisor : kOutOfRangeFan.divisor;
}

// Changes the setting alone; the view has to pass the code to the sensor driver itself.
void Prefs::SetFanDivisor(uint32 index, int32 divisor)
{
	if (index < kFanCount)
		fan[index].divisor = divisor;
}

double Prefs::FanDisplayModifier(uint32 index) const
{
	return index < kFanCount ? fan[index].displayModifier : kOutOfRangeFan.displayModifier;
}

void Prefs::SetFanDisplayModifier(uint32 index, double modifier)
{
	if (index < kFanCount)
		fan[index].displayModifier = modifier;
}

// Gives up silently at each failed step, before any field is touched, so the defaults stay whole.
// Once the message is read, each entry is taken or skipped on its own.
void Prefs::_Load()
{
	BPath path;
	if (!settings_path(kSettingsFileName, &path))
		return;
	// Only a regular file holds settings: a FIFO or device there is opened
	// without waiting and then left alone.
	BFile file(path.Path(), B_READ_ONLY);
	off_t size = 0;
	// A file of exactly 1048576 bytes is still read; one byte more is not.
	if (file.InitCheck() != B_OK || !file.IsFile() || file.GetSize(&size) != B_OK ||
	    size > kMaxSettingsFileSize)
		return;
	BMessage settings;
	if (settings.Unflatten(&file) != B_OK)
		return;

	find_int32(settings, kSensorTypeKey, 0, &sensorType);
	find_bool(settings, kDeskbarLocationOverrideKey, 0, &deskbarLocationOverride);
	find_int32(settings, kDeskbarLocationKey, 0, &deskbarLocation);
	find_bool(settings, kBusArbitrationKey, 0, &busArbitration);
	// Has to be read before the fan loop, which consults it to decide whether to print the
	// divisors.
	find_bool(settings, kPrintDebugMessagesKey, 0, &printDebugMessages);
	find_int32(settings, kMinMaxAutoResetTimeKey, 0, &minMaxAutoResetTime);

	// The index picks the record: with only two labels in the file, records 0 and 1 take them and
	// records 2 and 3 keep their defaults.
	for (int32 i = 0; i < static_cast<int32>(kTemperatureCount); i++) {
		find_string(settings, kTemperatureLabelKey, i, &temperature[i].label);
		find_int32(settings, kTemperaturePositionKey, i, &temperature[i].position);
		find_uint32(settings, kTempWarnLevelKey, i, &temperature[i].warnLevel);
		find_uint32(settings, kTempDangerLevelKey, i, &temperature[i].dangerLevel);
		find_bool(settings, kTempShowExtPrecisionKey, i, &temperature[i].showExtPrecision);
	}

	for (int32 i = 0; i < static_cast<int32>(kFanCount); i++) {
		find_string(settings, kFanLabelKey, i, &fan[i].label);
		find_int32(settings, kFanPositionKey, i, &fan[i].position);
		int32 divisor;
		// Spelled out instead of calling find_int32, so that a line is printed only for a divisor
		// the file really holds.
		if (settings.FindInt32(kFanDivisorKey, i, &divisor) == B_OK) {
			fan[i].divisor = divisor;
			if (printDebugMessages)
				printf("LoadPrefs: Fan Divisor %" PRId32 ": %" PRId32 "\n", i, divisor);
		}
		find_double(settings, kFanDisplayModifierKey, i, &fan[i].displayModifier);
	}

	find_color(settings, kColorNormalKey, &colorNormal);
	find_color(settings, kColorWarnKey, &colorWarn);
	find_color(settings, kColorDangerKey, &colorDanger);
}

void Prefs::_Save() const
{
	BPath path;
	if (!settings_path(kSettingsFileName, &path))
		return;
	// A file that may not be written is not saved; a link stays a link, and
	// the file it names is replaced whole (see BAtomicFile).
	BAtomicFile file(path.Path());
	if (file.InitCheck() != B_OK)
		return;

	// Starting from an empty message means that entries in the old file under other keys are not
	// carried over.
	BMessage settings(0);
	settings.AddInt32(kSensorTypeKey, sensorType);
	settings.AddBool(kDeskbarLocationOverrideKey, deskbarLocationOverride);
	settings.AddInt32(kDeskbarLocationKey, deskbarLocation);
	settings.AddBool(kBusArbitrationKey, busArbitration);
	settings.AddBool(kPrintDebugMessagesKey, printDebugMessages);
	settings.AddInt32(kMinMaxAutoResetTimeKey, minMaxAutoResetTime);
	// Entries under one key are numbered in the order they are added, so the records must be added
	// from first to last for _Load to match them up.
	for (const TemperatureSettings& record : temperature) {
		settings.AddString(kTemperatureLabelKey, record.label);
		settings.AddInt32(kTemperaturePositionKey, record.position);
		settings.AddInt32(kTempWarnLevelKey, static_cast<int32>(record.warnLevel));
		settings.AddInt32(kTempDangerLevelKey, static_cast<int32>(record.dangerLevel));
		settings.AddBool(kTempShowExtPrecisionKey, record.showExtPrecision);
	}
	for (const FanSettings& record : fan) {
		settings.AddString(kFanLabelKey, record.label);
		settings.AddInt32(kFanPositionKey, record.position);
		settings.AddInt32(kFanDivisorKey, record.divisor);
		settings.AddDouble(kFanDisplayModifierKey, record.displayModifier);
	}
	add_color(&settings, kColorNormalKey, colorNormal);
	add_color(&settings, kColorWarnKey, colorWarn);
	add_color(&settings, kColorDangerKey, colorDanger);

	ssize_t size = settings.FlattenedSize();
	// A size of zero or less must not reach the vector: a negative one would convert to a huge
	// length. Flattening into memory first lets the file receive the complete message in a single
	// commit.
	std::vector<char> flattened(size > 0 ? size : 0);
	status_t status = size > 0 ? settings.Flatten(flattened.data(), size) : B_ERROR;
	// Commits only a message that flattened fully; a failure of either step ends in the same
	// printed line, as a destructor has no caller to report to.
	if (status == B_OK)
		status = file.Commit(flattened.data(), flattened.size());
	if (status != B_OK)
		puts(kWriteErrorLine);
}
