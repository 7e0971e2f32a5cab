// The replicant's settings: defaults, overlaid by the settings file when
// constructed, written back to it when destroyed.
#ifndef PREFS_H
#define PREFS_H

#include <GraphicsDefs.h>
#include <String.h>
#include <SupportDefs.h>

// Where a temperature or fan is shown. Only temperatures are ever drawn in
// the Deskbar.
enum tSensorPosition { SP_Deskbar = 0, SP_Popup = 1, SP_Hidden = 2, SP_DeskbarAndPopup = 3 };

struct TemperatureSettings
{
	BString label;
	int32 position;
	// Whole degrees; compared with the temperature as unsigned numbers.
	uint32 warnLevel;
	uint32 dangerLevel;
	bool showExtPrecision;
};

struct FanSettings
{
	BString label;
	int32 position;
	// Divisor code: the divisor is 2 raised to it.
	int32 divisor;
	double displayModifier;
};

class Prefs
{
public:
	static constexpr uint32 kTemperatureCount = 4;
	static constexpr uint32 kFanCount = 4;

	Prefs();
	~Prefs();

	// Each object saves when destroyed, so a copy would write the file twice.
	Prefs(const Prefs&) = delete;
	Prefs& operator=(const Prefs&) = delete;

	void SetDefaults();

	// Index-guarded access: an index above 3 reads the fallback values and
	// writing through it changes nothing.
	const char* TemperatureLabel(uint32 index) const;
	int32 TemperaturePosition(uint32 index) const;
	void SetTemperaturePosition(uint32 index, int32 position);
	uint32 TemperatureWarnLevel(uint32 index) const;
	void SetTemperatureWarnLevel(uint32 index, uint32 level);
	uint32 TemperatureDangerLevel(uint32 index) const;
	void SetTemperatureDangerLevel(uint32 index, uint32 level);
	bool TemperatureShowExtPrecision(uint32 index) const;
	void SetTemperatureShowExtPrecision(uint32 index, bool show);

	const char* FanLabel(uint32 index) const;
	int32 FanPosition(uint32 index) const;
	void SetFanPosition(uint32 index, int32 position);
	int32 FanDivisor(uint32 index) const;
	void SetFanDivisor(uint32 index, int32 divisor);
	double FanDisplayModifier(uint32 index) const;
	void SetFanDisplayModifier(uint32 index, double modifier);

	int32 sensorType;
	bool deskbarLocationOverride;
	int32 deskbarLocation;
	bool busArbitration;
	bool printDebugMessages;
	int32 minMaxAutoResetTime;
	TemperatureSettings temperature[kTemperatureCount];
	FanSettings fan[kFanCount];
	rgb_color colorNormal;
	rgb_color colorWarn;
	rgb_color colorDanger;

private:
	void _Load();
	void _Save() const;
};

#endif // PREFS_H
