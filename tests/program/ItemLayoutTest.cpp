// How wide the item is for the temperatures its settings place in the
// Deskbar, and how the Deskbar is told to arrange its tray around it.
#include <Deskbar.h>
#include <Message.h>

#include <functional>

#include <gtest/gtest.h>

#include "ExpectedItem.h"
#include "ItemFixture.h"

namespace {

struct WidthCase
{
	const char* name;
	std::function<void(BMessage*)> settings;
	int32 width;
};

// Temperatures 0 and 1 are in the Deskbar by default, one decimal shown where
// the driver has it: the W83697HF gives temperature 0 whole, 1 with a
// decimal; the LM87 both whole; the VIA sensor file all with a decimal; the
// LM78 has a single temperature.
const WidthCase kWidthCases[] = {
    {"DefaultChip", [](BMessage*) {}, 62},
    {"TwoWholeDegrees", [](BMessage* s) { s->AddInt32("SensorType", 3); }, 49},
    {"TwoDecimals", [](BMessage* s) { s->AddInt32("SensorType", 4); }, 75},
    {"DecimalSwitchedOff",
     [](BMessage* s) {
	     s->AddBool("TempShowExtPrecision", true);
	     s->AddBool("TempShowExtPrecision", false);
     },
     49},
    {"SingleTemperature", [](BMessage* s) { s->AddInt32("SensorType", 2); }, 23},
    {"NoneInTheDeskbar",
     [](BMessage* s) {
	     s->AddInt32("TemperaturePosition", 1);
	     s->AddInt32("TemperaturePosition", 2);
     },
     1},
    {"BothPlacesCount",
     [](BMessage* s) {
	     s->AddInt32("TemperaturePosition", 3);
	     s->AddInt32("TemperaturePosition", 3);
     },
     62},
    {"FansTakeNoRoom",
     [](BMessage* s) {
	     for (int32 fan = 0; fan < 4; fan++)
		     s->AddInt32("FanPosition", fan % 2 == 0 ? 2 : 3);
     },
     62},
};

class ItemWidthTest : public ItemFixture, public testing::WithParamInterface<WidthCase>
{
};

TEST_P(ItemWidthTest, IsAsWideAsItsStrings)
{
	BMessage settings;
	GetParam().settings(&settings);
	WriteSettings(settings);

	LoadItem();
	Tick();

	EXPECT_EQ(ItemSize(), BPoint(GetParam().width, kItemHeight));
}

INSTANTIATE_TEST_SUITE_P(Settings, ItemWidthTest, testing::ValuesIn(kWidthCases),
                         [](const testing::TestParamInfo<WidthCase>& info) {
	                         return std::string(info.param.name);
                         });

class ItemRelayoutTest : public ItemFixture, public testing::WithParamInterface<deskbar_location>
{
};

// The first cycle after the layout sets the location the Deskbar already
// has, once; later cycles leave it alone.
TEST_P(ItemRelayoutTest, SetsTheSameLocationOnceAfterTheLayout)
{
	StartHost(GetParam());
	bool expandedBefore = false;
	ASSERT_EQ(host().Location(&expandedBefore), GetParam());

	AddItem();
	Tick(3);

	EXPECT_EQ(host().CountSetLocationCalls(), 1);
	bool expanded = !expandedBefore;
	EXPECT_EQ(host().Location(&expanded), GetParam());
	EXPECT_EQ(expanded, expandedBefore);
}

INSTANTIATE_TEST_SUITE_P(Locations, ItemRelayoutTest,
                         testing::Values(B_DESKBAR_RIGHT_TOP, B_DESKBAR_LEFT_BOTTOM,
                                         B_DESKBAR_TOP));

} // namespace
