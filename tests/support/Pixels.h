// Pixel assertions for drawing tests on small 32-bit bitmaps (bytes blue,
// green, red, alpha). A failure prints the expected and the actual region and
// every differing pixel, so a wrong blend reads at a glance.
#ifndef CALIDRA_TESTS_PIXELS_H
#define CALIDRA_TESTS_PIXELS_H

#include <Bitmap.h>

#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

inline std::ostream& operator<<(std::ostream& out, const rgb_color& color)
{
	return out << '(' << int(color.red) << ", " << int(color.green) << ", " << int(color.blue)
	           << ", " << int(color.alpha) << ')';
}

namespace pixels {

inline uint8* PixelAddress(const BBitmap& bitmap, int32 x, int32 y)
{
	return static_cast<uint8*>(bitmap.Bits()) + static_cast<ptrdiff_t>(y) * bitmap.BytesPerRow() +
	       static_cast<ptrdiff_t>(x) * 4;
}

inline int32 WidthOf(const BBitmap& bitmap)
{
	return static_cast<int32>(std::ceil(bitmap.Bounds().right - bitmap.Bounds().left)) + 1;
}

inline int32 HeightOf(const BBitmap& bitmap)
{
	return static_cast<int32>(std::ceil(bitmap.Bounds().bottom - bitmap.Bounds().top)) + 1;
}

inline rgb_color PixelAt(const BBitmap& bitmap, int32 x, int32 y)
{
	const uint8* pixel = PixelAddress(bitmap, x, y);
	return {pixel[2], pixel[1], pixel[0], pixel[3]};
}

inline void SetPixel(BBitmap& bitmap, int32 x, int32 y, rgb_color color)
{
	uint8* pixel = PixelAddress(bitmap, x, y);
	pixel[0] = color.blue;
	pixel[1] = color.green;
	pixel[2] = color.red;
	pixel[3] = color.alpha;
}

// Writes the colour into every pixel directly, bypassing all drawing code.
inline void Flood(BBitmap& bitmap, rgb_color color)
{
	for (int32 y = 0; y < HeightOf(bitmap); y++) {
		for (int32 x = 0; x < WidthOf(bitmap); x++)
			SetPixel(bitmap, x, y, color);
	}
}

// The region of expected.size() / width rows starting at (left, top) holds the
// expected colours, row by row.
inline testing::AssertionResult RegionEquals(const BBitmap& bitmap, int32 left, int32 top,
                                             int32 width, const std::vector<rgb_color>& expected)
{
	const int32 rows = width > 0 ? static_cast<int32>(expected.size()) / width : 0;
	if (width <= 0 || rows * width != static_cast<int32>(expected.size()))
		return testing::AssertionFailure() << "expected table is not a whole number of rows";
	if (left < 0 || top < 0 || left + width > WidthOf(bitmap) || top + rows > HeightOf(bitmap))
		return testing::AssertionFailure() << "region lies outside the bitmap";

	std::ostringstream differences;
	int32 count = 0;
	for (int32 y = 0; y < rows; y++) {
		for (int32 x = 0; x < width; x++) {
			const rgb_color want = expected[static_cast<size_t>(y) * width + x];
			const rgb_color got = PixelAt(bitmap, left + x, top + y);
			if (got != want) {
				differences << "  at (" << left + x << ", " << top + y << "): expected " << want
				            << ", actual " << got << '\n';
				count++;
			}
		}
	}
	if (count == 0)
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << count << " pixel(s) differ:\n" << differences.str();
}

// The picture's characters stand for the legend's colours; the region starts
// at (left, top). Actual pixels of no legend colour show as '?'.
inline testing::AssertionResult PictureEquals(const BBitmap& bitmap, int32 left, int32 top,
                                              const std::vector<std::string>& picture,
                                              const std::map<char, rgb_color>& legend)
{
	std::vector<rgb_color> expected;
	const int32 width = picture.empty() ? 0 : static_cast<int32>(picture[0].size());
	for (const std::string& row : picture) {
		if (static_cast<int32>(row.size()) != width)
			return testing::AssertionFailure() << "picture rows differ in length";
		for (char symbol : row) {
			const auto found = legend.find(symbol);
			if (found == legend.end())
				return testing::AssertionFailure() << "no legend colour for '" << symbol << "'";
			expected.push_back(found->second);
		}
	}
	testing::AssertionResult result = RegionEquals(bitmap, left, top, width, expected);
	if (result)
		return result;

	std::ostringstream actual;
	for (int32 y = 0; y < static_cast<int32>(picture.size()); y++) {
		actual << "  " << picture[y] << "   ";
		for (int32 x = 0; x < width; x++) {
			char symbol = '?';
			const rgb_color got = PixelAt(bitmap, left + x, top + y);
			for (const auto& [key, color] : legend) {
				if (color == got)
					symbol = key;
			}
			actual << symbol;
		}
		actual << '\n';
	}
	return testing::AssertionFailure() << "expected vs actual:\n"
	                                   << actual.str() << result.message();
}

} // namespace pixels

#endif // CALIDRA_TESTS_PIXELS_H
