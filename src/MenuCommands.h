// The commands the tray view's context menu and colour menu send to it, and
// the names of their fields.
#ifndef MENU_COMMANDS_H
#define MENU_COMMANDS_H

#include <SupportDefs.h>

// Each code packs four characters into a uint32, so it must stay unique among the messages the
// same view receives. Sender and receiver both have to be built with the same value.
constexpr uint32 kMsgSensorType = 'styp';
constexpr uint32 kMsgTemperaturePosition = 'tmpp';
constexpr uint32 kMsgWarnLevel = 'tmpw';
constexpr uint32 kMsgDangerLevel = 'tmpd';
constexpr uint32 kMsgExtPrecision = 'tmpx';
constexpr uint32 kMsgFanPosition = 'fanp';
constexpr uint32 kMsgFanDivisor = 'fdiv';
constexpr uint32 kMsgFanDisplayModifier = 'fand';
constexpr uint32 kMsgResetMinMax = 'mmrs';
constexpr uint32 kMsgAutoResetTime = 'mmar';
constexpr uint32 kMsgPrintDebug = 'prdm';
constexpr uint32 kMsgBusArbitration = 'tarb';
constexpr uint32 kMsgColorNormal = 'scln';
constexpr uint32 kMsgColorWarn = 'sclw';
constexpr uint32 kMsgColorDanger = 'scld';
// An ordinary command of this set, separate from the system's B_QUIT_REQUESTED.
constexpr uint32 kMsgQuit = 'quit';

// Message fields are looked up by these exact strings, and a misspelt name fails only at run time,
// so both sides use the constants instead of literals.
constexpr const char* kFieldSensorType = "SensorType";
constexpr const char* kFieldSensorIndex = "SensorIndex";
constexpr const char* kFieldSensorPosition = "SensorPosition";
constexpr const char* kFieldWarnLevel = "TempWarnLevel";
constexpr const char* kFieldDangerLevel = "TempDangerLevel";
constexpr const char* kFieldExtPrecision = "TempShowExtPrecision";
constexpr const char* kFieldFanDivisor = "FanDivisor";
constexpr const char* kFieldFanDisplayModifier = "FanDisplayModifier";
constexpr const char* kFieldAutoResetTime = "MinMaxAutoResetTime";
constexpr const char* kFieldColor = "RGBColor";

#endif // MENU_COMMANDS_H
