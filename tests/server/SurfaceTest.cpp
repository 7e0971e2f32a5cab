// A surface's pixels: rows of Width() pixels with no padding between them,
// and a debug build that stops at a pixel outside them.
#include <Surface.h>

#include <gtest/gtest.h>

using BPrivate::Surface;

namespace {

TEST(SurfaceTest, PixelsFollowEachOtherRowByRow)
{
	Surface surface(3, 2);
	EXPECT_EQ(12, surface.BytesPerRow());
	EXPECT_EQ(surface.Bits(), surface.Row(0));
	EXPECT_EQ(surface.Bits() + 12, surface.Row(1));
	EXPECT_EQ(surface.Bits() + 20, surface.PixelAt(2, 1));
}

TEST(SurfaceDeathTest, APixelOutsideStopsADebugBuild)
{
#ifdef NDEBUG
	GTEST_SKIP() << "assertions are compiled out of this build";
#else
	// The server's tests start threads; a fresh process is the safe kind.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	Surface surface(3, 2);
	const struct
	{
		int32 x;
		int32 y;
	} outside[] = {{3, 0}, {-1, 0}, {0, 2}, {0, -1}, {3, 1}};
	for (const auto& pixel : outside) {
		SCOPED_TRACE(testing::Message() << pixel.x << ", " << pixel.y);
		EXPECT_DEATH((void)surface.PixelAt(pixel.x, pixel.y), "Assertion");
	}
	EXPECT_DEATH((void)surface.Row(2), "Assertion");
	const Surface empty;
	EXPECT_DEATH((void)empty.Row(0), "Assertion");
#endif
}

} // namespace
