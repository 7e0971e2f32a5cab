#include "SimpleTableDisplay.h"

#include <algorithm>
#include <cmath>

namespace {

// Where the text sits inside its cell, past the grid line on its left.
constexpr float kLeftInset = 3;
constexpr float kRightInset = 2;
constexpr float kCenterInset = 1;
constexpr float kBaselineInset = 2;

} // namespace

SimpleTableDisplay::SimpleTableDisplay(const char* name, uint32 columns, uint32 rows,
                                       rgb_color bgColor, rgb_color lineColor, rgb_color textColor)
    : BView(BRect(0, 0, 50, 50), name, 0, B_WILL_DRAW), mBGColor(bgColor), mLineColor(lineColor),
      mTextColor(textColor), mColumns(columns), mRows(rows)
{
	BFont defaultFont(be_plain_font);
	defaultFont.SetSize(kDefaultFontSize);

	mCells.resize(mColumns);
	for (uint32 column = 0; column < mColumns; column++) {
		mCells[column].resize(mRows);
		for (uint32 row = 0; row < mRows; row++) {
			CellData& cell = mCells[column][row];
			cell.text = "";
			cell.align = B_ALIGN_LEFT;
			SetCellFont(column, row, defaultFont);
			cell.bgColor = mBGColor;
			cell.textColor = mTextColor;
		}
	}
	mColumnWidths.assign(mColumns, 0);
	mRowHeights.assign(mRows, 0);

	// Draw() covers every pixel of the grid, so the window never erases it.
	SetViewColor(B_TRANSPARENT_COLOR);
}

SimpleTableDisplay::~SimpleTableDisplay()
{
}

void SimpleTableDisplay::Draw(BRect)
{
	// At its preferred size the cells paint over this outline; a larger view
	// still shows a frame in the table's colour.
	SetLowColor(mBGColor);
	StrokeRect(Bounds(), B_SOLID_LOW);

	float x = 0;
	for (uint32 column = 0; column < mColumns; column++) {
		const float columnWidth = mColumnWidths[column];
		float y = 0;
		for (uint32 row = 0; row < mRows; row++) {
			const CellData& cell = mCells[column][row];
			const float rowHeight = mRowHeights[row];
			// Neighbouring cells share their border line.
			const BRect outline(x, y, x + columnWidth + 1, y + rowHeight + 1);

			SetHighColor(mLineColor);
			StrokeRect(outline, B_SOLID_HIGH);
			SetLowColor(cell.bgColor);
			FillRect(outline.InsetByCopy(1, 1), B_SOLID_LOW);

			SetFont(&cell.font, B_FONT_ALL);
			SetHighColor(cell.textColor);
			// Anti-aliased text blends into the cell's fill.
			SetLowColor(cell.bgColor);
			// Not cut at the cell: a text wider than its column runs over the
			// border, leftwards when right-aligned, and is always read whole.
			DrawString(cell.text.String(),
			           BPoint(_PenX(cell, x, columnWidth), y + kBaselineInset + cell.ascent));

			y += rowHeight;
		}
		x += columnWidth;
	}
}

void SimpleTableDisplay::GetPreferredSize(float* width, float* height)
{
	for (uint32 column = 0; column < mColumns; column++) {
		for (uint32 row = 0; row < mRows; row++) {
			const CellData& cell = mCells[column][row];
			const BFont font(cell.font);
			mRowHeights[row] = std::max(mRowHeights[row], cell.height + kCellPadding);
			mColumnWidths[column] = std::max(mColumnWidths[column],
			                                 font.StringWidth(cell.text.String()) + kCellPadding);
		}
	}

	// A view of width W covers W + 1 pixel columns: the + 1 makes room for
	// the last grid line.
	float totalWidth = 1;
	for (float columnWidth : mColumnWidths)
		totalWidth += columnWidth;
	float totalHeight = 1;
	for (float rowHeight : mRowHeights)
		totalHeight += rowHeight;
	if (width != nullptr)
		*width = totalWidth;
	if (height != nullptr)
		*height = totalHeight;
}

void SimpleTableDisplay::SetCellText(uint32 column, uint32 row, const char* text)
{
	if (CellData* cell = _Cell(column, row))
		cell->text = text;
}

void SimpleTableDisplay::SetCellText(uint32 column, uint32 row, const BString& text)
{
	if (CellData* cell = _Cell(column, row))
		cell->text = text;
}

BString SimpleTableDisplay::CellText(uint32 column, uint32 row) const
{
	const CellData* cell = _Cell(column, row);
	return cell != nullptr ? cell->text : BString();
}

BRect SimpleTableDisplay::CellFrame(uint32 column, uint32 row) const
{
	if (column >= mColumns || row >= mRows)
		return BRect();
	float x = 0;
	for (uint32 before = 0; before < column; before++)
		x += mColumnWidths[before];
	float y = 0;
	for (uint32 before = 0; before < row; before++)
		y += mRowHeights[before];
	return BRect(x, y, x + mColumnWidths[column] + 1, y + mRowHeights[row] + 1);
}

void SimpleTableDisplay::SetCellFont(uint32 column, uint32 row, const BFont& font)
{
	CellData* cell = _Cell(column, row);
	if (cell == nullptr)
		return;
	cell->font = font;
	font_height fontHeight;
	cell->font.GetHeight(&fontHeight);
	// Leading is not part of a row.
	cell->ascent = ceilf(fontHeight.ascent);
	cell->height = cell->ascent + ceilf(fontHeight.descent);
}

void SimpleTableDisplay::SetCellAlign(uint32 column, uint32 row, alignment align)
{
	if (CellData* cell = _Cell(column, row))
		cell->align = align;
}

void SimpleTableDisplay::SetCellBGColor(uint32 column, uint32 row, rgb_color color)
{
	if (CellData* cell = _Cell(column, row))
		cell->bgColor = color;
}

void SimpleTableDisplay::SetCellTextColor(uint32 column, uint32 row, rgb_color color)
{
	if (CellData* cell = _Cell(column, row))
		cell->textColor = color;
}

SimpleTableDisplay::CellData* SimpleTableDisplay::_Cell(uint32 column, uint32 row)
{
	if (column >= mColumns || row >= mRows)
		return nullptr;
	return &mCells[column][row];
}

const SimpleTableDisplay::CellData* SimpleTableDisplay::_Cell(uint32 column, uint32 row) const
{
	if (column >= mColumns || row >= mRows)
		return nullptr;
	return &mCells[column][row];
}

float SimpleTableDisplay::_PenX(const CellData& cell, float x, float columnWidth) const
{
	const float textWidth = StringWidth(cell.text.String());
	switch (cell.align) {
	case B_ALIGN_RIGHT:
		return x + columnWidth - textWidth - kRightInset;
	case B_ALIGN_CENTER:
		return x + (columnWidth - textWidth) / 2 + kCenterInset;
	default:
		return x + kLeftInset;
	}
}
