// Reads a PNG file back with libpng, as any viewer would, into 8-bit RGB.
#ifndef CALIDRA_TESTS_PNG_FILE_H
#define CALIDRA_TESTS_PNG_FILE_H

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

struct PngFile
{
	int width = 0;
	int height = 0;
	// The file's own layout, before conversion.
	bool hasAlpha = false;
	bool isColor = false;
	// Rows of red, green, blue.
	std::vector<unsigned char> rgb;

	const unsigned char* PixelAt(int x, int y) const { return &rgb[(y * width + x) * 3]; }
};

inline bool read_png(const std::string& path, PngFile* file)
{
	png_image image;
	memset(&image, 0, sizeof(image));
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str()))
		return false;
	file->hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
	file->isColor = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
	image.format = PNG_FORMAT_RGB;
	file->width = static_cast<int>(image.width);
	file->height = static_cast<int>(image.height);
	file->rgb.resize(PNG_IMAGE_SIZE(image));
	if (!png_image_finish_read(&image, nullptr, file->rgb.data(), 0, nullptr)) {
		png_image_free(&image);
		return false;
	}
	return true;
}

#endif // CALIDRA_TESTS_PNG_FILE_H
