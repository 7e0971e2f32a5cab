// A screenshot in the binary portable pixmap format that `grim -t ppm`
// writes: "P6", the width, the height and the largest channel value, each
// after white space, one more white space character, then the rows of RGB
// bytes. Only a largest value of 255 is read.
#ifndef CALIDRA_TESTS_PPM_IMAGE_H
#define CALIDRA_TESTS_PPM_IMAGE_H

#include <GraphicsDefs.h>

#include <sstream>
#include <string>
#include <vector>

class PpmImage
{
public:
	// False, with why in *error, for anything but a whole P6 image of bytes.
	bool Parse(const std::string& bytes, std::string* error)
	{
		constexpr int kByteChannels = 255;
		constexpr size_t kChannels = 3;
		std::istringstream header(bytes);
		std::string magic;
		int maximum = 0;
		header >> magic >> mWidth >> mHeight >> maximum;
		if (!header || magic != "P6" || maximum != kByteChannels || mWidth <= 0 || mHeight <= 0) {
			*error = "not a P6 pixmap of byte channels";
			return false;
		}
		const size_t start = static_cast<size_t>(header.tellg()) + 1;
		const size_t count = static_cast<size_t>(mWidth) * mHeight;
		if (bytes.size() < start + count * kChannels) {
			*error = "rows missing";
			return false;
		}
		mPixels.resize(count);
		for (size_t i = 0; i < count; i++) {
			const size_t at = start + i * kChannels;
			mPixels[i] = {uint8(bytes[at]), uint8(bytes[at + 1]), uint8(bytes[at + 2]), 255};
		}
		return true;
	}

	int32 Width() const { return mWidth; }
	int32 Height() const { return mHeight; }
	rgb_color At(int32 x, int32 y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

private:
	int32 mWidth = 0;
	int32 mHeight = 0;
	std::vector<rgb_color> mPixels;
};

#endif // CALIDRA_TESTS_PPM_IMAGE_H
