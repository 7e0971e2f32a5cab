// The item's context menu: the texts of its fan divisor items.
#include <gtest/gtest.h>

#include <string>

#include "SensorView.h"

namespace {

struct RPMTextCase
{
	int32 code;
	const char* text;
};

const RPMTextCase kRPMTextCases[] = {
    {0, "(min. RPM: 5314)"}, {1, "(min. RPM: 2647)"}, {2, "(min. RPM: 1328)"},
    {3, "(min. RPM: 664)"},  {4, "(min. RPM: 332)"},  {5, "(min. RPM: 166)"},
    {6, "(min. RPM: 83)"},   {7, "(min. RPM: 42)"},   {8, "(no data)"},
    {-1, "(no data)"},       {255, "(no data)"},
};

TEST(FanRPMTextTest, EachCodeNamesTheLowestSpeedItMeasures)
{
	for (const RPMTextCase& rpm : kRPMTextCases) {
		SCOPED_TRACE(testing::Message() << "code " << rpm.code);
		EXPECT_STREQ(SensorView::GetFanRPMStringForDivisor(rpm.code), rpm.text);
	}
}

} // namespace
