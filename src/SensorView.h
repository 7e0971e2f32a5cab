// The Deskbar item: owns the settings and the chip driver, reads the chip on
// every tick and shows the temperatures placed in the Deskbar as LED digits.
#ifndef SENSOR_VIEW_H
#define SENSOR_VIEW_H

#include <Entry.h>
#include <OS.h>
#include <ResourceSet.h>
#include <View.h>

#include <map>

#include "Prefs.h"
#include "Sensor.h"

class BBitmap;
class BMessage;
class BMenu;
class BMessageRunner;
class BPopUpMenu;
class KalPopup;

class SensorView : public BView
{
public:
	SensorView(int32 width, int32 height);
	SensorView(BMessage* archive);
	virtual ~SensorView();

	static BArchivable* Instantiate(BMessage* archive);
	virtual status_t Archive(BMessage* archive, bool deep = true) const;

	virtual void MessageReceived(BMessage* message);
	virtual void AttachedToWindow();
	virtual void DetachedFromWindow();
	virtual void Draw(BRect updateRect);
	// A click of the secondary button alone opens the context menu.
	virtual void MouseDown(BPoint where);
	// Opens the popup when the pointer enters the view, closes it when the
	// pointer leaves.
	virtual void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage);

	// Resizes the off-screen buffer together with the view; hides the
	// base's non-virtual ResizeTo.
	virtual void ResizeTo(float width, float height);

	// The uptime at which a driver made at uptime `now` resets its minima and
	// maxima when the settings ask for it `minutes` after boot; 0 when that
	// moment is not in the future (or no reset is asked for).
	static bigtime_t MinMaxAutoResetInstant(int32 minutes, bigtime_t now);

	// The lowest speed a fan divisor code still measures, as menu text.
	static const char* GetFanRPMStringForDivisor(int32 code);

private:
	struct MessageHandler;
	static const MessageHandler kMessageHandlers[];

	void InitObject();
	// Any number is accepted: a stored or sent type outside the known
	// drivers selects the default driver.
	void ChangeSensor(tSensorType type);
	void LayoutDisplay();

	BBitmap* MakeDrawingBitmap(const BBitmap* source);
	BPoint DrawDigitString(BPoint where, unsigned char* string, rgb_color color);
	rgb_color GetTemperatureFontColor(float temperature, float warnLevel, float dangerLevel);

	BPopUpMenu* MakeMainMenu();
	BMenu* MakeSensorSelectMenu();
	BMenu* MakeTempSettingsMenu(uint32 index);
	BMenu* MakeFanSettingsMenu(uint32 index);

	void SendValuesToPopup();
	void _OpenPopup();
	void _ClosePopup();

	void _PrintDebug(const char* line) const;
	void _LoadDigitBitmaps();
	void _PrintDigitBitmaps() const;
	void _DeleteOffscreen();
	bool _HasOffscreen() const;
	bool _IsShownInDeskbar(uint32 index) const;
	bool _ShowsDecimal(uint32 index) const;
	void _RelayoutDeskbar();
	void _FillBackground();
	void _DrawTemperatures();
	void _DrawGlyph(uint32 index, BPoint where);
	void _CopyToScreen();
	void _HandlePulse(BMessage* message);
	void _HandleSensorType(BMessage* message);
	void _HandleTemperaturePosition(BMessage* message);
	void _HandleWarnLevel(BMessage* message);
	void _HandleDangerLevel(BMessage* message);
	void _HandleExtPrecision(BMessage* message);
	void _HandleFanPosition(BMessage* message);
	void _HandleFanDivisor(BMessage* message);
	void _HandleFanDisplayModifier(BMessage* message);
	void _HandleResetMinMax(BMessage* message);
	void _HandleAutoResetTime(BMessage* message);
	void _HandlePrintDebug(BMessage* message);
	void _HandleBusArbitration(BMessage* message);
	void _HandleColor(BMessage* message);
	void _HandleAbout(BMessage* message);
	void _HandleQuit(BMessage* message);
	void _HandleDrop(BMessage* message);
	void _ShowAbout();
	void _ShowColorMenu(const rgb_color& color, BPoint where);
	// After a change of which temperatures and fans the popup lists: lays
	// the view out, draws, and gives an open popup the new rows.
	void _ApplyPositions();

	sem_id mSensorSemaphore;
	Sensor* mSensor;
	bool mLayoutChanged;
	BMessageRunner* mPulseRunner;
	Prefs mPrefs;
	entry_ref mAppRef;
	BView* mOffscreenView;
	BBitmap* mOffscreenBitmap;
	KalPopup* mPopup;
	BResourceSet mResources;
	std::map<uint32, BBitmap*> mDigitBitmaps;
};

#endif // SENSOR_VIEW_H
