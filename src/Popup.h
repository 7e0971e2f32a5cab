// The borderless window shown beside the Deskbar while the pointer is over
// the replicant: a table of the temperatures and fans assigned to it, each
// with its current, minimum and maximum value. The replicant view creates it
// with the row labels, feeds it values with its lock held and ends it with
// Quit().
#ifndef POPUP_H
#define POPUP_H

#include <Point.h>
#include <String.h>
#include <SupportDefs.h>
#include <Window.h>

class SimpleTableDisplay;

// The popup's rows are fixed when it is built: at most this many
// temperatures and this many fans.
constexpr uint32 kPopupMaxRows = 4;

// Row labels, top to bottom; only the first temperatureCount and fanCount
// are used.
struct KalPopupLabelData
{
	uint32 temperatureCount = 0;
	uint32 fanCount = 0;
	BString temperatureLabels[kPopupMaxRows];
	BString fanLabels[kPopupMaxRows];
};

// Row values in the same row order as the labels: degrees Celsius and
// revolutions per minute.
struct KalPopupSensorData
{
	uint32 temperatureCount = 0;
	uint32 fanCount = 0;
	float temperatureCurrent[kPopupMaxRows] = {};
	float temperatureMin[kPopupMaxRows] = {};
	float temperatureMax[kPopupMaxRows] = {};
	int32 fanCurrent[kPopupMaxRows] = {};
	int32 fanMin[kPopupMaxRows] = {};
	int32 fanMax[kPopupMaxRows] = {};
};

class KalPopup : public BWindow
{
public:
	// Builds, sizes and shows the window beside the Deskbar; `where` is not
	// used, the Deskbar's place decides.
	KalPopup(BPoint where, const KalPopupLabelData& labels);
	virtual ~KalPopup();

	// The caller holds the window's lock. Only the rows the window was
	// built with are written, whatever the counts ask for; rows left out
	// keep their texts.
	void UpdateValues(const KalPopupSensorData& values);

private:
	void _BuildHeader();
	void _BuildDataRow(uint32 row, const BString& label, const char* placeholder);
	void _ClearValues(uint32 dataRows);
	// Sets the cell's text; a change adds the cell to `changed`.
	void _SetValueText(uint32 column, uint32 row, const char* text, BRect* changed);
	void _WriteValueRow(uint32 row, const char* format, double current, double minimum,
	                    double maximum, BRect* changed);
	BPoint _PlaceBesideDeskbar(float width, float height) const;

	SimpleTableDisplay* mTable;
	// The rows the table was built with.
	uint32 mTemperatureRows;
	uint32 mFanRows;
};

#endif // POPUP_H
