/*
 * Converts a surface to PNG through libpng, one row at a time. Write checks its arguments and owns
 * the file and the row buffer, while write_rows drives libpng and returns false on failure.
 */
#include "PngWriter.h"

#include <cstdio>
#include <memory>
#include <png.h>
#include <vector>

#include "Surface.h"

namespace BPrivate {

namespace {

constexpr int32 kRgbBytes = 3;

struct FileCloser
{
	// Write normally releases the file and closes it itself, so this runs only when an exception,
	// such as a failed row allocation, leaves Write early.
	void operator()(FILE* file) const { fclose(file); }
};

// libpng reports errors by longjmp: keep everything with a destructor
// outside the function that calls setjmp.
bool write_rows(FILE* file, const Surface& surface, std::vector<uint8>& row)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (png == nullptr)
		return false;
	png_infop info = png_create_info_struct(png);
	if (info == nullptr) {
		png_destroy_write_struct(&png, nullptr);
		return false;
	}
	// setjmp first returns 0; an error in a later libpng call jumps back here with a nonzero
	// value, and both structs are freed.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return false;
	}

	png_init_io(png, file);
	png_set_IHDR(png, info, static_cast<png_uint_32>(surface.Width()),
	             static_cast<png_uint_32>(surface.Height()), 8, PNG_COLOR_TYPE_RGB,
	             PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int32 y = 0; y < surface.Height(); y++) {
		const uint8* from = surface.Row(y);
		for (int32 x = 0; x < surface.Width(); x++) {
			// Surfaces keep blue, green, red, alpha.
			row[x * kRgbBytes + 0] = from[x * Surface::kBytesPerPixel + 2];
			row[x * kRgbBytes + 1] = from[x * Surface::kBytesPerPixel + 1];
			row[x * kRgbBytes + 2] = from[x * Surface::kBytesPerPixel + 0];
		}
		png_write_row(png, row.data());
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return true;
}

} // namespace

status_t PngWriter::Write(const Surface& surface, const char* path)
{
	if (path == nullptr || surface.IsEmpty())
		return B_BAD_VALUE;
	std::unique_ptr<FILE, FileCloser> file(fopen(path, "wb"));
	if (!file)
		return B_IO_ERROR;
	std::vector<uint8> row(static_cast<size_t>(surface.Width()) * kRgbBytes);
	const bool written = write_rows(file.get(), surface, row);
	// fclose flushes buffered bytes, so a full disk may show only here. Releasing first keeps the
	// deleter from closing the file twice.
	const bool closed = fclose(file.release()) == 0;
	if (!written || !closed) {
		remove(path);
		return B_IO_ERROR;
	}
	return B_OK;
}

} // namespace BPrivate
