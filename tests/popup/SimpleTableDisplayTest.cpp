// The table view on its own, drawn into a bitmap: sizes that only grow, the
// grid's geometry and where each alignment puts the pen.
#include <SimpleTableDisplay.h>

#include <Bitmap.h>
#include <Font.h>

#include <gtest/gtest.h>

#include <Pixels.h>

#include <memory>

namespace {

constexpr rgb_color kBackground = {10, 20, 30, 0};
constexpr rgb_color kLine = {200, 0, 0, 0};
constexpr rgb_color kText = {0, 0, 200, 0};
constexpr rgb_color kUntouched = {1, 2, 3, 4};
constexpr rgb_color kFillA = {0, 100, 0, 0};
constexpr rgb_color kFillB = {0, 0, 100, 0};

// DejaVu Sans at 10 pixels rounds to an ascent of 10 and a descent of 3.
constexpr float kPlainRowHeight = 17;

BFont PlainFont(float size)
{
	BFont font(be_plain_font);
	font.SetSize(size);
	return font;
}

// A table drawn into a bitmap of a fixed size, whatever the table's own.
class TableInBitmap
{
public:
	TableInBitmap(uint32 columns, uint32 rows, BRect bitmapBounds = BRect(0, 0, 39, 39))
	    : mBitmap(bitmapBounds, B_RGBA32, true),
	      mTable(new SimpleTableDisplay("table", columns, rows, kBackground, kLine, kText))
	{
		pixels::Flood(mBitmap, kUntouched);
		mBitmap.AddChild(mTable);
	}

	SimpleTableDisplay& Table() { return *mTable; }
	const BBitmap& Bitmap() const { return mBitmap; }

	BPoint Size()
	{
		BPoint size;
		mTable->GetPreferredSize(&size.x, &size.y);
		return size;
	}

	void ResizeTo(float width, float height)
	{
		EXPECT_TRUE(mBitmap.Lock());
		mTable->ResizeTo(width, height);
		mBitmap.Unlock();
	}

	void SizeToPreferred()
	{
		const BPoint size = Size();
		ResizeTo(size.x, size.y);
	}

	// Draws the grid and returns where the pen ended, after the last cell.
	BPoint Draw()
	{
		EXPECT_TRUE(mBitmap.Lock());
		mTable->Draw(mTable->Bounds());
		mTable->Sync();
		const BPoint pen = mTable->PenLocation();
		mBitmap.Unlock();
		return pen;
	}

private:
	BBitmap mBitmap;
	SimpleTableDisplay* mTable;
};

TEST(SimpleTableDisplayTest, EmptyCellsAreFourPixelsWideAndPaddedAroundTheFont)
{
	TableInBitmap table(4, 3);
	const BPoint size = table.Size();
	// Four columns of 4 and the last grid line.
	EXPECT_EQ(size.x, 17);
	EXPECT_EQ(size.y, 3 * kPlainRowHeight + 1);
}

TEST(SimpleTableDisplayTest, SizesGrowWithTheContentsButNeverShrink)
{
	TableInBitmap table(2, 2);
	SimpleTableDisplay& cells = table.Table();
	cells.SetCellText(1, 0, "Temperature");
	const BPoint wide = table.Size();
	EXPECT_EQ(wide.x, 4 + PlainFont(10).StringWidth("Temperature") + 4 + 1);

	cells.SetCellText(1, 0, "T");
	EXPECT_EQ(table.Size(), wide);

	// A larger font in one cell makes its row taller; the colours and the
	// alignment take no room.
	cells.SetCellFont(1, 0, PlainFont(20));
	cells.SetCellAlign(0, 1, B_ALIGN_RIGHT);
	cells.SetCellTextColor(0, 1, kFillA);
	const BPoint taller = table.Size();
	EXPECT_EQ(taller.x, wide.x);
	EXPECT_GT(taller.y, wide.y);

	cells.SetCellFont(1, 0, PlainFont(10));
	EXPECT_EQ(table.Size(), taller);
}

TEST(SimpleTableDisplayTest, CellsOutsideTheGridAreIgnored)
{
	TableInBitmap table(2, 2);
	SimpleTableDisplay& cells = table.Table();
	const BPoint before = table.Size();
	cells.SetCellText(2, 0, "outside");
	cells.SetCellText(0, 2, BString("outside"));
	cells.SetCellFont(5, 5, PlainFont(40));
	cells.SetCellAlign(2, 2, B_ALIGN_CENTER);
	cells.SetCellBGColor(2, 0, kFillA);
	cells.SetCellTextColor(0, 2, kFillA);
	EXPECT_EQ(table.Size(), before);
	EXPECT_STREQ(cells.CellText(2, 0).String(), "");
	EXPECT_STREQ(cells.CellText(0, 2).String(), "");

	cells.SetCellText(1, 1, BString("inside"));
	EXPECT_STREQ(cells.CellText(1, 1).String(), "inside");
}

// Before its first GetPreferredSize every column and row is empty: every
// outline is the same 2 x 2 square and nothing is filled.
TEST(SimpleTableDisplayTest, AnUnsizedTableDrawsOnlyTheOutlinesAtTheOrigin)
{
	TableInBitmap table(3, 2, BRect(0, 0, 4, 3));
	table.Table().SetCellBGColor(0, 0, kFillA);
	table.Table().SetCellBGColor(1, 1, kFillB);
	table.Draw();
	// The view is still 51 x 51: of its outline only the top and left edges
	// fall into the bitmap.
	// clang-format off
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, 0,
	                                  {"##ooo",
	                                   "##...",
	                                   "o....",
	                                   "o...."},
	                                  {{'.', kUntouched}, {'#', kLine}, {'o', kBackground}}));
	// clang-format on
}

// The view's bounds get an outline in the table's colour; at the preferred
// size the cells cover it. Neighbouring cells share a grid line, and the
// last cell's outline ends one pixel further right and down.
TEST(SimpleTableDisplayTest, CellsShareGridLinesAndFillTheirInsides)
{
	TableInBitmap table(2, 1, BRect(0, 0, 11, kPlainRowHeight + 2));
	table.Table().SetCellBGColor(0, 0, kFillA);
	table.Table().SetCellBGColor(1, 0, kFillB);
	table.SizeToPreferred();
	table.Draw();

	const std::map<char, rgb_color> legend = {
	    {'.', kUntouched}, {'#', kLine}, {'a', kFillA}, {'b', kFillB}, {'o', kBackground}};
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, 0, {"##########.."}, legend));
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, 1, {"#aaa#bbbb#.."}, legend));
	EXPECT_TRUE(
	    pixels::PictureEquals(table.Bitmap(), 0, int32(kPlainRowHeight), {"#aaa#bbbb#.."}, legend));
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, int32(kPlainRowHeight) + 1,
	                                  {"##########.."}, legend));
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, int32(kPlainRowHeight) + 2,
	                                  {"............"}, legend));
}

// A view larger than its grid shows the table's colour around the cells.
TEST(SimpleTableDisplayTest, ALargerViewShowsTheOutlineInTheTableColour)
{
	TableInBitmap table(1, 1, BRect(0, 0, 9, kPlainRowHeight + 3));
	table.Size();
	table.ResizeTo(9, kPlainRowHeight + 3);
	table.Draw();
	const std::map<char, rgb_color> legend = {{'.', kUntouched}, {'#', kLine}, {'-', kBackground}};
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, 0, {"######----"}, legend));
	EXPECT_TRUE(pixels::PictureEquals(table.Bitmap(), 0, int32(kPlainRowHeight) + 2,
	                                  {"-........-", "----------"}, legend));
}

// Text is not cut at its cell: right-aligned text wider than its column (a
// huge reading, say) runs leftwards over the grid line into the neighbouring
// cell, and its own cell still shows its end.
TEST(SimpleTableDisplayTest, TextWiderThanItsColumnRunsLeftwardsOverTheBorder)
{
	TableInBitmap table(2, 1, BRect(0, 0, 49, kPlainRowHeight + 1));
	SimpleTableDisplay& cells = table.Table();
	cells.SetCellText(0, 0, "MMMM");
	cells.SetCellBGColor(0, 0, kFillA);
	cells.SetCellBGColor(1, 0, kFillB);
	table.SizeToPreferred();
	const int32 firstWidth = int32(table.Size().x) - 1 - 4;
	cells.SetCellText(0, 0, "");
	cells.SetCellText(1, 0, "-2147483647 RPM");
	cells.SetCellAlign(1, 0, B_ALIGN_RIGHT);
	table.Draw();

	int32 spilled = 0;
	int32 borderCrossed = 0;
	int32 inkedInside = 0;
	for (int32 y = 1; y < int32(kPlainRowHeight); y++) {
		SCOPED_TRACE(y);
		for (int32 x = 1; x < firstWidth; x++)
			spilled += pixels::PixelAt(table.Bitmap(), x, y) != kFillA ? 1 : 0;
		borderCrossed += pixels::PixelAt(table.Bitmap(), firstWidth, y) != kLine ? 1 : 0;
		for (int32 x = firstWidth + 1; x < firstWidth + 5; x++)
			inkedInside += pixels::PixelAt(table.Bitmap(), x, y) != kFillB ? 1 : 0;
		EXPECT_EQ(pixels::PixelAt(table.Bitmap(), firstWidth + 5, y), kLine);
	}
	EXPECT_GT(spilled, 0);
	EXPECT_GT(borderCrossed, 0);
	EXPECT_GT(inkedInside, 0);
}

struct PenCase
{
	alignment align;
	// The text starts this share of the column's spare room plus the inset
	// from the column's left edge.
	float spareShare;
	float inset;
};

class SimpleTablePenTest : public testing::TestWithParam<PenCase>
{
};

// The measured cell (column 1, row 1) is the last one drawn, so the pen ends
// after its text; column 0 moves column 1 away from the view's left edge.
// Without spare room, right-aligned text starts 2 pixels into the column, and
// left-aligned or centred text 3 pixels.
TEST_P(SimpleTablePenTest, AlignmentPlacesTheTextInsideItsColumn)
{
	const PenCase& pen = GetParam();
	const BFont font = PlainFont(10);
	const char* text = "Max.";
	const float textWidth = font.StringWidth(text);
	const float column1Left = font.StringWidth("Sensor") + 4;

	for (const char* widest : {"Max.", "Current"}) {
		SCOPED_TRACE(widest);
		const float spare = font.StringWidth(widest) - textWidth;
		TableInBitmap table(2, 2, BRect(0, 0, 99, 39));
		SimpleTableDisplay& cells = table.Table();
		cells.SetCellText(0, 0, "Sensor");
		cells.SetCellText(1, 0, widest);
		cells.SetCellText(1, 1, text);
		cells.SetCellAlign(1, 1, pen.align);
		table.Size();

		const BPoint end = table.Draw();
		EXPECT_FLOAT_EQ(end.x - textWidth - column1Left, pen.spareShare * spare + pen.inset);
		// Row 1 starts below row 0; the base line is 2 pixels and the
		// rounded ascent below that.
		EXPECT_FLOAT_EQ(end.y, kPlainRowHeight + 2 + 10);
	}
}

INSTANTIATE_TEST_SUITE_P(Alignments, SimpleTablePenTest,
                         testing::Values(PenCase{B_ALIGN_RIGHT, 1, 2},
                                         PenCase{B_ALIGN_CENTER, 0.5f, 3},
                                         PenCase{B_ALIGN_LEFT, 0, 3},
                                         // Any other value places like left.
                                         PenCase{alignment(3), 0, 3}));

} // namespace
