// The tray view's menus: the context menu a secondary click opens, built
// afresh from the settings and the driver each time, and the menu that asks
// what a dropped colour is for.
#include "SensorView.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include <AppDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <Screen.h>
#include <Window.h>

#include "MenuCommands.h"
#include "Sensor.h"

namespace {

const char* const kColorMenuName = "Color Select Menu";
const char* const kMainMenuName = "CalidraMenu";

struct DriverMenuEntry
{
	const char* label;
	tSensorType type;
};

// The "Sensor Driver" items, top to bottom.
constexpr DriverMenuEntry kDriverMenu[] = {
    {"W83697HF", ST_W83697HF},
    {"W83781D", ST_W83781D},
    {"W83782D", ST_W83782D},
    {"LM78", ST_LM78},
    {"LM87", ST_LM87},
    {"IT8705F", ST_IT8705F},
    {"External Via82C686 (/dev/misc/Via686)", ST_ExtVia82C686},
};

struct PositionEntry
{
	const char* label;
	tSensorPosition position;
};

constexpr PositionEntry kTemperaturePositions[] = {
    {"Deskbar", SP_Deskbar},
    {"Popup", SP_Popup},
    {"Deskbar + Popup", SP_DeskbarAndPopup},
    {"Hidden", SP_Hidden},
};

// Fans are never drawn in the Deskbar.
constexpr PositionEntry kFanPositions[] = {
    {"Popup", SP_Popup},
    {"Hidden", SP_Hidden},
};

struct AutoResetEntry
{
	int32 minutes;
	const char* label;
};

constexpr AutoResetEntry kAutoResetTimes[] = {
    {0, "Never"},       {1, "1 minute"},    {3, "3 minutes"},   {5, "5 minutes"},
    {10, "10 minutes"}, {15, "15 minutes"}, {20, "20 minutes"}, {30, "30 minutes"},
};

// Indexed by divisor code: the lowest speed each divisor still measures.
constexpr const char* kFanRPMTexts[] = {
    "(min. RPM: 5314)", "(min. RPM: 2647)", "(min. RPM: 1328)", "(min. RPM: 664)",
    "(min. RPM: 332)",  "(min. RPM: 166)",  "(min. RPM: 83)",   "(min. RPM: 42)",
};
constexpr int32 kFanRPMTextCount = sizeof(kFanRPMTexts) / sizeof(kFanRPMTexts[0]);
const char* const kFanRPMNoData = "(no data)";
// Past this code 2 to its power leaves the label's number.
constexpr int32 kLargestLabelledDivisorCode = 62;

struct CorrectionEntry
{
	const char* label;
	double factor;
};

constexpr CorrectionEntry kCorrectionFactors[] = {
    {"/ 8", 0.125}, {"/ 4", 0.25}, {"/ 2", 0.5}, {"x 1", 1.0},
    {"x 2", 2.0},   {"x 4", 4.0},  {"x 8", 8.0}, {"x 16", 16.0},
};

// The thresholds offered: the steps of five over the whole range, and every
// degree near the current level.
constexpr int64 kThresholdLowest = 30;
constexpr int64 kThresholdHighest = 70;
constexpr int64 kThresholdStep = 5;
constexpr int64 kThresholdNear = 3;

// The level is unsigned: its distance is taken in a type that holds every
// level and every offered value.
bool is_threshold_choice(int64 value, uint32 level)
{
	const int64 distance = value - static_cast<int64>(level);
	return value % kThresholdStep == 0 ||
	       (distance >= -kThresholdNear && distance <= kThresholdNear);
}

constexpr size_t kMenuLabelSize = 64;

BMessage* indexed_message(uint32 what, uint32 index)
{
	BMessage* message = new BMessage(what);
	message->AddInt32(kFieldSensorIndex, static_cast<int32>(index));
	return message;
}

BMenuItem* marked_item(const char* label, BMessage* message, bool marked)
{
	BMenuItem* item = new BMenuItem(label, message);
	item->SetMarked(marked);
	return item;
}

template <size_t Count>
BMenu* make_position_menu(const PositionEntry (&positions)[Count], uint32 what, uint32 index,
                          int32 current)
{
	BMenu* menu = new BMenu("Position");
	for (const PositionEntry& entry : positions) {
		BMessage* message = indexed_message(what, index);
		message->AddInt32(kFieldSensorPosition, entry.position);
		menu->AddItem(marked_item(entry.label, message, entry.position == current));
	}
	return menu;
}

BMenu* make_threshold_menu(const char* title, uint32 what, const char* field, uint32 index,
                           uint32 level)
{
	BMenu* menu = new BMenu(title);
	for (int64 value = kThresholdLowest; value <= kThresholdHighest; value++) {
		if (!is_threshold_choice(value, level))
			continue;
		char label[kMenuLabelSize];
		snprintf(label, sizeof(label), "%" PRId64 "\xC2\xB0", value);
		BMessage* message = indexed_message(what, index);
		message->AddInt32(field, static_cast<int32>(value));
		menu->AddItem(marked_item(label, message, value == static_cast<int64>(level)));
	}
	return menu;
}

BMenu* make_correction_menu(uint32 index, double current)
{
	BMenu* menu = new BMenu("Correction Factor");
	for (const CorrectionEntry& entry : kCorrectionFactors) {
		BMessage* message = indexed_message(kMsgFanDisplayModifier, index);
		message->AddDouble(kFieldFanDisplayModifier, entry.factor);
		menu->AddItem(marked_item(entry.label, message, entry.factor == current));
	}
	return menu;
}

BMenu* make_min_max_menu(int32 autoResetTime)
{
	BMenu* menu = new BMenu("Min./Max. Values");
	menu->AddItem(new BMenuItem("Reset Now", new BMessage(kMsgResetMinMax)));

	BMenu* autoReset = new BMenu("Auto-Reset after Startup");
	for (const AutoResetEntry& entry : kAutoResetTimes) {
		BMessage* message = new BMessage(kMsgAutoResetTime);
		message->AddInt32(kFieldAutoResetTime, entry.minutes);
		autoReset->AddItem(marked_item(entry.label, message, entry.minutes == autoResetTime));
	}
	menu->AddItem(autoReset);
	return menu;
}

BMenu* make_misc_menu(bool printDebugMessages, bool busArbitration)
{
	BMenu* menu = new BMenu("Misc. Options");
	menu->AddItem(
	    marked_item("Print Debug Messages", new BMessage(kMsgPrintDebug), printDebugMessages));
	menu->AddItem(
	    marked_item("Use Bus Arbitration", new BMessage(kMsgBusArbitration), busArbitration));
	return menu;
}

// "<divisor>    <lowest speed it measures>" for a divisor code.
BString fan_divisor_label(int32 code)
{
	BString label;
	if (code >= 0 && code <= kLargestLabelledDivisorCode)
		label << (int64(1) << code);
	else
		label << "?";
	label << "    " << SensorView::GetFanRPMStringForDivisor(code);
	return label;
}

// Every level targets the view: a menu sets the target of its own items
// only, and an item without one would send to the menu's window.
void target_all_items(BMenu* menu, BHandler* target)
{
	menu->SetTargetForItems(target);
	for (int32 i = 0; i < menu->CountItems(); i++) {
		if (BMenu* submenu = menu->ItemAt(i)->Submenu())
			target_all_items(submenu, target);
	}
}

} // namespace

void SensorView::MouseDown(BPoint where)
{
	// The buttons the press came with: on a busy tray a quick click's
	// release already waits behind it, and asking now would find none down.
	int32 buttons = 0;
	const BMessage* press = Window()->CurrentMessage();
	if (press == nullptr || press->FindInt32("buttons", &buttons) != B_OK)
		return;
	// The secondary button alone: a chord opens nothing.
	if (static_cast<uint32>(buttons) != B_SECONDARY_MOUSE_BUTTON)
		return;
	ConvertToScreen(&where);

	BPopUpMenu* menu = MakeMainMenu();
	menu->SetAsyncAutoDestruct(true);
	menu->Go(where, true, false, ConvertToScreen(Bounds()), true);
}

BPopUpMenu* SensorView::MakeMainMenu()
{
	BPopUpMenu* menu = new BPopUpMenu(kMainMenuName, false, true);

	BMenu* sensorSettings = new BMenu("Sensor Settings");
	sensorSettings->AddItem(MakeSensorSelectMenu());
	sensorSettings->AddSeparatorItem();
	const uint32 temperatures = mSensor != nullptr ? mSensor->TemperatureCount() : 0;
	for (uint32 i = 0; i < temperatures; i++)
		sensorSettings->AddItem(MakeTempSettingsMenu(i));
	sensorSettings->AddSeparatorItem();
	const uint32 fans = mSensor != nullptr ? mSensor->FanCount() : 0;
	for (uint32 i = 0; i < fans; i++)
		sensorSettings->AddItem(MakeFanSettingsMenu(i));

	menu->AddItem(sensorSettings);
	menu->AddSeparatorItem();
	menu->AddItem(make_min_max_menu(mPrefs.minMaxAutoResetTime));
	menu->AddSeparatorItem();
	menu->AddItem(make_misc_menu(mPrefs.printDebugMessages, mPrefs.busArbitration));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("About\xE2\x80\xA6", new BMessage(B_ABOUT_REQUESTED)));
	menu->AddSeparatorItem();
	menu->AddItem(new BMenuItem("Quit", new BMessage(kMsgQuit)));

	target_all_items(menu, this);
	return menu;
}

BMenu* SensorView::MakeSensorSelectMenu()
{
	BMenu* menu = new BMenu("Sensor Driver");
	menu->SetRadioMode(true);
	for (const DriverMenuEntry& entry : kDriverMenu) {
		BMessage* message = new BMessage(kMsgSensorType);
		message->AddInt32(kFieldSensorType, entry.type);
		menu->AddItem(marked_item(entry.label, message, entry.type == mPrefs.sensorType));
	}
	return menu;
}

BMenu* SensorView::MakeTempSettingsMenu(uint32 index)
{
	char title[kMenuLabelSize];
	snprintf(title, sizeof(title), "Temperature %" PRIu32, index + 1);
	BMenu* menu = new BMenu(title);

	menu->AddItem(make_position_menu(kTemperaturePositions, kMsgTemperaturePosition, index,
	                                 mPrefs.TemperaturePosition(index)));
	menu->AddItem(make_threshold_menu("Warn Threshold", kMsgWarnLevel, kFieldWarnLevel, index,
	                                  mPrefs.TemperatureWarnLevel(index)));
	menu->AddItem(make_threshold_menu("Danger Threshold", kMsgDangerLevel, kFieldDangerLevel, index,
	                                  mPrefs.TemperatureDangerLevel(index)));

	if (mSensor->TemperaturePrecision(index) == 1) {
		// Sends the opposite of the flag: choosing the item toggles it.
		const bool shown = mPrefs.TemperatureShowExtPrecision(index);
		BMessage* message = indexed_message(kMsgExtPrecision, index);
		message->AddBool(kFieldExtPrecision, !shown);
		menu->AddItem(marked_item("Show 0.1\xC2\xB0 Precision in Deskbar", message, shown));
	}
	return menu;
}

BMenu* SensorView::MakeFanSettingsMenu(uint32 index)
{
	char title[kMenuLabelSize];
	snprintf(title, sizeof(title), "Fan %" PRIu32, index + 1);
	BMenu* menu = new BMenu(title);

	menu->AddItem(
	    make_position_menu(kFanPositions, kMsgFanPosition, index, mPrefs.FanPosition(index)));

	BMenu* divisors = new BMenu("Fan Divisor");
	const int32 current = mSensor->FanDivisor(index);
	if (mSensor->IsFanDivisorSettable(index)) {
		const int32 largest = std::min(mSensor->FanDivisorMax(index), kLargestLabelledDivisorCode);
		for (int32 code = 0; code <= largest; code++) {
			BMessage* message = indexed_message(kMsgFanDivisor, index);
			message->AddInt32(kFieldFanDivisor, code);
			divisors->AddItem(
			    marked_item(fan_divisor_label(code).String(), message, code == current));
		}
	} else {
		// Shows the divisor the chip uses; it cannot be chosen.
		BMenuItem* item = new BMenuItem(fan_divisor_label(current).String(), nullptr);
		item->SetEnabled(false);
		divisors->AddItem(item);
	}
	menu->AddItem(divisors);

	menu->AddItem(make_correction_menu(index, mPrefs.FanDisplayModifier(index)));
	return menu;
}

const char* SensorView::GetFanRPMStringForDivisor(int32 code)
{
	if (code < 0 || code >= kFanRPMTextCount)
		return kFanRPMNoData;
	return kFanRPMTexts[code];
}

void SensorView::_ShowColorMenu(const rgb_color& color, BPoint where)
{
	BMessage normal(kMsgColorNormal);
	normal.AddData(kFieldColor, B_RGB_COLOR_TYPE, &color, sizeof(color), true, 1);
	BMessage warn(normal);
	warn.what = kMsgColorWarn;
	BMessage danger(normal);
	danger.what = kMsgColorDanger;

	BPopUpMenu* menu = new BPopUpMenu(kColorMenuName, false, true);
	menu->AddItem(new BMenuItem("Normal Color", new BMessage(normal)));
	menu->AddItem(new BMenuItem("Warning Color", new BMessage(warn)));
	menu->AddItem(new BMenuItem("Danger Color", new BMessage(danger)));
	menu->SetTargetForItems(this);

	// The drop point is in screen coordinates already; a point off the
	// screen (a drop at its very edge, a made-up message) is moved onto it.
	const BRect screen = BScreen(Window()).Frame();
	where.x = std::clamp(where.x, screen.left, screen.right);
	where.y = std::clamp(where.y, screen.top, screen.bottom);

	// The menu runs in a thread of its own and deletes itself there when it
	// closes.
	menu->SetAsyncAutoDestruct(true);
	menu->Go(where, true, true, true);
}
