/*
 * Shows the sensor readings in a borderless window beside the Deskbar, as a table with a header
 * row, then temperature rows, then fan rows. The constructor fixes the row counts, fills the cells
 * with placeholder texts to measure the table, empties them, and only then places and shows the
 * window. After that UpdateValues is the way in for new readings: it formats each value, writes
 * the cells whose text differs and gathers their rows into one rectangle to repaint.
 * mTemperatureRows and mFanRows tie the two phases together, since they decide where the fan rows
 * begin.
 */
#include "Popup.h"

#include "SimpleTableDisplay.h"

#include <Deskbar.h>
#include <Font.h>
#include <Screen.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace {

constexpr char kWindowTitle[] = "Calidra Popup";
constexpr char kTableName[] = "TableView";
constexpr uint32 kColumns = 4;
// Column 0 holds the label. The order here must match the values array in _WriteValueRow: current,
// minimum, maximum.
constexpr uint32 kValueColumns[] = {1, 2, 3};

constexpr rgb_color kTableBGColor = {245, 245, 245, 0};
constexpr rgb_color kTableLineColor = {150, 150, 150, 0};

struct ColumnStyle
{
	const char* header;
	rgb_color headerColor;
	rgb_color dataColor;
	alignment dataAlign;
};

// Indexed by column number, so the order of the entries is the order on screen.
constexpr ColumnStyle kColumnStyles[kColumns] = {
    {"Sensor", {230, 230, 230, 0}, {240, 240, 240, 0}, B_ALIGN_LEFT},
    {"Current", {230, 230, 230, 0}, {245, 245, 245, 0}, B_ALIGN_RIGHT},
    {"Min.", {230, 232, 234, 0}, {245, 247, 249, 0}, B_ALIGN_RIGHT},
    {"Max.", {236, 232, 230, 0}, {250, 247, 245, 0}, B_ALIGN_RIGHT},
};

// The widest values the columns are sized for; never shown.
constexpr char kTemperaturePlaceholder[] = "99.9\xC2\xB0";
constexpr char kFanPlaceholder[] = "99.99k";

constexpr char kTemperatureFormat[] = "%.1f\xC2\xB0";
// Takes thousands of revolutions, so 1234 rpm is shown as "1.23k".
constexpr char kFanFormat[] = "%.2fk";
constexpr double kRpmPerKilo = 1000.0;
// 19 characters and the terminator: longer texts are cut.
constexpr size_t kValueTextSize = 20;

// Space between the Deskbar and the popup.
constexpr float kGap = 2;

enum class HorizontalPlace {
	kScreenRight,
	kRightOfDeskbar,
	kLeftOfDeskbar,
};

enum class VerticalPlace {
	kBelowDeskbar,
	kAboveDeskbar,
	kDeskbarTop,
	kScreenBottom,
};

// Ties one Deskbar location to the rules for the popup's left and top edges.
struct Placement
{
	deskbar_location location;
	HorizontalPlace horizontal;
	VerticalPlace vertical;
};

// A horizontal Deskbar gets the popup flush with the screen's right edge on
// the screen side of the Deskbar; a vertical one gets it beside the Deskbar,
// level with the Deskbar's top or with the screen's bottom.
constexpr Placement kPlacements[] = {
    {B_DESKBAR_TOP, HorizontalPlace::kScreenRight, VerticalPlace::kBelowDeskbar},
    {B_DESKBAR_BOTTOM, HorizontalPlace::kScreenRight, VerticalPlace::kAboveDeskbar},
    {B_DESKBAR_LEFT_TOP, HorizontalPlace::kRightOfDeskbar, VerticalPlace::kDeskbarTop},
    {B_DESKBAR_RIGHT_TOP, HorizontalPlace::kLeftOfDeskbar, VerticalPlace::kDeskbarTop},
    {B_DESKBAR_LEFT_BOTTOM, HorizontalPlace::kRightOfDeskbar, VerticalPlace::kScreenBottom},
    {B_DESKBAR_RIGHT_BOTTOM, HorizontalPlace::kLeftOfDeskbar, VerticalPlace::kScreenBottom},
};

// Gives the popup's left edge. A BRect's width is right minus left, so a screen ending at 1919 and
// a width of 200 give 1719, and the popup's right edge falls on 1919.
float horizontal_position(HorizontalPlace place, BRect screen, BRect deskbar, float width)
{
	switch (place) {
	case HorizontalPlace::kScreenRight:
		return screen.right - width;
	case HorizontalPlace::kRightOfDeskbar:
		return deskbar.right + kGap;
	case HorizontalPlace::kLeftOfDeskbar:
		return deskbar.left - width - kGap;
	}
	return 0;
}

// Gives the popup's top edge. Above a Deskbar whose top is 1060, a height of 150 gives 1060 - 150
// - 2 = 908.
float vertical_position(VerticalPlace place, BRect screen, BRect deskbar, float height)
{
	switch (place) {
	case VerticalPlace::kBelowDeskbar:
		return deskbar.bottom + kGap;
	case VerticalPlace::kAboveDeskbar:
		return deskbar.top - height - kGap;
	case VerticalPlace::kDeskbarTop:
		return deskbar.top;
	case VerticalPlace::kScreenBottom:
		return screen.bottom - height;
	}
	return 0;
}

} // namespace

// The point passed in is ignored and the initial frame is provisional; the real place and size are
// worked out below. Labels beyond kPopupMaxRows get no row.
KalPopup::KalPopup(BPoint, const KalPopupLabelData& labels)
    : BWindow(BRect(50, 50, 100, 100), kWindowTitle, B_NO_BORDER_WINDOW_LOOK,
              B_FLOATING_ALL_WINDOW_FEEL, B_NOT_CLOSABLE, B_CURRENT_WORKSPACE),
      mTemperatureRows(std::min(labels.temperatureCount, kPopupMaxRows)),
      mFanRows(std::min(labels.fanCount, kPopupMaxRows))
{
	const uint32 temperatureRows = mTemperatureRows;
	const uint32 fanRows = mFanRows;

	// The extra row is the header, row 0. Three temperatures and two fans make six rows:
	// temperatures in 1 to 3, fans in 4 and 5.
	mTable =
	    new SimpleTableDisplay(kTableName, kColumns, temperatureRows + fanRows + 1, kTableBGColor,
	                           kTableLineColor, SimpleTableDisplay::STD_DefaultTextColor);
	_BuildHeader();
	for (uint32 i = 0; i < temperatureRows; i++)
		_BuildDataRow(1 + i, labels.temperatureLabels[i], kTemperaturePlaceholder);
	for (uint32 i = 0; i < fanRows; i++)
		_BuildDataRow(1 + temperatureRows + i, labels.fanLabels[i], kFanPlaceholder);

	AddChild(mTable);
	float width = 0;
	float height = 0;
	// Must be asked while the placeholders are still in the cells, or the value columns would be
	// measured without their widest texts.
	mTable->GetPreferredSize(&width, &height);
	mTable->ResizeTo(width, height);
	// The placeholders only sized the columns.
	_ClearValues(temperatureRows + fanRows);

	// The placement depends on the final size, and the window is shown last so that it first
	// appears in its proper place.
	const BPoint where = _PlaceBesideDeskbar(width, height);
	ResizeTo(width, height);
	MoveTo(where);
	Show();
}

// The table is not deleted here: as an attached child view it goes with the window.
KalPopup::~KalPopup()
{
}

void KalPopup::UpdateValues(const KalPopupSensorData& values)
{
	// More rows than the table has would spill temperatures into the fan
	// rows, or run past the grid.
	uint32 row = 1;
	BRect changed;
	const uint32 temperatures = std::min(values.temperatureCount, mTemperatureRows);
	for (uint32 k = 0; k < temperatures; k++, row++) {
		_WriteValueRow(row, kTemperatureFormat, values.temperatureCurrent[k],
		               values.temperatureMin[k], values.temperatureMax[k], &changed);
	}
	// Set afresh instead of carried on from the loop, so the fans keep their rows when fewer
	// temperatures arrive. With three temperature rows and two readings, row 3 keeps its old text
	// and the fans still start at row 4.
	row = 1 + mTemperatureRows;
	const uint32 fans = std::min(values.fanCount, mFanRows);
	for (uint32 k = 0; k < fans; k++, row++) {
		_WriteValueRow(row, kFanFormat, values.fanCurrent[k] / kRpmPerKilo,
		               values.fanMin[k] / kRpmPerKilo, values.fanMax[k] / kRpmPerKilo, &changed);
	}

	// One repaint for all rows, so the table never shows half of them new;
	// only the rows where a text changed are painted again.
	DisableUpdates();
	// The rectangle stays invalid when no text changed, and then nothing is repainted. Invalidate
	// needs the looper locked.
	if (changed.IsValid() && mTable->LockLooper()) {
		mTable->Invalidate(changed);
		mTable->UnlockLooper();
	}
	// Runs whether or not anything was invalidated, because each DisableUpdates must be matched or
	// the window would stop drawing.
	EnableUpdates();
	Sync();
}

void KalPopup::_BuildHeader()
{
	const BFont headerFont(be_bold_font);
	for (uint32 column = 0; column < kColumns; column++) {
		mTable->SetCellText(column, 0, kColumnStyles[column].header);
		mTable->SetCellFont(column, 0, headerFont);
		mTable->SetCellAlign(column, 0, B_ALIGN_CENTER);
		mTable->SetCellBGColor(column, 0, kColumnStyles[column].headerColor);
	}
}

// Sets the label and the look of a row once; later updates replace only the value texts.
void KalPopup::_BuildDataRow(uint32 row, const BString& label, const char* placeholder)
{
	mTable->SetCellText(0, row, label);
	mTable->SetCellBGColor(0, row, kColumnStyles[0].dataColor);
	for (uint32 column : kValueColumns) {
		mTable->SetCellText(column, row, placeholder);
		mTable->SetCellAlign(column, row, kColumnStyles[column].dataAlign);
		mTable->SetCellBGColor(column, row, kColumnStyles[column].dataColor);
	}
}

// Rows count from 1 to spare the header, and the labels in column 0 stay.
void KalPopup::_ClearValues(uint32 dataRows)
{
	for (uint32 row = 1; row <= dataRows; row++) {
		for (uint32 column : kValueColumns)
			mTable->SetCellText(column, row, "");
	}
}

void KalPopup::_SetValueText(uint32 column, uint32 row, const char* text, BRect* changed)
{
	// Compares the formatted text and not the number, so a move from 41.21 to 41.24 degrees, both
	// shown as 41.2, costs no repaint.
	if (mTable->CellText(column, row) == text)
		return;
	mTable->SetCellText(column, row, text);
	// A text wider than its cell runs over into the cells beside it, so the
	// whole row is painted again, the old overrun with it.
	const BRect rowFrame = mTable->CellFrame(0, row) | mTable->CellFrame(kColumns - 1, row);
	*changed = changed->IsValid() ? *changed | rowFrame : rowFrame;
}

// The format must take exactly one double, as it is applied to each of the three values in turn.
void KalPopup::_WriteValueRow(uint32 row, const char* format, double current, double minimum,
                              double maximum, BRect* changed)
{
	const double values[] = {current, minimum, maximum};
	for (uint32 i = 0; i < std::size(kValueColumns); i++) {
		char text[kValueTextSize];
		// Bounded by the buffer, so an oversized value is cut and still terminated. The degree
		// sign takes two of the bytes.
		snprintf(text, sizeof(text), format, values[i]);
		_SetValueText(kValueColumns[i], row, text, changed);
	}
}

BPoint KalPopup::_PlaceBesideDeskbar(float width, float height) const
{
	// A null window selects the main screen.
	const BRect screen = BScreen(static_cast<BWindow*>(nullptr)).Frame();
	const BDeskbar deskbar;
	const BRect deskbarFrame = deskbar.Frame();
	const deskbar_location location = deskbar.Location();
	for (const Placement& placement : kPlacements) {
		if (placement.location == location) {
			return BPoint(horizontal_position(placement.horizontal, screen, deskbarFrame, width),
			              vertical_position(placement.vertical, screen, deskbarFrame, height));
		}
	}
	// Reached only for a location that kPlacements does not list; the popup then goes to the
	// screen's top left corner.
	return BPoint(0, 0);
}
