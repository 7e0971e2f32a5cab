// A fixed grid of text cells with one-pixel grid lines. Each cell has its
// own text, font, alignment, fill and text colour. The grid sizes itself to
// its contents in GetPreferredSize(), where column widths and row heights
// only ever grow, and Draw() paints every pixel of it.
//
// Cells are addressed column first, row second. A caller changes cells with
// the view's looper locked and invalidates the view itself: no cell
// operation redraws.
#ifndef SIMPLE_TABLE_DISPLAY_H
#define SIMPLE_TABLE_DISPLAY_H

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <String.h>
#include <View.h>

#include <vector>

class SimpleTableDisplay : public BView
{
public:
	static constexpr rgb_color STD_DefaultBGColor = {240, 240, 240, 0};
	static constexpr rgb_color STD_DefaultLineColor = {50, 50, 50, 0};
	static constexpr rgb_color STD_DefaultTextColor = {0, 0, 0, 0};

	SimpleTableDisplay(const char* name, uint32 columns, uint32 rows, rgb_color bgColor,
	                   rgb_color lineColor, rgb_color textColor);
	virtual ~SimpleTableDisplay();

	virtual void Draw(BRect updateRect);
	virtual void GetPreferredSize(float* width, float* height);

	void SetCellText(uint32 column, uint32 row, const char* text);
	void SetCellText(uint32 column, uint32 row, const BString& text);
	// An empty text for a cell outside the grid.
	BString CellText(uint32 column, uint32 row) const;
	// The pixels Draw() gives the cell, its grid lines included, at the
	// sizes of the last GetPreferredSize(); invalid outside the grid.
	BRect CellFrame(uint32 column, uint32 row) const;
	void SetCellFont(uint32 column, uint32 row, const BFont& font);
	void SetCellAlign(uint32 column, uint32 row, alignment align);
	void SetCellBGColor(uint32 column, uint32 row, rgb_color color);
	void SetCellTextColor(uint32 column, uint32 row, rgb_color color);

private:
	struct CellData
	{
		BString text;
		alignment align;
		// Rounded up to whole pixels; they belong to `font`.
		float ascent;
		float height;
		BFont font;
		rgb_color bgColor;
		rgb_color textColor;
	};

	static constexpr float kDefaultFontSize = 10;
	// Room around a cell's text: one pixel of grid line and a margin.
	static constexpr float kCellPadding = 4;

	// Null outside the grid: operations on such a cell change nothing.
	CellData* _Cell(uint32 column, uint32 row);
	const CellData* _Cell(uint32 column, uint32 row) const;
	float _PenX(const CellData& cell, float x, float columnWidth) const;

	rgb_color mBGColor;
	rgb_color mLineColor;
	rgb_color mTextColor;
	uint32 mColumns;
	uint32 mRows;
	std::vector<std::vector<CellData>> mCells;
	std::vector<float> mColumnWidths;
	std::vector<float> mRowHeights;
};

#endif // SIMPLE_TABLE_DISPLAY_H
