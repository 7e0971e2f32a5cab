// What the popup sends to the screen when it is given values, end to end
// through the display server: nothing when every text stays, and only the
// row of a text that changed; and where the table says a cell lies.
#include <Popup.h>
#include <SimpleTableDisplay.h>

#include <DeskbarHost.h>
#include <DisplayServer.h>
#include <HeadlessBackend.h>
#include <Looper.h>

#include <gtest/gtest.h>

#include <ClockFixture.h>

#include <memory>
#include <vector>

using BPrivate::DisplayServer;

namespace {

// The headless screen, keeping the rectangle of every Present.
class RecordingBackend : public BPrivate::HeadlessBackend
{
public:
	explicit RecordingBackend(std::vector<BRect>* presented) : mPresented(presented) {}

	void Present(const std::vector<BPrivate::SceneWindow>& scene, BRect changed) override
	{
		mPresented->push_back(changed);
		HeadlessBackend::Present(scene, changed);
	}

private:
	std::vector<BRect>* mPresented;
};

class PopupRepaintTest : public ClockFixture
{
protected:
	void SetUp() override
	{
		ASSERT_EQ(
		    DisplayServer::Default().SetBackend(std::make_unique<RecordingBackend>(&mPresented)),
		    B_OK);
		BPrivate::DeskbarHostOptions options;
		options.rememberItems = false;
		ASSERT_EQ(mHost.Start(options), B_OK);
		KalPopupLabelData labels;
		labels.temperatureCount = 2;
		labels.temperatureLabels[0] = "CPU";
		labels.temperatureLabels[1] = "Board";
		mPopup = new KalPopup(BPoint(0, 0), labels);
		BPrivate::wait_for_looper_idle(mPopup);
		mValues.temperatureCount = 2;
		for (uint32 i = 0; i < 2; i++) {
			mValues.temperatureCurrent[i] = 40;
			mValues.temperatureMin[i] = 30;
			mValues.temperatureMax[i] = 50;
		}
		Update();
		mPresented.clear();
	}

	void TearDown() override
	{
		ASSERT_TRUE(mPopup->Lock());
		mPopup->Quit();
		mHost.Stop();
	}

	void Update()
	{
		ASSERT_TRUE(mPopup->Lock());
		mPopup->UpdateValues(mValues);
		mPopup->Unlock();
		BPrivate::wait_for_looper_idle(mPopup);
	}

	std::vector<BRect> mPresented;
	BPrivate::DeskbarHost mHost;
	KalPopup* mPopup = nullptr;
	KalPopupSensorData mValues;
};

TEST_F(PopupRepaintTest, SameTextsPresentNothing)
{
	Update();
	EXPECT_TRUE(mPresented.empty());
}

// A text may run over its cell's border, so its whole row is painted, and
// no other.
TEST_F(PopupRepaintTest, AChangedTextPresentsWithinItsRowOnly)
{
	mValues.temperatureCurrent[1] = 41;
	Update();
	ASSERT_FALSE(mPresented.empty());
	ASSERT_TRUE(mPopup->Lock());
	const auto* table = dynamic_cast<SimpleTableDisplay*>(mPopup->FindView("TableView"));
	ASSERT_NE(table, nullptr);
	// Row 2 holds the second temperature.
	BRect row = table->CellFrame(0, 2) | table->CellFrame(3, 2);
	row.OffsetBy(mPopup->Frame().LeftTop());
	mPopup->Unlock();
	for (const BRect& presented : mPresented) {
		EXPECT_TRUE(row.Contains(presented)) << presented.left << "," << presented.top << " - "
		                                     << presented.right << "," << presented.bottom;
	}
}

// DejaVu Sans: bold 12 for the header row (19 pixels), plain 10 below (17).
TEST_F(PopupRepaintTest, ACellFrameHoldsTheCellAndTheGridLinesItShares)
{
	ASSERT_TRUE(mPopup->Lock());
	const auto* table = dynamic_cast<SimpleTableDisplay*>(mPopup->FindView("TableView"));
	ASSERT_NE(table, nullptr);
	const BRect label = table->CellFrame(0, 2);
	const BRect current = table->CellFrame(1, 2);
	const BRect outside = table->CellFrame(4, 0);
	mPopup->Unlock();
	EXPECT_EQ(label.left, 0);
	EXPECT_EQ(label.top, 36);
	EXPECT_EQ(label.bottom, 54);
	EXPECT_EQ(current.left, label.right - 1);
	EXPECT_EQ(current.top, 36);
	EXPECT_FALSE(outside.IsValid());
}

} // namespace
