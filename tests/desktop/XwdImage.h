// A screenshot in the X window dump format that `xwd` writes: a header of
// big-endian 32-bit fields (its own size first), the colour map, then the
// rows. Only true-colour pixels of three or four bytes are read. Rows may be
// longer than their pixels: xwd writes a 24-bit screen as three-byte pixels
// in rows of the server's four-byte ones.
#ifndef CALIDRA_TESTS_XWD_IMAGE_H
#define CALIDRA_TESTS_XWD_IMAGE_H

#include <ChildProcess.h>
#include <GraphicsDefs.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

class XwdImage
{
public:
	// The whole screen of `display`, dumped by the `xwd` program at `xwd`.
	bool Take(const std::string& xwd, const std::string& display,
	          const std::vector<std::string>& environment)
	{
		std::string dump;
		std::string error;
		return ChildProcess::Run({xwd, "-root", "-silent", "-display", display}, environment,
		                         &dump) &&
		       Parse(dump, &error);
	}

	// False, with why in *error, for anything but a 32-bit true-colour dump.
	bool Parse(const std::string& bytes, std::string* error)
	{
		enum Field {
			kHeaderSize = 0,
			kVersion = 1,
			kWidth = 4,
			kHeight = 5,
			kByteOrder = 7,
			kBitsPerPixel = 11,
			kBytesPerLine = 12,
			kRedMask = 14,
			kGreenMask = 15,
			kBlueMask = 16,
			kColorCount = 19,
			kFieldCount = 25,
		};
		constexpr uint32_t kDumpVersion = 7;
		constexpr size_t kColorEntrySize = 12;
		constexpr uint32_t kMostSignificantFirst = 1;

		if (bytes.size() < kFieldCount * 4) {
			*error = "shorter than a dump header";
			return false;
		}
		uint32_t field[kFieldCount];
		for (int i = 0; i < kFieldCount; i++)
			field[i] = BigEndian(bytes, static_cast<size_t>(i) * 4);
		mWidth = static_cast<int32>(field[kWidth]);
		mHeight = static_cast<int32>(field[kHeight]);
		const size_t rowBytes = field[kBytesPerLine];
		const size_t pixelBytes = field[kBitsPerPixel] / 8;
		if (field[kVersion] != kDumpVersion || (pixelBytes != 3 && pixelBytes != 4) ||
		    rowBytes < pixelBytes * mWidth) {
			*error = "not a true-colour dump of version 7";
			return false;
		}
		const size_t start =
		    field[kHeaderSize] + static_cast<size_t>(field[kColorCount]) * kColorEntrySize;
		if (bytes.size() < start + rowBytes * static_cast<size_t>(mHeight)) {
			*error = "rows missing";
			return false;
		}
		mPixels.resize(static_cast<size_t>(mWidth) * mHeight);
		for (int32 y = 0; y < mHeight; y++) {
			for (int32 x = 0; x < mWidth; x++) {
				const size_t at = start + rowBytes * y + static_cast<size_t>(x) * pixelBytes;
				const uint32_t value =
				    Pixel(bytes, at, pixelBytes, field[kByteOrder] == kMostSignificantFirst);
				mPixels[static_cast<size_t>(y) * mWidth + x] = {
				    Channel(value, field[kRedMask]), Channel(value, field[kGreenMask]),
				    Channel(value, field[kBlueMask]), 255};
			}
		}
		return true;
	}

	int32 Width() const { return mWidth; }
	int32 Height() const { return mHeight; }
	rgb_color At(int32 x, int32 y) const { return mPixels[static_cast<size_t>(y) * mWidth + x]; }

private:
	static uint32_t BigEndian(const std::string& bytes, size_t at)
	{
		return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
		       uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
	}

	static uint32_t Pixel(const std::string& bytes, size_t at, size_t size,
	                      bool mostSignificantFirst)
	{
		uint32_t value = 0;
		for (size_t i = 0; i < size; i++) {
			const size_t from = mostSignificantFirst ? at + i : at + size - 1 - i;
			value = value << 8 | uint8_t(bytes[from]);
		}
		return value;
	}

	static uint8 Channel(uint32_t value, uint32_t mask)
	{
		if (mask == 0)
			return 0;
		return static_cast<uint8>((value & mask) >> std::countr_zero(mask));
	}

	int32 mWidth = 0;
	int32 mHeight = 0;
	std::vector<rgb_color> mPixels;
};

#endif // CALIDRA_TESTS_XWD_IMAGE_H
