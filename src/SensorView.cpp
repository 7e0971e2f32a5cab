#include "SensorView.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include <Alert.h>
#include <AppDefs.h>
#include <Archivable.h>
#include <Bitmap.h>
#include <Deskbar.h>
#include <File.h>
#include <Message.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <Resources.h>
#include <Roster.h>

#include "CommonConstants.h"
#include "MenuCommands.h"
#include "Popup.h"
#include "Sensor.h"
#include "SensorExternalVia82C686.h"
#include "SensorIT8705F.h"
#include "SensorLM78.h"
#include "SensorLM87.h"
#include "SensorW83697HF.h"
#include "SensorW83781D.h"
#include "SensorW83782D.h"

namespace {

const char* const kClassName = "SensorView";

// With debugging on, each constructor names itself.
const char* const kSizeConstructorLine = "SensorView constructor (2005.04.05)";
const char* const kArchiveConstructorLine = "SensorView(BMessage *)";

constexpr uint32 kViewResizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP;
constexpr uint32 kViewFlags = B_WILL_DRAW | B_PULSE_NEEDED;

template <typename Driver> Sensor* create_driver()
{
	return new Driver;
}

struct DriverEntry
{
	tSensorType type;
	Sensor* (*create)();
};

// The first row is the driver for every type not in the table.
constexpr DriverEntry kDrivers[] = {
    {ST_W83697HF, &create_driver<SensorW83697HF>},
    {ST_W83782D, &create_driver<SensorW83782D>},
    {ST_LM78, &create_driver<SensorLM78>},
    {ST_LM87, &create_driver<SensorLM87>},
    {ST_ExtVia82C686, &create_driver<SensorExtVia82C686>},
    {ST_IT8705F, &create_driver<SensorIT8705F>},
    {ST_W83781D, &create_driver<SensorW83781D>},
};

const DriverEntry& find_driver(tSensorType type)
{
	for (const DriverEntry& entry : kDrivers) {
		if (entry.type == type)
			return entry;
	}
	return kDrivers[0];
}

constexpr bigtime_t kMicrosecondsPerMinute = 60000000;

// Columns a temperature string takes in the Deskbar, and the blank columns
// between two strings: the two that end the degree sign's advance plus the
// two that Draw adds.
constexpr float kWholeDegreeWidth = 22;
constexpr float kOneDecimalWidth = 35;
constexpr float kStringGap = 4;
constexpr float kViewBottom = 16;
constexpr float kWidthWithoutDriver = 59;

struct Glyph
{
	const char* resourceName;
	float advance;
};

// Indexed by glyph number: the digits, the period and the degree sign.
constexpr Glyph kGlyphs[] = {
    {"Font15x7_0", 9}, {"Font15x7_1", 9}, {"Font15x7_2", 9},      {"Font15x7_3", 9},
    {"Font15x7_4", 9}, {"Font15x7_5", 9}, {"Font15x7_6", 9},      {"Font15x7_7", 9},
    {"Font15x7_8", 9}, {"Font15x7_9", 9}, {"Font15x7_Period", 4}, {"Font15x7_Degree", 6},
};
constexpr uint32 kGlyphCount = sizeof(kGlyphs) / sizeof(kGlyphs[0]);
constexpr uint32 kPeriodGlyph = 10;
constexpr uint32 kDegreeGlyph = 11;
constexpr float kSpaceAdvance = 2;
// The bottom of a string's rectangle below its top; edges are inclusive.
constexpr float kStringBottom = 15;

// The degree sign in UTF-8.
constexpr unsigned char kUtf8Lead = 0xC2;
constexpr unsigned char kDegreeTrail = 0xB0;

// Between two temperatures drawn in one cycle.
constexpr float kTemperatureSpacing = 2;
// Anything hotter shows as 99.9° or 100°: the display has two integer digits.
constexpr float kClampAbove = 99.0f;
constexpr float kClampedTemperature = 99.9f;
constexpr size_t kTemperatureTextSize = 12;
const char* const kOneDecimalFormat = "%04.1f\xC2\xB0";
const char* const kWholeDegreeFormat = "%02.0f\xC2\xB0";

constexpr rgb_color kOpaqueWhite = {255, 255, 255, 255};

const char* const kAboutTitle = "About Calidra";
const char* const kAboutButton = "OK";
const char* const kAboutText = "Calidra " CALIDRA_VERSION " Exp (" __DATE__ ")\n"
                               "\n"
                               "Copyright \xC2\xA9 2005\xE2\x80\x93"
                               "2026 the Calidra developers.\n"
                               "\n"
                               "Parts of Calidra grew from an earlier monitor of motherboard "
                               "sensors.";

// Which of the three digit colours each colour command sets.
struct ColorCommand
{
	uint32 what;
	rgb_color Prefs::*color;
};

constexpr ColorCommand kColorCommands[] = {
    {kMsgColorNormal, &Prefs::colorNormal},
    {kMsgColorWarn, &Prefs::colorWarn},
    {kMsgColorDanger, &Prefs::colorDanger},
};

status_t find_value(const BMessage* message, const char* field, int32* value)
{
	return message->FindInt32(field, value);
}

status_t find_value(const BMessage* message, const char* field, bool* value)
{
	return message->FindBool(field, value);
}

status_t find_value(const BMessage* message, const char* field, double* value)
{
	return message->FindDouble(field, value);
}

// The sensor index and the value of a command about one temperature or fan;
// false when either is missing or of another type. The index is taken as
// unsigned, so a negative one counts as past the last settings record.
template <typename Value>
bool find_indexed_value(const BMessage* message, const char* field, uint32* index, Value* value)
{
	int32 signedIndex;
	if (message->FindInt32(kFieldSensorIndex, &signedIndex) != B_OK ||
	    find_value(message, field, value) != B_OK)
		return false;
	*index = static_cast<uint32>(signedIndex);
	return true;
}

// The colour of an "RGBColor" item; false when there is none, or when it is
// too short to hold one.
bool find_color(const BMessage* message, rgb_color* color)
{
	const void* data = nullptr;
	ssize_t size = 0;
	if (message->FindData(kFieldColor, B_RGB_COLOR_TYPE, &data, &size) != B_OK ||
	    size < static_cast<ssize_t>(sizeof(rgb_color)))
		return false;
	memcpy(color, data, sizeof(rgb_color));
	return true;
}

// A temperature or fan belongs in the popup when placed there alone or
// together with the Deskbar.
bool belongs_in_popup(uint32 index, int32 position)
{
	return index < kPopupMaxRows && (position == SP_Popup || position == SP_DeskbarAndPopup);
}

// The speed times the fan's correction factor, truncated toward zero; a
// factor from an edited settings file that leaves the range of int32 stops
// at its ends.
int32 corrected_fan_speed(int32 speed, double factor)
{
	const double corrected = std::trunc(speed * factor);
	if (std::isnan(corrected))
		return 0;
	if (corrected <= std::numeric_limits<int32>::min())
		return std::numeric_limits<int32>::min();
	if (corrected >= std::numeric_limits<int32>::max())
		return std::numeric_limits<int32>::max();
	return static_cast<int32>(corrected);
}

} // namespace

struct SensorView::MessageHandler
{
	uint32 what;
	void (SensorView::*handle)(BMessage* message);
};

const SensorView::MessageHandler SensorView::kMessageHandlers[] = {
    {kMsgSensorType, &SensorView::_HandleSensorType},
    {kMsgTemperaturePosition, &SensorView::_HandleTemperaturePosition},
    {kMsgWarnLevel, &SensorView::_HandleWarnLevel},
    {kMsgDangerLevel, &SensorView::_HandleDangerLevel},
    {kMsgExtPrecision, &SensorView::_HandleExtPrecision},
    {kMsgFanPosition, &SensorView::_HandleFanPosition},
    {kMsgFanDivisor, &SensorView::_HandleFanDivisor},
    {kMsgFanDisplayModifier, &SensorView::_HandleFanDisplayModifier},
    {kMsgResetMinMax, &SensorView::_HandleResetMinMax},
    {kMsgAutoResetTime, &SensorView::_HandleAutoResetTime},
    {kMsgPrintDebug, &SensorView::_HandlePrintDebug},
    {kMsgBusArbitration, &SensorView::_HandleBusArbitration},
    {kMsgColorNormal, &SensorView::_HandleColor},
    {kMsgColorWarn, &SensorView::_HandleColor},
    {kMsgColorDanger, &SensorView::_HandleColor},
    {B_ABOUT_REQUESTED, &SensorView::_HandleAbout},
    {kMsgQuit, &SensorView::_HandleQuit},
    {kMsgPulse, &SensorView::_HandlePulse},
};

SensorView::SensorView(int32 width, int32 height)
    : BView(BRect(0, 0, width, height), kDeskbarItemName, kViewResizingMode, kViewFlags),
      mSensorSemaphore(-1), mSensor(nullptr), mLayoutChanged(false), mPulseRunner(nullptr),
      mOffscreenView(nullptr), mOffscreenBitmap(nullptr), mPopup(nullptr)
{
	_PrintDebug(kSizeConstructorLine);
	InitObject();
}

SensorView::SensorView(BMessage* archive)
    : BView(archive), mSensorSemaphore(-1), mSensor(nullptr), mLayoutChanged(false),
      mPulseRunner(nullptr), mOffscreenView(nullptr), mOffscreenBitmap(nullptr), mPopup(nullptr)
{
	_PrintDebug(kArchiveConstructorLine);
	InitObject();
}

SensorView::~SensorView()
{
	delete mPulseRunner;
	mPulseRunner = nullptr;

	_DeleteOffscreen();

	_ClosePopup();

	if (mSensor != nullptr) {
		_PrintDebug("Trying to acquire_sem");
		status_t status;
		do
			status = acquire_sem(mSensorSemaphore);
		while (status == B_INTERRUPTED);
		_PrintDebug("OK, deleting mSensor");
		delete mSensor;
		mSensor = nullptr;
		if (status == B_OK)
			release_sem(mSensorSemaphore);
	}

	if (mSensorSemaphore >= B_OK)
		delete_sem(mSensorSemaphore);

	for (auto& [index, bitmap] : mDigitBitmaps)
		delete bitmap;
	mDigitBitmaps.clear();
}

BArchivable* SensorView::Instantiate(BMessage* archive)
{
	if (!validate_instantiation(archive, kClassName))
		return nullptr;
	return new SensorView(archive);
}

status_t SensorView::Archive(BMessage* archive, bool deep) const
{
	const status_t status = BView::Archive(archive, deep);
	// Only the base's result counts: without these two hints the archive still restores the view.
	archive->AddString("add_on", kAppSignature);
	archive->AddRef("app_ref", &mAppRef);
	return status;
}

void SensorView::MessageReceived(BMessage* message)
{
	if (message->what != kMsgPulse)
		_PrintDebug("SensorView::MessageReceived");

	// A drop is a colour to choose a use for, whatever its code; it never
	// reaches the base class.
	if (message->WasDropped()) {
		_HandleDrop(message);
		return;
	}

	for (const MessageHandler& handler : kMessageHandlers) {
		if (handler.what == message->what) {
			(this->*handler.handle)(message);
			return;
		}
	}
	BView::MessageReceived(message);
}

void SensorView::AttachedToWindow()
{
	ChangeSensor(static_cast<tSensorType>(mPrefs.sensorType));
	// Without a semaphore no driver can be made: the view still takes the
	// size of an empty field.
	if (mSensor == nullptr)
		LayoutDisplay();

	if (_HasOffscreen() && mOffscreenBitmap->Lock()) {
		mOffscreenView->SetLowColor(Parent() != nullptr ? Parent()->LowColor() : LowColor());
		mOffscreenBitmap->Unlock();
	}

	mPulseRunner = new BMessageRunner(BMessenger(this), BMessage(kMsgPulse), kPulseInterval, -1);
}

void SensorView::DetachedFromWindow()
{
	// Nothing to release: the driver, runner and off-screen bitmap live until the destructor.
}

void SensorView::Draw(BRect)
{
	// Every repaint, the window's own included, is a whole cycle that reads the chip afresh.
	if (mLayoutChanged)
		_RelayoutDeskbar();

	if (mSensorSemaphore < B_OK) {
		_FillBackground();
		_CopyToScreen();
		return;
	}
	if (acquire_sem(mSensorSemaphore) != B_OK)
		return;

	if (mSensor != nullptr)
		mSensor->Update();
	_FillBackground();
	if (mSensor != nullptr)
		_DrawTemperatures();
	SendValuesToPopup();
	_CopyToScreen();

	release_sem(mSensorSemaphore);
}

void SensorView::MouseMoved(BPoint, uint32 transit, const BMessage*)
{
	// The popup opens on the entering transit and closes on the leaving
	// one; it does not follow the pointer in between.
	if (transit == B_ENTERED_VIEW)
		_OpenPopup();
	else if (transit == B_EXITED_VIEW)
		_ClosePopup();
}

void SensorView::ResizeTo(float width, float height)
{
	_DeleteOffscreen();

	const BRect bounds(0, 0, width, height);
	mOffscreenBitmap = new (std::nothrow) BBitmap(bounds, B_RGBA32, true, false);
	if (mOffscreenBitmap != nullptr && mOffscreenBitmap->InitCheck() != B_OK) {
		delete mOffscreenBitmap;
		mOffscreenBitmap = nullptr;
	}
	if (mOffscreenBitmap != nullptr) {
		mOffscreenView = new (std::nothrow) BView(bounds, "BackgroundView", B_FOLLOW_NONE, 0);
		if (mOffscreenView != nullptr && mOffscreenBitmap->Lock()) {
			mOffscreenBitmap->AddChild(mOffscreenView);
			mOffscreenBitmap->Unlock();
		}
	}

	BView::ResizeTo(width, height);
}

bigtime_t SensorView::MinMaxAutoResetInstant(int32 minutes, bigtime_t now)
{
	if (minutes <= 0)
		return 0;
	const bigtime_t when = minutes * kMicrosecondsPerMinute;
	return when > now ? when : 0;
}

void SensorView::InitObject()
{
	mSensor = nullptr;
	mSensorSemaphore = create_sem(1, "SensorSemaphore");
	if (mPrefs.printDebugMessages) {
		if (mSensorSemaphore < B_OK)
			printf("Result of create_sem: %" PRId32 "\n", mSensorSemaphore);
		else
			puts("Semaphore created OK.");
	}
	mLayoutChanged = false;
	mPopup = nullptr;
	mPulseRunner = nullptr;

	SetViewColor(B_TRANSPARENT_COLOR);

	mOffscreenBitmap = nullptr;
	mOffscreenView = nullptr;

	// Inside the Deskbar be_app is the Deskbar, so the view finds its own
	// executable by signature.
	if (be_roster->FindApp(kAppSignature, &mAppRef) != B_OK) {
		puts("FindApp() failed");
		return;
	}
	BFile file;
	if (file.SetTo(&mAppRef, B_READ_ONLY) != B_OK) {
		puts("Can't initialize file");
		return;
	}
	BResources* resources = new BResources;
	if (resources->SetTo(&file, false) != B_OK) {
		puts("Can't open resource file");
		delete resources;
		return;
	}
	if (mResources.AddResources(resources) != B_OK) {
		puts("Failed to add resources");
		return;
	}

	_LoadDigitBitmaps();
}

void SensorView::ChangeSensor(tSensorType type)
{
	if (acquire_sem(mSensorSemaphore) != B_OK)
		return;

	delete mSensor;
	const DriverEntry& driver = find_driver(type);
	mSensor = driver.create();
	mPrefs.sensorType = driver.type;

	mSensor->SetBusArbitration(mPrefs.busArbitration);
	mSensor->SetPrintDebug(mPrefs.printDebugMessages);

	for (uint32 fan = 0; fan < Prefs::kFanCount; fan++) {
		const int32 code = mPrefs.fan[fan].divisor;
		if (mPrefs.printDebugMessages)
			printf(" ChangeSensor: fan=%" PRIu32 ", divisor=%" PRId32 "\n", fan, code);
		mSensor->SetFanDivisor(fan, static_cast<uint8>(code));
	}

	const bigtime_t resetTime = MinMaxAutoResetInstant(mPrefs.minMaxAutoResetTime, system_time());
	if (resetTime > 0)
		mSensor->SetMinMaxAutoResetTime(resetTime);
	LayoutDisplay();

	release_sem(mSensorSemaphore);
}

void SensorView::LayoutDisplay()
{
	float width = 0;
	if (mSensor == nullptr) {
		width = kWidthWithoutDriver;
	} else {
		for (uint32 i = 0; i < mSensor->TemperatureCount(); i++) {
			if (!_IsShownInDeskbar(i))
				continue;
			if (width != 0)
				width += kStringGap;
			width += _ShowsDecimal(i) ? kOneDecimalWidth : kWholeDegreeWidth;
		}
	}
	ResizeTo(width, kViewBottom);
	mLayoutChanged = true;
}

BBitmap* SensorView::MakeDrawingBitmap(const BBitmap* source)
{
	if (source == nullptr)
		return nullptr;

	BBitmap* bitmap = new BBitmap(source->Bounds(), source->ColorSpace(), true, false);
	BView* view = new BView(source->Bounds(), "view", 0, 0);
	if (bitmap->Lock()) {
		bitmap->AddChild(view);
		view->DrawBitmap(source, BPoint(0, 0));
		bitmap->Unlock();
	} else {
		delete view;
	}
	return bitmap;
}

BPoint SensorView::DrawDigitString(BPoint where, unsigned char* string, rgb_color color)
{
	BRect area(where.x, where.y, where.x, where.y + kStringBottom);
	BPoint pen = where;
	if (!mOffscreenBitmap->Lock())
		return pen;

	const unsigned char* next = string;
	while (*next != 0) {
		const unsigned char byte = *next++;
		uint32 glyph;
		if (byte >= '0' && byte <= '9') {
			glyph = byte - '0';
		} else if (byte == '.') {
			glyph = kPeriodGlyph;
		} else if (byte == kUtf8Lead && *next == kDegreeTrail) {
			glyph = kDegreeGlyph;
			next++;
		} else {
			if (byte == kUtf8Lead)
				_PrintDebug("Can't print unrecognized UTF character.");
			else if (byte == ' ')
				pen.x += kSpaceAdvance;
			continue;
		}
		_DrawGlyph(glyph, pen);
		pen.x += kGlyphs[glyph].advance;
	}
	area.right = pen.x;

	// Every lit glyph pixel is opaque white now; the background has alpha 0
	// and never matches it.
	mOffscreenView->SetDrawingMode(B_OP_SELECT);
	mOffscreenView->SetHighColor(kOpaqueWhite);
	mOffscreenView->SetLowColor(color);
	mOffscreenView->FillRect(area, B_SOLID_HIGH);

	mOffscreenView->Sync();
	mOffscreenBitmap->Unlock();
	return pen;
}

rgb_color SensorView::GetTemperatureFontColor(float temperature, float warnLevel, float dangerLevel)
{
	if (temperature < warnLevel)
		return mPrefs.colorNormal;
	if (temperature < dangerLevel)
		return mPrefs.colorWarn;
	return mPrefs.colorDanger;
}

void SensorView::SendValuesToPopup()
{
	if (mPopup == nullptr || mSensor == nullptr)
		return;

	// The same selection as the labels the popup was opened with, so the
	// k-th row of each kind belongs to the k-th label.
	KalPopupSensorData values;
	for (uint32 i = 0; i < mSensor->TemperatureCount(); i++) {
		if (!belongs_in_popup(i, mPrefs.TemperaturePosition(i)))
			continue;
		const uint32 row = values.temperatureCount++;
		values.temperatureCurrent[row] = mSensor->Temperature(i);
		values.temperatureMin[row] = mSensor->TemperatureMin(i);
		values.temperatureMax[row] = mSensor->TemperatureMax(i);
	}
	for (uint32 j = 0; j < mSensor->FanCount(); j++) {
		if (!belongs_in_popup(j, mPrefs.FanPosition(j)))
			continue;
		const double factor = mPrefs.FanDisplayModifier(j);
		const uint32 row = values.fanCount++;
		values.fanCurrent[row] = corrected_fan_speed(mSensor->FanSpeed(j), factor);
		values.fanMin[row] = corrected_fan_speed(mSensor->FanSpeedMin(j), factor);
		values.fanMax[row] = corrected_fan_speed(mSensor->FanSpeedMax(j), factor);
	}

	// The calling thread may hold the lock already (while opening); it nests.
	if (mPopup->Lock()) {
		mPopup->UpdateValues(values);
		mPopup->Unlock();
	}
}

void SensorView::_OpenPopup()
{
	// The transits are expected to alternate; an entry without the exit
	// before it starts from a fresh popup.
	_ClosePopup();

	// Only what the driver has: without a driver nothing is selected.
	KalPopupLabelData labels;
	const uint32 temperatures = mSensor != nullptr ? mSensor->TemperatureCount() : 0;
	for (uint32 i = 0; i < temperatures; i++) {
		if (belongs_in_popup(i, mPrefs.TemperaturePosition(i)))
			labels.temperatureLabels[labels.temperatureCount++] = mPrefs.TemperatureLabel(i);
	}
	const uint32 fans = mSensor != nullptr ? mSensor->FanCount() : 0;
	for (uint32 j = 0; j < fans; j++) {
		if (belongs_in_popup(j, mPrefs.FanPosition(j)))
			labels.fanLabels[labels.fanCount++] = mPrefs.FanLabel(j);
	}
	if (labels.temperatureCount == 0 && labels.fanCount == 0)
		return;

	// The popup places and shows itself beside the Deskbar.
	mPopup = new KalPopup(BPoint(0, 0), labels);
	if (mPopup->Lock()) {
		SendValuesToPopup();
		mPopup->Unlock();
	}
}

void SensorView::_ClosePopup()
{
	if (mPopup == nullptr)
		return;
	// Quit deletes the window; there is no lock to give back afterwards.
	if (mPopup->Lock())
		mPopup->Quit();
	mPopup = nullptr;
}

void SensorView::_PrintDebug(const char* line) const
{
	if (mPrefs.printDebugMessages)
		puts(line);
}

void SensorView::_LoadDigitBitmaps()
{
	for (uint32 index = 0; index < kGlyphCount; index++)
		mDigitBitmaps[index] =
		    MakeDrawingBitmap(mResources.FindBitmap(kGlyphs[index].resourceName));

	if (mPrefs.printDebugMessages)
		_PrintDigitBitmaps();
}

void SensorView::_PrintDigitBitmaps() const
{
	for (uint32 index = 0; index < kGlyphCount; index++) {
		const auto found = mDigitBitmaps.find(index);
		const BBitmap* bitmap = found != mDigitBitmaps.end() ? found->second : nullptr;
		if (bitmap == nullptr)
			printf("Couldn't load bitmap #%" PRIu32 "\n", index);
		else
			printf("mDigitBitmaps[%" PRIu32 "] = %p\n", index, static_cast<const void*>(bitmap));
	}
}

void SensorView::_DeleteOffscreen()
{
	if (mOffscreenBitmap == nullptr)
		return;
	if (mOffscreenView != nullptr) {
		mOffscreenBitmap->Lock();
		mOffscreenBitmap->RemoveChild(mOffscreenView);
		delete mOffscreenView;
		mOffscreenView = nullptr;
		mOffscreenBitmap->Unlock();
	}
	delete mOffscreenBitmap;
	mOffscreenBitmap = nullptr;
}

bool SensorView::_HasOffscreen() const
{
	return mOffscreenBitmap != nullptr && mOffscreenView != nullptr;
}

bool SensorView::_IsShownInDeskbar(uint32 index) const
{
	const int32 position = mPrefs.TemperaturePosition(index);
	return position == SP_Deskbar || position == SP_DeskbarAndPopup;
}

bool SensorView::_ShowsDecimal(uint32 index) const
{
	return mSensor->TemperaturePrecision(index) == 1 && mPrefs.TemperatureShowExtPrecision(index);
}

// The Deskbar does not arrange its items again when one changes its size;
// setting its location anew makes it do so.
void SensorView::_RelayoutDeskbar()
{
	BDeskbar deskbar;
	bool expanded = false;
	const deskbar_location location = deskbar.Location(&expanded);
	deskbar.SetLocation(location, expanded);
	mLayoutChanged = false;
}

void SensorView::_FillBackground()
{
	if (!_HasOffscreen() || !mOffscreenBitmap->Lock())
		return;
	mOffscreenView->SetDrawingMode(B_OP_COPY);
	rgb_color background = Parent() != nullptr ? Parent()->ViewColor() : ViewColor();
	background.alpha = 0;
	mOffscreenView->SetLowColor(background);
	mOffscreenView->FillRect(mOffscreenView->Bounds(), B_SOLID_LOW);
	mOffscreenBitmap->Unlock();
}

void SensorView::_DrawTemperatures()
{
	if (!_HasOffscreen())
		return;

	BPoint pen(0, 0);
	bool first = true;
	for (uint32 i = 0; i < mSensor->TemperatureCount(); i++) {
		float temperature = mSensor->Temperature(i);
		if (!_IsShownInDeskbar(i))
			continue;
		if (!first)
			pen.x += kTemperatureSpacing;
		first = false;

		const rgb_color color =
		    GetTemperatureFontColor(temperature, static_cast<float>(mPrefs.TemperatureWarnLevel(i)),
		                            static_cast<float>(mPrefs.TemperatureDangerLevel(i)));
		if (temperature > kClampAbove)
			temperature = kClampedTemperature;

		char text[kTemperatureTextSize];
		snprintf(text, sizeof(text), _ShowsDecimal(i) ? kOneDecimalFormat : kWholeDegreeFormat,
		         static_cast<double>(temperature));
		pen = DrawDigitString(pen, reinterpret_cast<unsigned char*>(text), color);
	}
}

void SensorView::_DrawGlyph(uint32 index, BPoint where)
{
	const auto found = mDigitBitmaps.find(index);
	if (found == mDigitBitmaps.end() || found->second == nullptr)
		return;
	mOffscreenView->SetDrawingMode(B_OP_ALPHA);
	mOffscreenView->SetBlendingMode(B_PIXEL_ALPHA, B_ALPHA_COMPOSITE);
	mOffscreenView->DrawBitmap(found->second, where);
}

void SensorView::_CopyToScreen()
{
	if (mOffscreenBitmap != nullptr)
		DrawBitmap(mOffscreenBitmap, BPoint(0, 0));
	SetDrawingMode(B_OP_COPY);
	SetHighColor(kOpaqueWhite);
}

void SensorView::_HandlePulse(BMessage*)
{
	// At once, not Invalidate(): the tick must read the chip even when nothing asks for an update.
	Draw(Bounds());
}

void SensorView::_HandleSensorType(BMessage* message)
{
	int32 type;
	if (message->FindInt32(kFieldSensorType, &type) != B_OK)
		return;
	const bool popupOpen = mPopup != nullptr;
	_ClosePopup();
	ChangeSensor(static_cast<tSensorType>(type));
	Draw(Bounds());
	// Another driver may have other temperatures and fans.
	if (popupOpen)
		_OpenPopup();
}

void SensorView::_HandleTemperaturePosition(BMessage* message)
{
	uint32 index;
	int32 position;
	if (find_indexed_value(message, kFieldSensorPosition, &index, &position)) {
		if (mPrefs.printDebugMessages) {
			printf("Changing position of temp sensor %" PRId32 " to %" PRId32 "\n",
			       static_cast<int32>(index), position);
		}
		mPrefs.SetTemperaturePosition(index, position);
	}
	_ApplyPositions();
}

void SensorView::_HandleWarnLevel(BMessage* message)
{
	uint32 index;
	int32 level;
	if (find_indexed_value(message, kFieldWarnLevel, &index, &level))
		mPrefs.SetTemperatureWarnLevel(index, static_cast<uint32>(level));
	Draw(Bounds());
}

void SensorView::_HandleDangerLevel(BMessage* message)
{
	uint32 index;
	int32 level;
	if (find_indexed_value(message, kFieldDangerLevel, &index, &level))
		mPrefs.SetTemperatureDangerLevel(index, static_cast<uint32>(level));
	Draw(Bounds());
}

void SensorView::_HandleExtPrecision(BMessage* message)
{
	uint32 index;
	bool show;
	if (find_indexed_value(message, kFieldExtPrecision, &index, &show))
		mPrefs.SetTemperatureShowExtPrecision(index, show);
	LayoutDisplay();
	Invalidate();
}

void SensorView::_HandleFanPosition(BMessage* message)
{
	uint32 index;
	int32 position;
	if (find_indexed_value(message, kFieldSensorPosition, &index, &position))
		mPrefs.SetFanPosition(index, position);
	_ApplyPositions();
}

void SensorView::_HandleFanDivisor(BMessage* message)
{
	_PrintDebug("Calidra::MessageReceived - Set Fan Divisor");
	uint32 index;
	int32 code;
	if (find_indexed_value(message, kFieldFanDivisor, &index, &code)) {
		mPrefs.SetFanDivisor(index, code);
		// The driver ignores a fan it lacks; it reads the chip again so the
		// new divisor shows at once.
		if (mSensor != nullptr) {
			mSensor->SetFanDivisor(index, static_cast<uint8>(code));
			mSensor->Update();
		}
	}
	Invalidate();
}

void SensorView::_HandleFanDisplayModifier(BMessage* message)
{
	uint32 index;
	double factor;
	if (find_indexed_value(message, kFieldFanDisplayModifier, &index, &factor))
		mPrefs.SetFanDisplayModifier(index, factor);
	Invalidate();
}

void SensorView::_HandleResetMinMax(BMessage*)
{
	if (mSensor != nullptr)
		mSensor->ResetMinMax();
}

void SensorView::_HandleAutoResetTime(BMessage* message)
{
	int32 minutes;
	if (message->FindInt32(kFieldAutoResetTime, &minutes) != B_OK)
		return;
	// Taken up by the next driver that ChangeSensor makes.
	mPrefs.minMaxAutoResetTime = std::max<int32>(minutes, 0);
}

void SensorView::_HandlePrintDebug(BMessage*)
{
	mPrefs.printDebugMessages = !mPrefs.printDebugMessages;
	if (mSensor != nullptr)
		mSensor->SetPrintDebug(mPrefs.printDebugMessages);
}

void SensorView::_HandleBusArbitration(BMessage*)
{
	mPrefs.busArbitration = !mPrefs.busArbitration;
	if (mSensor != nullptr)
		mSensor->SetBusArbitration(mPrefs.busArbitration);
}

void SensorView::_HandleColor(BMessage* message)
{
	rgb_color color;
	if (!find_color(message, &color))
		return;
	for (const ColorCommand& command : kColorCommands) {
		if (command.what == message->what)
			mPrefs.*command.color = color;
	}
	Draw(Bounds());
}

void SensorView::_HandleAbout(BMessage*)
{
	_ShowAbout();
}

void SensorView::_HandleQuit(BMessage*)
{
	// Removing the item destroys this view once this message is handled:
	// nothing of it may be touched after the call.
	BDeskbar deskbar;
	deskbar.RemoveItem(kDeskbarItemName);
}

void SensorView::_HandleDrop(BMessage* message)
{
	rgb_color color;
	if (!find_color(message, &color))
		return;
	_ShowColorMenu(color, message->DropPoint());
}

void SensorView::_ShowAbout()
{
	// Go without an invoker returns at once; the alert deletes itself when
	// dismissed.
	BAlert* alert = new BAlert(kAboutTitle, kAboutText, kAboutButton, nullptr, nullptr,
	                           B_WIDTH_AS_USUAL, B_INFO_ALERT);
	alert->Go(nullptr);
}

void SensorView::_ApplyPositions()
{
	// The popup's rows were chosen by the old positions; it opens again
	// with the new ones once the view has its new size.
	const bool popupOpen = mPopup != nullptr;
	_ClosePopup();
	LayoutDisplay();
	Draw(Bounds());
	if (popupOpen)
		_OpenPopup();
}
